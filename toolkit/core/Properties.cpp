/*
 * Keeps the process-wide registry of classes, enums and named values, and answers lookups by name,
 * type or object from it. Registration stores a TClassInfo per type; the first request for a
 * class's properties walks its base chain, merges the entries into one list and caches it.
 * Registering a class drops that cache, since a new base or redeclaration can change the lists of
 * its descendants. The public functions take the registry's mutex themselves or go through others
 * that do, while the registry's own methods expect it to be held.
 */
#include "toolkit/core/Properties.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

namespace ky {

namespace {

// Folds only ASCII letters, so the result does not depend on the locale: clred matches clRed, but
// bytes above 127 must be identical.
bool SameText(std::string_view a, std::string_view b) {
  auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// One named table. Order matters, because the first match wins when searching by name or by value.
struct TIdentTable {
  std::vector<std::pair<std::string, std::int64_t>> Idents;
};

// A class's properties merged with those of its ancestors. The pointers lead into the Entries of
// the registered classes, so those elements must not be freed or moved.
struct TResolved {
  std::vector<const TPropInfo*> Published;
  std::vector<const TPropInfo*> Declared;  // every property, published or not
};

// Colour names the writer uses for the values that have one.
std::vector<std::pair<std::string, std::int64_t>> StandardColorIdents() {
  // Goes through a signed 32-bit value, so index 5 becomes 0xFF000005, which is -16777211. Lookups
  // compare 64-bit numbers, and the unsigned form of the same colour would not match.
  auto sys = [](std::uint32_t index) -> std::int64_t {
    return static_cast<std::int32_t>(0xFF000000u | index);
  };
  // Red is in the lowest byte and blue in the third: clRed is 0x0000FF and clBlue 0xFF0000.
  return {
      {"clBlack", 0x000000},
      {"clMaroon", 0x000080},
      {"clGreen", 0x008000},
      {"clOlive", 0x008080},
      {"clNavy", 0x800000},
      {"clPurple", 0x800080},
      {"clTeal", 0x808000},
      {"clGray", 0x808080},
      {"clSilver", 0xC0C0C0},
      {"clRed", 0x0000FF},
      {"clLime", 0x00FF00},
      {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},
      {"clFuchsia", 0xFF00FF},
      {"clAqua", 0xFFFF00},
      {"clWhite", 0xFFFFFF},
      {"clMoneyGreen", 0xC0DCC0},
      {"clSkyBlue", 0xF0CAA6},
      {"clCream", 0xF0FBFF},
      {"clMedGray", 0xA4A0A0},
      {"clNone", 0x1FFFFFFF},
      {"clDefault", 0x20000000},
      {"clScrollBar", sys(0)},
      {"clBackground", sys(1)},
      {"clActiveCaption", sys(2)},
      {"clInactiveCaption", sys(3)},
      {"clMenu", sys(4)},
      {"clWindow", sys(5)},
      {"clWindowFrame", sys(6)},
      {"clMenuText", sys(7)},
      {"clWindowText", sys(8)},
      {"clCaptionText", sys(9)},
      {"clActiveBorder", sys(10)},
      {"clInactiveBorder", sys(11)},
      {"clAppWorkSpace", sys(12)},
      {"clHighlight", sys(13)},
      {"clHighlightText", sys(14)},
      {"clBtnFace", sys(15)},
      {"clBtnShadow", sys(16)},
      {"clGrayText", sys(17)},
      {"clBtnText", sys(18)},
      {"clInactiveCaptionText", sys(19)},
      {"clBtnHighlight", sys(20)},
      {"cl3DDkShadow", sys(21)},
      {"cl3DLight", sys(22)},
      {"clInfoText", sys(23)},
      {"clInfoBk", sys(24)},
      {"clHotLight", sys(26)},
      {"clGradientActiveCaption", sys(27)},
      {"clGradientInactiveCaption", sys(28)},
      {"clMenuHighlight", sys(29)},
      {"clMenuBar", sys(30)},
  };
}

// Registration happens at start-up, possibly from static initialisers of several
// translation units; the mutex makes that safe whatever the order. Lookups return pointers
// into the registry, which stay valid for the life of the program.
struct TRegistry {
  std::recursive_mutex Mutex;
  // Each class is allocated separately so that its address stays fixed when the vector grows;
  // ByType and the cache keys rely on that.
  std::vector<std::unique_ptr<TClassInfo>> Classes;
  std::unordered_map<std::type_index, TClassInfo*> ByType;
  std::unordered_map<std::type_index, TEnumInfo> Enums;
  std::unordered_map<std::string, TIdentTable> Idents;
  std::map<const TClassInfo*, TResolved> Resolved;
  std::vector<std::map<const TClassInfo*, TResolved>> Retired;
  std::vector<std::vector<TRegEntry>> RetiredEntries;

  // Calls AddClass directly, because RegisterClassInfo would enter Reg() again while its static is
  // still being constructed.
  TRegistry() {
    Idents[kColorIdents].Idents = StandardColorIdents();
    AddClass(MakeInfo<TPersistent, void>({}));
    AddClass(
        MakeInfo<TComponent, TPersistent>({Prop("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0)}));
  }

  template <typename C, typename Base>
  static TClassInfo MakeInfo(std::vector<TRegEntry> entries) {
    TClassInfo info;
    info.Name = ClassNameOf<C>();
    info.Type = typeid(C);
    info.Base = typeid(Base);
    info.Entries = std::move(entries);
    // Every argument is already a TPersistent, so the root class needs no cast to test it.
    if constexpr (std::is_same_v<C, TPersistent>)
      info.IsInstance = [](const TPersistent&) { return true; };
    else
      info.IsInstance = [](const TPersistent& o) { return dynamic_cast<const C*>(&o) != nullptr; };
    return info;
  }

  // A new type is appended, while a known one is overwritten in place, so pointers to its
  // TClassInfo stay good.
  void AddClass(TClassInfo info) {
    // Entries and resolved lists a reader or writer may still hold are retired, not freed:
    // moving a container keeps its elements where they are.
    Retired.push_back(std::move(Resolved));
    // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
    Resolved.clear();
    if (auto it = ByType.find(info.Type); it != ByType.end()) {
      // The assignment below would lose form text set before the class was registered. It is saved
      // here and put back only when the new info brings none.
      std::string text = std::move(it->second->FormText);
      std::string textName = std::move(it->second->FormTextName);
      // Must come before the assignment, which would otherwise destroy the entries that property
      // pointers refer to.
      RetiredEntries.push_back(std::move(it->second->Entries));
      *it->second = std::move(info);
      if (it->second->FormText.empty()) {
        it->second->FormText = std::move(text);
        it->second->FormTextName = std::move(textName);
      }
      return;
    }
    Classes.push_back(std::make_unique<TClassInfo>(std::move(info)));
    ByType[Classes.back()->Type] = Classes.back().get();
  }

  const TClassInfo* Find(std::type_index type) {
    auto it = ByType.find(type);
    return it == ByType.end() ? nullptr : it->second;
  }

  // Lists the class itself first and its most distant ancestor last. The walk also ends at a base
  // that is not registered, and a null class gives an empty chain.
  std::vector<const TClassInfo*> Chain(const TClassInfo* cls) {
    std::vector<const TClassInfo*> chain;
    // A cycle cannot be made through Register's static checks; the bound keeps a broken
    // registration from looping.
    while (cls && chain.size() < Classes.size()) {
      chain.push_back(cls);
      cls = cls->Base == typeid(void) ? nullptr : Find(cls->Base);
    }
    return chain;
  }

  // Works from the most distant ancestor down to the class, so later declarations override earlier
  // ones. In an entry, Which 0 declares a property, 1 is a method and is skipped, and 2
  // republishes an inherited property by name.
  const TResolved& Resolve(const TClassInfo* cls) {
    if (auto it = Resolved.find(cls); it != Resolved.end()) return it->second;
    auto chain = Chain(cls);
    std::vector<std::pair<const TPropInfo*, bool>> list;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
      for (const TRegEntry& e : (*c)->Entries) {
        if (e.Which == 1) continue;
        const std::string& name = e.Which == 0 ? e.Prop.Name : e.Republished.Name;
        auto old = std::find_if(list.begin(), list.end(),
                                [&](const auto& p) { return SameText(p.first->Name, name); });
        const TPropInfo* prop = e.Which == 0 ? &e.Prop : (old != list.end() ? old->first : nullptr);
        // A redeclared property moves to the end: if a base has A and B and the derived class
        // redeclares A, the order becomes B, A. Republishing a name that no ancestor declares adds
        // nothing.
        if (old != list.end()) list.erase(old);
        if (prop) list.emplace_back(prop, e.Which == 2 || e.Prop.Published);
      }
    }
    TResolved r;
    for (const auto& [prop, published] : list) {
      r.Declared.push_back(prop);
      if (published) r.Published.push_back(prop);
    }
    return Resolved.emplace(cls, std::move(r)).first->second;
  }
};

// Constructed on first use, so static initialisers can register whichever translation unit runs
// first.
TRegistry& Reg() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterClassInfo(TClassInfo info) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  r.AddClass(std::move(info));
}

void RegisterEnumInfo(std::type_index type, TEnumInfo info) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  r.Enums.insert_or_assign(type, std::move(info));
}

// Replaces the whole table; earlier identifiers are not merged in.
void RegisterIdents(const std::string& table, std::vector<std::pair<std::string, std::int64_t>> idents) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  r.Idents[table].Idents = std::move(idents);
}

void SetClassFormText(std::type_index type, std::string text, std::string name) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  // Edits the text in place without AddClass, since form text has no effect on the cached property
  // lists.
  if (auto* cls = const_cast<TClassInfo*>(r.Find(type))) {
    cls->FormText = std::move(text);
    cls->FormTextName = std::move(name);
    return;
  }
  // The class's own registration may come later; keep the text for it.
  TClassInfo info;
  // This placeholder has neither a name nor an instance test, so lookups by name and ClassOf pass
  // over it until the real registration fills it in.
  info.Type = type;
  info.FormText = std::move(text);
  info.FormTextName = std::move(name);
  r.AddClass(std::move(info));
}

namespace PropertyRegistry {

const TClassInfo* FindClass(std::string_view name) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  for (const auto& c : r.Classes)
    if (!c->Name.empty() && SameText(c->Name, name)) return c.get();
  return nullptr;
}

const TClassInfo* FindClass(std::type_index type) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  return r.Find(type);
}

// An exact match on the dynamic type is tried first; the scan over all classes is the fallback.
const TClassInfo* ClassOf(const TPersistent& obj) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  if (const TClassInfo* exact = r.Find(typeid(obj)); exact && exact->IsInstance) return exact;
  // An unregistered class: its nearest registered ancestor is the instance-of class with the
  // longest chain.
  const TClassInfo* best = nullptr;
  std::size_t bestDepth = 0;
  for (const auto& c : r.Classes) {
    if (!c->IsInstance || !c->IsInstance(obj)) continue;
    // With TPersistent at depth 1 and TComponent at 2, an unregistered class derived directly from
    // TComponent resolves to TComponent.
    std::size_t depth = r.Chain(c.get()).size();
    if (!best || depth > bestDepth) best = c.get(), bestDepth = depth;
  }
  return best;
}

