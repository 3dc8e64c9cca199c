/*
 * Implements run-time class names, copying between persistent objects, and the ownership tree of
 * components. Class names come from the compiler's type information and feed the error texts here.
 * A copy goes from Assign on the target to AssignTo on the source, and ends in an exception if
 * neither side overrides its part. Owner and owned component point at each other, so construction
 * and destruction update both sides together.
 */
#include "toolkit/core/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace ky {

std::string DemangledClassName(const char* mangled) {
  // Demangling allocates; class names are asked for in error messages and by the form
  // writer, so a small cache keyed by the type's name pointer keeps it cheap.
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(mangled); it != cache.end()) return it->second;

  int status = 0;
  // The demangler returns a malloc'd buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  // A failed demangling falls back to the raw name. Then "ky::TComponent" loses its first four
  // characters, while a name containing '<' stays whole, since its last "::" may lie inside a
  // template argument.
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // A class reads as it is written, without its namespace (ky:: for the toolkit's own), as
  // stored form descriptions and messages name it.
  if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
    name.erase(0, pos + 2);
  return cache.emplace(mangled, std::move(name)).first->second;
}

std::string TObject::ClassName() const { return DemangledClassName(typeid(*this).name()); }

// --- TPersistent -----------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* Source) {
  // AssignError does not return, so a null Source never reaches the call below.
  if (Source == nullptr) AssignError(nullptr, this);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) const { AssignError(this, Dest); }

void TPersistent::AssignError(const TPersistent* Source, const TPersistent* Dest) {
  const std::string source = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError(FormatMessage("Cannot assign a %s to a %s", {source, Dest->ClassName()}));
}

// --- TComponent ------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_.Include(csDestroying);
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // With the owner link cleared, the child's destructor skips RemoveComponent and leaves the
    // list being emptied here alone.
    last->owner_ = nullptr;
    delete last;
  }
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(FormatMessage("List index out of bounds (%d)", {std::to_string(index)}));
  return components_[static_cast<std::size_t>(index)];
}

static bool SameText(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters of b as a has. Only A to
  // Z are folded; other bytes must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
           return lower(x) == lower(y);
         });
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Otherwise an empty name would match the first unnamed component.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

void TComponent::SetDesigning(bool value) {
  if (value)
    state_.Include(csDesigning);
  else
    state_.Exclude(csDesigning);
  for (TComponent* c : components_) c->SetDesigning(value);
}

void TComponent::BeginLoading() { state_.Include(csLoading); }

void TComponent::EndLoading() {
  // Cleared first, so IsLoading() is already false inside Loaded.
  state_.Exclude(csLoading);
  Loaded();
}

// The result points into the binding list, so use it before bindings are added or removed.
const std::string* TComponent::EventBinding(const std::string& eventName) const {
  for (const auto& [event, method] : eventBindings_)
    if (event == eventName) return &method;
  return nullptr;
}

void TComponent::SetEventBinding(const std::string& eventName, const std::string& methodName) {
  for (auto& [event, method] : eventBindings_)
    if (event == eventName) {
      method = methodName;
      return;
    }
  eventBindings_.emplace_back(eventName, methodName);
}

void TComponent::ClearEventBinding(const std::string& eventName) {
  std::erase_if(eventBindings_, [&](const auto& b) { return b.first == eventName; });
}

void TComponent::InsertComponent(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  std::erase(components_, c);
  c->owner_ = nullptr;
}

}  // namespace ky
