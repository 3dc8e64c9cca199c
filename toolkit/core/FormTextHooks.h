// The registry of child hooks, shared by the form text reader and writer.
#pragma once

#include "toolkit/core/FormText.h"

namespace ky {

namespace form_text_detail {

// The hooks registered for obj's class or the nearest base that has them; null if none.
const TChildHooks* FindHooks(const TPersistent& obj);

}  // namespace form_text_detail

}  // namespace ky
