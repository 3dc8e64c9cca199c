// The form text writer: a component and what it owns, as a description the reader reads back
// to the same component.
#include <string>

#include "toolkit/core/FormText.h"
#include "toolkit/core/FormTextHooks.h"

namespace ky {

namespace {

using TLimits = TFormTextLimits;
namespace PR = PropertyRegistry;
using form_text_detail::FindHooks;

// Builds the text in out_ by a depth-first walk from root_. One instance serves one Write call,
// because that call moves the buffer out; if the walk throws, no partial text is returned.
class TWriter {
public:
  explicit TWriter(const TComponent& root) : root_(root) {}

  std::string Write() {
    WriteObject(root_, 0);
    return std::move(out_);
  }

private:
  // Printable runs go inside quotes, and control bytes leave them as # and a decimal code. The
  // bytes a, newline, b become 'a'#10'b', and it's becomes 'it''s'.
  static std::string Quote(const std::string& s) {
    std::string out;
    bool open = false;
    for (char c : s) {
      // Where char is signed, a byte above 127 would be negative and pass the test for control
      // codes without this cast.
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u == 127) {
        if (open) out += '\'', open = false;
        out += '#' + std::to_string(u);
        continue;
      }
      if (!open) out += '\'', open = true;
      out += c;
      if (c == '\'') out += '\'';
    }
    if (open) out += '\'';
    return out.empty() ? "''" : out;
  }

  // A string value; a long one in parts of at most PartLength bytes joined by '+', one per
  // line, so that no written line comes near the reader's line limit.
  std::string StringValue(const std::string& s, int indent) const {
    // Counts source bytes, before quoting lengthens them. A string of 130 bytes gives parts of 64,
    // 64 and 2.
    constexpr std::size_t PartLength = 64;
    if (s.size() <= PartLength) return Quote(s);
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += PartLength) {
      if (i) out += " +\n" + std::string(static_cast<std::size_t>(indent + 1) * 2, ' ');
      out += Quote(s.substr(i, PartLength));
    }
    return out;
  }

  static std::string Hex32(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    // Takes the highest four bits first and keeps leading zeros, so 255 gives 0x000000FF.
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
    return out;
  }

  // An ordinal without a name throws, which abandons the whole text rather than writing a bare
  // number.
  static const std::string& EnumName(const TPropInfo& p, std::int64_t ordinal) {
    const TEnumInfo* e = PR::FindEnum(p.EnumType);
    if (!e) throw EConvertError("The values of " + p.Name + " have no registered names");
    if (ordinal < 0 || static_cast<std::uint64_t>(ordinal) >= e->Names.size())
      throw EConvertError("Value " + std::to_string(ordinal) + " of " + p.Name + " has no name");
    return e->Names[static_cast<std::size_t>(ordinal)];
  }

