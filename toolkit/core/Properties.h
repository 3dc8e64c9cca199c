// Published properties and the class registry: what the form text reader and writer know
// about each class.
//
// Each class registers, in one table beside it, the properties it publishes in the order
// they are stored; a derived class gets its base's list followed by its own entries. The
// common cases are one line each, with member-function pointers; the kind of a property
// follows from its getter's type (bool, enumeration, TSet, 8- to 64-bit integer, string,
// string list, owned TPersistent pointer, std::function event), and a colour says so with
// ColorProp. Enumerations register their value names once.
//
//   RegisterEnum<TAlign>({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient",
//                         "alCustom"});
//   Register<TControl, TComponent>({
//       Prop("Left", &TControl::Left, &TControl::SetLeft),          // always written
//       Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone),
//       ColorProp("Color", &TControl::Color, &TControl::SetColor).Default(clBtnFace),
//       Prop("Hint", &TControl::Hint, &TControl::SetHint).Default(""),
//       Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault)
//           .Idents("TCursor"),                      // written as crHandPoint, read as either
//       Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true).Unpublished(),
//       Prop("OnClick", &TControl::OnClick, &TControl::SetOnClick),  // written when bound
//   });
//   Register<TkyProgressBar, TGraphicControl>({
//       Prop("Style", &TkyProgressBar::Style, &TkyProgressBar::SetStyle)
//           .Stored([](const TkyProgressBar& b) { return b.Style() != SchemeRow(b).Style; }),
//       Prop("Colors", &TkyProgressBar::Colors, &TkyProgressBar::SetColors),  // descended into
//       Republish("Visible"),                     // a base property, published at this place
//   });
//   Register<TForm1, TkyDemoBaseForm>({ Method("btnOneClick", &TForm1::btnOneClick) });
//   Collection("Columns", &TListView::Columns)   // Count(), Items(i), Add(), Clear()
//
// A property is written when its stored rule (if any) holds and its value differs from its
// default (if any); one with neither is always written. An event is written when it is bound
// by name. An owned object is never written itself: the writer descends into it.
//
// A TComponent class that can be built from an owner (C(TComponent*)) is also entered in the
// class registry, so that a form text can create it by name. Registration is meant to run
// once at start-up, from a static initialiser in the translation unit that defines the
// class's constructor (so that it is linked whenever the class is) or from an explicit call;
// registering a class again replaces its entries. Enumerations and bases may be registered
// in any order: names are resolved when a form text is read or written.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"

namespace ky {

enum class TPropKind : std::uint8_t {
  Integer,  // up to 32 bits; optionally with an identifier table (cursors)
  Int64,
  Boolean,
  Enum,
  Set,
  Color,  // 32-bit TColor; written as its colour name when it has one, else 0xXXXXXXXX
  String,
  StringList,  // std::vector<std::string>
  Object,      // an owned TPersistent, reached by dotted paths
  Collection,  // a list of TPersistent items with their own properties
  Event,       // a std::function, bound by name to a method of the form
};

// The name of the identifier table that colour properties use ("clWindow", "clWhite", ...).
// The standard colour names are registered by the core itself.
inline constexpr const char* kColorIdents = "TColor";

namespace ky_props_detail {
template <typename T>
struct IsTSet : std::false_type {};
template <typename E, typename B>
struct IsTSet<TSet<E, B>> : std::true_type {
  using Enum = E;
  using Bits = B;
};
template <typename T>
struct IsFunction : std::false_type {};
template <typename R, typename... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};

template <typename F>
struct FirstArg : FirstArg<decltype(&F::operator())> {};
template <typename R, typename C, typename A, typename... Rest>
struct FirstArg<R (C::*)(A, Rest...) const> {
  using type = std::remove_cvref_t<A>;
};
template <typename R, typename A, typename... Rest>
struct FirstArg<R (*)(A, Rest...)> {
  using type = std::remove_cvref_t<A>;
};

// The object a type-erased accessor works on, as the class that declared the member. A
// property used on an object of another class is a programming error, reported as one.
template <typename B>
B& As(TPersistent& obj) {
  if (auto* p = dynamic_cast<B*>(&obj)) return *p;
  throw EConvertError("Property used on an object of class " + obj.ClassName());
}
template <typename B>
const B& As(const TPersistent& obj) {
  if (auto* p = dynamic_cast<const B*>(&obj)) return *p;
  throw EConvertError("Property used on an object of class " + obj.ClassName());
}

template <typename V>
std::int64_t ToOrdinal(V v) {
  if constexpr (IsTSet<V>::value)
    return static_cast<std::int64_t>(v.ToBits());
  else if constexpr (std::is_same_v<V, bool>)
    return v ? 1 : 0;
  else
    return static_cast<std::int64_t>(v);
}
template <typename V>
V FromOrdinal(std::int64_t v) {
  if constexpr (IsTSet<V>::value) {
    using Bits = typename IsTSet<V>::Bits;
    return V::FromBits(static_cast<Bits>(static_cast<std::uint64_t>(v)));
  } else if constexpr (std::is_same_v<V, bool>) {
    return v != 0;
  } else if constexpr (std::is_enum_v<V>) {
    return static_cast<V>(static_cast<std::underlying_type_t<V>>(v));
  } else {
    // Values arrive range-checked for V; wrap rather than trust that for signed types.
    using U = std::make_unsigned_t<V>;
    return static_cast<V>(static_cast<U>(static_cast<std::uint64_t>(v)));
  }
}
}  // namespace ky_props_detail

