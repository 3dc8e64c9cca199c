// The form text reader and writer: components and their published properties as text.
//
//   object Form1: TForm1
//     Left = 286
//     Caption = 'TkyProgressBar - Sample'
//     OnCreate = FormCreate
//     object kyProgressBar5: TkyProgressBar
//       UseWindowsThemes = False
//       Options = [dpDrawTotal]
//       Colors.ItemColors.StatusFailed = clRed
//       Colors.BackGround = 0xFF000005
//     end
//     object ListView: TListView
//       Columns = <
//         item
//           Caption = 'Item'
//           Width = 200
//         end>
//       Lines = ('one', 'two')
//     end
//   end
//
// One `Path = Value` per line. Values: decimal integers (a leading '-' allowed), 0x
// hexadecimal (the bit pattern of the property's width: 0xFF000005 for a 32-bit colour),
// True/False, enumeration names, sets `[a, b]`, identifiers of colours and other integer
// tables, single-quoted strings (a quote doubled inside; control characters as #nn between
// quoted parts: 'one'#10'two'; parts may be joined with '+' across lines), string lists
// `('a', 'b')`, collections `< item ... end >`,
// and for events the name of a method of the form (the root). Names of classes, properties,
// values and methods are matched without regard to case; the writer uses their own case.
//
// `inherited Name: Class` describes a form that builds on its ancestor: the description
// registered for the nearest ancestor class is read first, then this one changes
// properties and adds components; an inner `inherited` block names a component the
// ancestor made. Every component made by a description is owned by its root.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"
#include "toolkit/core/Properties.h"

namespace ky {

// A description that cannot be read. Message(): "line 3, column 14: unknown property
// 'Colour' of TPanel". Lines and columns count from 1; columns count bytes. When the error
// is in a registered description (an ancestor read through `inherited`, or the one
// InitInheritedComponent reads), Source() names that text and the message starts with it:
// "DemoBaseFormUnit.form, line 3, column 14: ...". Source() is empty for the text handed
// to the reader.
class KY_EXPORT EReadError : public Exception {
public:
  EReadError(int line, int column, const std::string& problem);
  EReadError(const std::string& source, int line, int column, const std::string& problem);
  const std::string& Source() const { return source_; }
  int Line() const { return line_; }
  int Column() const { return column_; }
  const std::string& Problem() const { return problem_; }

private:
  std::string source_;
  int line_, column_;
  std::string problem_;
};

// Limits on what a description may hold; beyond them reading stops with an EReadError.
struct TFormTextLimits {
  static constexpr std::size_t MaxTextSize = 1u << 20;  // bytes
  static constexpr std::size_t MaxLineLength = 4096;    // bytes, without the line break
  static constexpr std::size_t MaxNameLength = 255;     // identifiers
  static constexpr int MaxDepth = 32;                   // nested objects and collections
  static constexpr int MaxObjects = 10000;              // components and collection items
};

// How nested objects become children. The controls layer registers a hook for its windowed
// controls, so that a nested object becomes a child (Parent) of the enclosing control and
// the writer finds it there again. Without a hook for the enclosing object's class: a
// component nested in the root is only owned by it, the root's children for the writer are
// the components it owns, and nesting in any other object is an error.
struct TChildHooks {
  // Makes child a child of parent; may throw Exception to refuse it.
  std::function<void(TComponent& parent, TComponent& child)> AddChild;
  // The components the writer writes nested in parent, in order.
  std::function<std::vector<TComponent*>(const TComponent& parent, const TComponent& root)> GetChildren;
};
KY_EXPORT void RegisterChildHooks(std::type_index cls, TChildHooks hooks);
template <typename C>
void RegisterChildHooks(TChildHooks hooks) {
  RegisterChildHooks(typeid(C), std::move(hooks));
}

// The description a form class is built from (and that its descendants inherit). name is
// what read errors call the text (its file or resource name); without one they call it
// "the description of <class>".
template <typename C>
void RegisterFormText(std::string text, std::string name = {}) {
  SetClassFormText(typeid(C), std::move(text), std::move(name));
}

// Reads a description into an existing root. The header's class must be the root's class
// or one of its registered ancestors. Every component involved is loading (csLoading) while
// the text is read, and is told Loaded when all is read. On an error the components made so
// far are destroyed and the others are told Loaded; values already set on the root and on
// inherited components stay as they were set (each a value its setter accepted).
KY_EXPORT void ReadComponentText(TComponent* root, std::string_view text);

// Builds a component of the header's class, owned by owner, from a description. On an error
// nothing of it remains.
KY_EXPORT TComponent* ReadComponentFromText(std::string_view text, TComponent* owner);

// Reads the description registered for the root's class, or for its nearest ancestor that has
// one; false when none has one.
KY_EXPORT bool InitInheritedComponent(TComponent* root);

// Writes a component, its properties (by their defaults and stored rules, in publication
// order) and its children; always as `object` blocks.
KY_EXPORT std::string WriteComponentText(const TComponent* root);

}  // namespace ky
