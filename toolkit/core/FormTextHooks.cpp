/*
 * Keeps one table of child hooks keyed by class, filled by RegisterChildHooks and searched by
 * FindHooks from an object's own class towards its bases; a mutex guards the table during each
 * lookup and each change.
 */
#include "toolkit/core/FormTextHooks.h"

#include <mutex>
#include <unordered_map>

namespace ky {

namespace {

namespace PR = PropertyRegistry;

struct THookRegistry {
  std::mutex Mutex;
  std::unordered_map<std::type_index, TChildHooks> Hooks;
};
THookRegistry& Hooks() {
  static THookRegistry hooks;
  return hooks;
}

}  // namespace

namespace form_text_detail {

const TChildHooks* FindHooks(const TPersistent& obj) {
  auto& h = Hooks();
  for (const TClassInfo* c : PR::Chain(PR::ClassOf(obj))) {
    std::lock_guard lock(h.Mutex);
    if (auto it = h.Hooks.find(c->Type); it != h.Hooks.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace form_text_detail

void RegisterChildHooks(std::type_index cls, TChildHooks hooks) {
  auto& h = Hooks();
  std::lock_guard lock(h.Mutex);
  // Registering a class a second time replaces its earlier hooks.
  h.Hooks.insert_or_assign(cls, std::move(hooks));
}

}  // namespace ky