  void Line(int indent, const std::string& text) {
    out_.append(static_cast<std::size_t>(indent) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  void WriteObject(const TComponent& c, int depth) {
    if (depth > TLimits::MaxDepth) throw EConvertError("Components nested deeper than the reader accepts");
    Line(depth, "object " + c.Name() + ": " + c.ClassName());
    WriteProperties(c, c, "", "", depth + 1, depth);
    for (const TComponent* child : Children(c)) WriteObject(*child, depth + 1);
    Line(depth, "end");
  }

  // Hooks decide the children where they exist. Without them only the root lists its components,
  // and another component yields none.
  std::vector<TComponent*> Children(const TComponent& c) const {
    const TChildHooks* hooks = FindHooks(c);
    if (hooks && hooks->GetChildren) return hooks->GetChildren(c, root_);
    std::vector<TComponent*> children;
    if (&c == &root_)
      for (int i = 0; i < c.ComponentCount(); ++i) children.push_back(c.Components(i));
    return children;
  }

  // path and bindPrefix differ inside collections. An item's lines stand in their own block, so
  // path restarts empty, while bindPrefix keeps growing from comp: an event OnClick of item 2 in
  // Columns is written as OnClick but looked up as Columns[2].OnClick.
  void WriteProperties(const TPersistent& obj, const TComponent& comp, const std::string& path,
                       const std::string& bindPrefix, int indent, int depth) {
    // Sub-objects and collections each add a level, so objects that refer to each other in a
    // circle end here instead of recursing without limit.
    if (depth > TLimits::MaxDepth) throw EConvertError("Objects nested deeper than the reader accepts");
    const TClassInfo* cls = PR::ClassOf(obj);
    if (!cls) return;
    for (const TPropInfo* p : PR::Properties(cls)) {
      if (p->StoredRule && !p->StoredRule(obj)) continue;
      const std::string name = path + p->Name;
      switch (p->Kind) {
        case TPropKind::Object:
          if (const TPersistent* sub = p->GetObj(obj))
            WriteProperties(*sub, comp, name + ".", bindPrefix + p->Name + ".", indent, depth + 1);
          break;
        case TPropKind::Collection: WriteCollection(obj, *p, comp, name, bindPrefix, indent, depth); break;
        case TPropKind::Event: {
          // The text needs the handler's name, which comp holds under the full binding path. A
          // name whose event is no longer assigned is not written.
          const std::string* method = comp.EventBinding(bindPrefix + p->Name);
          if (method && p->Assigned(obj)) Line(indent, name + " = " + *method);
          break;
        }
        case TPropKind::String: {
          const std::string v = p->GetStr(obj);
          // Without a declared default even an empty string is written.
          if (!p->StrDefault || v != *p->StrDefault) Line(indent, name + " = " + StringValue(v, indent));
          break;
        }
        case TPropKind::StringList: {
          const std::vector<std::string> list = p->GetList(obj);
          if (list.empty()) break;
          Line(indent, name + " = (");
          for (std::size_t i = 0; i < list.size(); ++i)
            Line(indent + 1, StringValue(list[i], indent + 1) + (i + 1 == list.size() ? ")" : ","));
          break;
        }
        default: {
          const std::int64_t v = p->GetOrd(obj);
          if (p->OrdDefault && v == *p->OrdDefault) break;
          Line(indent, name + " = " + OrdinalText(*p, v));
          break;
        }
      }
    }
  }

  // Booleans, enums and sets return at once. Other kinds try their identifier table first, then
  // colours fall back to hex and the rest to decimal.
  static std::string OrdinalText(const TPropInfo& p, std::int64_t v) {
    switch (p.Kind) {
      case TPropKind::Boolean: return v ? "True" : "False";
      case TPropKind::Enum: return EnumName(p, v);
      case TPropKind::Set: {
        std::string text = "[";
        const auto bits = static_cast<std::uint64_t>(v);
        // Bit i stands for the enum value with ordinal i, so a set stored as 5 lists the names of
        // ordinals 0 and 2.
        for (unsigned i = 0; i < 64; ++i) {
          if (!(bits >> i & 1)) continue;
          if (text.size() > 1) text += ", ";
          text += EnumName(p, i);
        }
        return text + "]";
      }
      default: break;
    }
    if (!p.IdentTable.empty())
      if (const std::string* ident = PR::ValueToIdent(p.IdentTable, v)) return *ident;
    if (p.Kind == TPropKind::Color) return Hex32(static_cast<std::uint32_t>(v));
    return std::to_string(v);
  }

  void WriteCollection(const TPersistent& obj, const TPropInfo& p, const TComponent& comp,
                       const std::string& name, const std::string& bindPrefix, int indent, int depth) {
    const int count = p.ItemCount(obj);
    if (count <= 0) return;
    Line(indent, name + " = <");
    for (int i = 0; i < count; ++i) {
      const TPersistent* item = p.GetItem(obj, i);
      Line(indent + 1, "item");
      // A null item still gets its item and end lines, which keeps the positions of the items
      // after it.
      if (item)
        WriteProperties(*item, comp, "", bindPrefix + p.Name + "[" + std::to_string(i) + "].", indent + 2,
                        depth + 1);
      // The last item's end also closes the collection's angle bracket.
      Line(indent + 1, i + 1 == count ? "end>" : "end");
    }
  }

  const TComponent& root_;
  std::string out_;
};

}  // namespace

std::string WriteComponentText(const TComponent* root) {
  if (!root) return {};
  return TWriter(*root).Write();
}

}  // namespace ky