// One published property, type-erased. Accessors take the object as TPersistent and check
// its class.
struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  bool Published = true;  // false: declared for a derived class to Republish

  // Integer, Int64 and Color: the range of the C++ type (a hex value is its bit pattern).
  std::int64_t Min = 0, Max = 0;
  unsigned Bits = 32;
  std::string IdentTable;                   // Integer, Color: names for some values
  std::type_index EnumType = typeid(void);  // Enum, Set: the enumeration's type
  unsigned SetBits = 0;                     // Set: width of its bit mask

  // Integer, Int64, Boolean, Enum (ordinal), Set (bit mask), Color.
  std::function<std::int64_t(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, std::int64_t)> SetOrd;
  std::function<std::string(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const std::string&)> SetStr;
  std::function<std::vector<std::string>(const TPersistent&)> GetList;
  std::function<void(TPersistent&, const std::vector<std::string>&)> SetList;
  // Object: the owned object; Collection: the collection object.
  std::function<TPersistent*(const TPersistent&)> GetObj;
  std::function<int(const TPersistent&)> ItemCount;
  std::function<TPersistent*(const TPersistent&, int)> GetItem;
  std::function<TPersistent*(TPersistent&)> AddItem;
  std::function<void(TPersistent&)> ClearItems;
  // Event: the std::function type, its setter, and whether a handler is assigned.
  std::type_index HandlerType = typeid(void);
  std::function<void(TPersistent&, const std::any&)> SetHandler;
  std::function<bool(const TPersistent&)> Assigned;

  std::optional<std::int64_t> OrdDefault;
  std::optional<std::string> StrDefault;
  std::function<bool(const TPersistent&)> StoredRule;

  // --- Modifiers, chained after Prop(...) ---

  template <typename V>
  TPropInfo& Default(V v) & {
    if constexpr (std::is_convertible_v<V, std::string_view>)
      StrDefault = std::string(std::string_view(v));
    else
      OrdDefault = ky_props_detail::ToOrdinal(v);
    return *this;
  }
  template <typename V>
  TPropInfo Default(V v) && {
    return std::move(Default(v));
  }

  // A predicate on the object, for example "differs from the row of the scheme in force".
  // F takes the registered class (or a base of it) by const reference.
  template <typename F>
  TPropInfo& Stored(F f) & {
    if constexpr (std::is_same_v<F, bool>) {
      StoredRule = [f](const TPersistent&) { return f; };
    } else {
      using C = typename ky_props_detail::FirstArg<F>::type;
      StoredRule = [f](const TPersistent& obj) { return f(ky_props_detail::As<C>(obj)); };
    }
    return *this;
  }
  template <typename F>
  TPropInfo Stored(F f) && {
    return std::move(Stored(std::move(f)));
  }

  // Names for some values of an integer property, from RegisterIdents.
  TPropInfo& Idents(std::string table) & {
    IdentTable = std::move(table);
    return *this;
  }
  TPropInfo Idents(std::string table) && { return std::move(Idents(std::move(table))); }

  TPropInfo& Unpublished() & {
    Published = false;
    return *this;
  }
  TPropInfo Unpublished() && { return std::move(Unpublished()); }
};

// A method of a form that an event can name: the std::function type it makes, and how to
// make one bound to a form instance.
struct TMethodInfo {
  std::string Name;
  std::type_index HandlerType = typeid(void);
  std::function<std::any(TPersistent& form)> Bind;
};

// Publishes, at this place in the derived class's list, a property its base declared
// (published or not); the base's entry moves here.
struct TRepublish {
  std::string Name;
};
inline TRepublish Republish(std::string name) { return {std::move(name)}; }

