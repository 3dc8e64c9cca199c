// Images built into the program, by name: pictures name them in form texts
// (Picture.Resource = 'banner-left').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/graphics/Graphics.h"

namespace ky {

// Registers pixels under a name; a name registered again is replaced.
void RegisterImageResource(const std::string& name, TSurface image);
// Registers PNG data under a name; the data must outlive the program's use of it (a static
// array). It is decoded on first use.
void RegisterPngResource(const std::string& name, const std::uint8_t* data, std::size_t size);
// The image of a name. Names not registered are looked up among the program's Qt resources
// (":/name" and ":/name.png"). Raises Exception for an unknown name or undecodable data.
TSurface LoadImageResource(const std::string& name);
bool ImageResourceExists(const std::string& name);

}  // namespace ky
