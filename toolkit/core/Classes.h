// The object model of the toolkit: TObject, TPersistent, TComponent and events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Sets.h"
#include "toolkit/core/SysUtils.h"

namespace ky {

class KY_EXPORT TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The name of the object's most derived class, as written in the source ("TkyDrawColors").
  std::string ClassName() const;
};

// The name of a class as ClassName() gives it for its objects.
template <typename T>
std::string ClassNameOf();

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose values can be copied from another and that can be stored in a form text.
class KY_EXPORT TPersistent : public TObject {
public:
  // Copies the values of Source into this object. The base asks Source to do it
  // (AssignTo); a pair no class knows how to copy, or no source, raises EConvertError
  // "Cannot assign a <source class or nil> to a <this class>".
  virtual void Assign(const TPersistent* Source);

protected:
  virtual void AssignTo(TPersistent* Dest) const;

  [[noreturn]] static void AssignError(const TPersistent* Source, const TPersistent* Dest);
};

enum TComponentStateFlag : std::uint8_t { csLoading, csReading, csDesigning, csDestroying };
using TComponentState = TSet<TComponentStateFlag, std::uint8_t>;

// A named object that can own other components. An owner destroys what it owns, the
// last-added first; a component destroyed on its own leaves its owner's list.
class KY_EXPORT TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;  // EListError outside 0..ComponentCount-1
  // The owned component with this name (case-insensitive), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& value) { name_ = value; }
  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t value) { tag_ = value; }

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_.Contains(csLoading); }
  bool IsDesigning() const { return state_.Contains(csDesigning); }
  void SetDesigning(bool value);  // also for every owned component

  // Loading from a form text: BeginLoading sets csLoading, EndLoading clears it and
  // calls Loaded, which a component overrides to finish what depends on all its values.
  void BeginLoading();
  void EndLoading();
  virtual void Loaded() {}

  // Event bindings made by name (from a form text): which method of the form a published
  // event names, so that the writer can name it again. Set by the form reader.
  const std::string* EventBinding(const std::string& eventName) const;
  void SetEventBinding(const std::string& eventName, const std::string& methodName);
  void ClearEventBinding(const std::string& eventName);

private:
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<std::pair<std::string, std::string>> eventBindings_;
  std::string name_;
  std::intptr_t tag_ = 0;
  TComponentState state_;
};

// ---------------------------------------------------------------------------------------

KY_EXPORT std::string DemangledClassName(const char* mangled);

template <typename T>
std::string ClassNameOf() {
  return DemangledClassName(typeid(T).name());
}

}  // namespace ky