// One line of a class's table.
struct TRegEntry {
  TRegEntry(TPropInfo p) : Prop(std::move(p)), Which(0) {}
  TRegEntry(TMethodInfo m) : Method(std::move(m)), Which(1) {}
  TRegEntry(TRepublish r) : Republished(std::move(r)), Which(2) {}
  TPropInfo Prop;
  TMethodInfo Method;
  TRepublish Republished;
  int Which;
};

// --- Building entries --------------------------------------------------------------------

template <typename B, typename R, typename S, typename V>
TPropInfo Prop(std::string name, R (B::*get)() const, void (S::*set)(V)) {
  using namespace ky_props_detail;
  using T = std::remove_cvref_t<R>;
  using W = std::remove_cvref_t<V>;
  TPropInfo p;
  p.Name = std::move(name);
  if constexpr (IsFunction<T>::value) {
    static_assert(std::is_same_v<T, W>, "an event's getter and setter take the same type");
    p.Kind = TPropKind::Event;
    p.HandlerType = typeid(T);
    p.SetHandler = [set](TPersistent& o, const std::any& h) { (As<S>(o).*set)(std::any_cast<T>(h)); };
    p.Assigned = [get](const TPersistent& o) { return static_cast<bool>((As<B>(o).*get)()); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    p.Kind = TPropKind::String;
    p.GetStr = [get](const TPersistent& o) { return std::string((As<B>(o).*get)()); };
    p.SetStr = [set](TPersistent& o, const std::string& v) { (As<S>(o).*set)(v); };
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    p.Kind = TPropKind::StringList;
    p.GetList = [get](const TPersistent& o) { return T((As<B>(o).*get)()); };
    p.SetList = [set](TPersistent& o, const std::vector<std::string>& v) { (As<S>(o).*set)(v); };
  } else if constexpr (std::is_pointer_v<T>) {
    (void)set;  // an owned object is read by descending into it
    static_assert(std::is_base_of_v<TPersistent, std::remove_cv_t<std::remove_pointer_t<T>>>,
                  "an object property returns a TPersistent");
    p.Kind = TPropKind::Object;
    p.GetObj = [get](const TPersistent& o) -> TPersistent* {
      return const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>((As<B>(o).*get)());
    };
  } else {
    if constexpr (IsTSet<T>::value) {
      p.Kind = TPropKind::Set;
      p.EnumType = typeid(typename IsTSet<T>::Enum);
      p.SetBits = sizeof(typename IsTSet<T>::Bits) * 8;
    } else if constexpr (std::is_same_v<T, bool>) {
      p.Kind = TPropKind::Boolean;
    } else if constexpr (std::is_enum_v<T>) {
      p.Kind = TPropKind::Enum;
      p.EnumType = typeid(T);
    } else {
      static_assert(std::is_integral_v<T> && sizeof(T) <= 8, "unsupported property type");
      static_assert(std::is_signed_v<T> || sizeof(T) < 8, "64-bit properties are signed");
      p.Kind = sizeof(T) == 8 ? TPropKind::Int64 : TPropKind::Integer;
      p.Min = std::numeric_limits<T>::min();
      p.Max = std::numeric_limits<T>::max();
      p.Bits = sizeof(T) * 8;
    }
    p.GetOrd = [get](const TPersistent& o) { return ToOrdinal<T>((As<B>(o).*get)()); };
    p.SetOrd = [set](TPersistent& o, std::int64_t v) { (As<S>(o).*set)(FromOrdinal<W>(v)); };
  }
  return p;
}

// An owned object whose setter is not needed for reading (the reader descends into it).
template <typename B, typename T>
requires std::is_base_of_v<TPersistent, T> TPropInfo Prop(std::string name, T* (B::*get)() const) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Object;
  p.GetObj = [get](const TPersistent& o) -> TPersistent* { return (ky_props_detail::As<B>(o).*get)(); };
  return p;
}

// A 32-bit colour (TColor).
template <typename B, typename S>
TPropInfo ColorProp(std::string name, std::int32_t (B::*get)() const, void (S::*set)(std::int32_t)) {
  TPropInfo p = Prop(std::move(name), get, set);
  p.Kind = TPropKind::Color;
  p.IdentTable = kColorIdents;
  return p;
}

// A collection: the getter returns an object with Count(), Items(int) -> item pointer,
// Add() -> new item pointer and Clear(); each item is a TPersistent with its own
// registered properties. Written when it has items; reading it replaces all its items.
template <typename B, typename L>
TPropInfo Collection(std::string name, L* (B::*get)() const) {
  using ky_props_detail::As;
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Collection;
  p.ItemCount = [get](const TPersistent& o) { return static_cast<int>((As<B>(o).*get)()->Count()); };
  p.GetItem = [get](const TPersistent& o, int i) -> TPersistent* { return (As<B>(o).*get)()->Items(i); };
  p.AddItem = [get](TPersistent& o) -> TPersistent* { return (As<B>(o).*get)()->Add(); };
  p.ClearItems = [get](TPersistent& o) { (As<B>(o).*get)()->Clear(); };
  return p;
}