std::vector<const TClassInfo*> Chain(const TClassInfo* cls) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  return r.Chain(cls);
}

// The reference outlives the lock: a later registration moves the cached map aside, which leaves
// this list where it is.
const std::vector<const TPropInfo*>& Properties(const TClassInfo* cls) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  return r.Resolve(cls).Published;
}

const TPropInfo* FindProperty(const TClassInfo* cls, std::string_view name) {
  for (const TPropInfo* p : Properties(cls))
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

// The chain starts at the class itself, so its method hides one of the same name in an ancestor.
const TMethodInfo* FindMethod(const TClassInfo* cls, std::string_view name) {
  for (const TClassInfo* c : Chain(cls))
    for (const TRegEntry& e : c->Entries)
      if (e.Which == 1 && SameText(e.Method.Name, name)) return &e.Method;
  return nullptr;
}

const TEnumInfo* FindEnum(std::type_index type) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  auto it = r.Enums.find(type);
  return it == r.Enums.end() ? nullptr : &it->second;
}

// An empty optional marks an unknown name, because 0 is a real value, as with clBlack.
std::optional<std::int64_t> IdentToValue(const std::string& table, std::string_view name) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  auto it = r.Idents.find(table);
  if (it == r.Idents.end()) return std::nullopt;
  for (const auto& [ident, value] : it->second.Idents)
    if (SameText(ident, name)) return value;
  return std::nullopt;
}

// When several identifiers share a value, the one registered first in the table is returned.
const std::string* ValueToIdent(const std::string& table, std::int64_t value) {
  auto& r = Reg();
  std::lock_guard lock(r.Mutex);
  auto it = r.Idents.find(table);
  if (it == r.Idents.end()) return nullptr;
  for (const auto& [ident, v] : it->second.Idents)
    if (v == value) return &ident;
  return nullptr;
}

}  // namespace PropertyRegistry

// Returns null both for an unknown class name and for a class registered without a Create
// function.
TComponent* CreateComponent(std::string_view className, TComponent* owner) {
  const TClassInfo* cls = PropertyRegistry::FindClass(className);
  if (!cls || !cls->Create) return nullptr;
  return cls->Create(owner);
}

}  // namespace ky