// A method of a form class (or of any class reached as the root of a form text).
template <typename C, typename R, typename... A>
TMethodInfo Method(std::string name, R (C::*m)(A...)) {
  TMethodInfo info;
  info.Name = std::move(name);
  info.HandlerType = typeid(std::function<R(A...)>);
  info.Bind = [m](TPersistent& form) -> std::any {
    C* self = &ky_props_detail::As<C>(form);
    return std::function<R(A...)>([self, m](A... args) -> R { return (self->*m)(std::forward<A>(args)...); });
  };
  return info;
}

// --- The registry ----------------------------------------------------------------------

struct TEnumInfo {
  std::string TypeName;
  std::vector<std::string> Names;  // by ordinal
};

struct TClassInfo {
  std::string Name;
  std::type_index Type = typeid(void);
  std::type_index Base = typeid(void);  // typeid(void): the root of a chain
  std::vector<TRegEntry> Entries;
  std::function<bool(const TPersistent&)> IsInstance;
  std::function<TComponent*(TComponent* owner)> Create;  // empty: not creatable by name
  std::string FormText;                                  // RegisterFormText
  std::string FormTextName;                              // what read errors call FormText
};

KY_EXPORT void RegisterClassInfo(TClassInfo info);
KY_EXPORT void RegisterEnumInfo(std::type_index type, TEnumInfo info);
// Names for some values of integer properties (a value may have one name only; the first
// name given for a value is the one written).
KY_EXPORT void RegisterIdents(const std::string& table,
                              std::vector<std::pair<std::string, std::int64_t>> idents);
KY_EXPORT void SetClassFormText(std::type_index type, std::string text, std::string name = {});

template <typename C, typename Base = void>
void Register(std::vector<TRegEntry> entries) {
  static_assert(std::is_base_of_v<TPersistent, C>);
  static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, C>, "Base is a base of C");
  TClassInfo info;
  info.Name = ClassNameOf<C>();
  info.Type = typeid(C);
  info.Base = typeid(Base);
  info.Entries = std::move(entries);
  info.IsInstance = [](const TPersistent& o) { return dynamic_cast<const C*>(&o) != nullptr; };
  if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*> &&
                !std::is_abstract_v<C>)
    info.Create = [](TComponent* owner) -> TComponent* { return new C(owner); };
  RegisterClassInfo(std::move(info));
}

template <typename E>
void RegisterEnum(std::vector<std::string> names) {
  static_assert(std::is_enum_v<E>);
  RegisterEnumInfo(typeid(E), TEnumInfo{ClassNameOf<E>(), std::move(names)});
}

// What the reader and writer ask of the registry.
namespace PropertyRegistry {
// A registered class by name (case-insensitive), or nullptr.
KY_EXPORT const TClassInfo* FindClass(std::string_view name);
KY_EXPORT const TClassInfo* FindClass(std::type_index type);
// The registered class of an object: its own, or its nearest registered ancestor.
KY_EXPORT const TClassInfo* ClassOf(const TPersistent& obj);
// The chain from a class up to its root, the class itself first.
KY_EXPORT std::vector<const TClassInfo*> Chain(const TClassInfo* cls);
// The published properties of a class, in publication order.
KY_EXPORT const std::vector<const TPropInfo*>& Properties(const TClassInfo* cls);
// A published property by name (case-insensitive), or nullptr.
KY_EXPORT const TPropInfo* FindProperty(const TClassInfo* cls, std::string_view name);
// A method of a class or its ancestors by name (case-insensitive), or nullptr.
KY_EXPORT const TMethodInfo* FindMethod(const TClassInfo* cls, std::string_view name);
KY_EXPORT const TEnumInfo* FindEnum(std::type_index type);
// An identifier's value in a table (case-insensitive) / the name of a value, if any.
KY_EXPORT std::optional<std::int64_t> IdentToValue(const std::string& table, std::string_view name);
KY_EXPORT const std::string* ValueToIdent(const std::string& table, std::int64_t value);
}  // namespace PropertyRegistry

// Creates a registered component class by name with an owner; nullptr for an unknown or
// not creatable class.
KY_EXPORT TComponent* CreateComponent(std::string_view className, TComponent* owner);

}  // namespace ky
