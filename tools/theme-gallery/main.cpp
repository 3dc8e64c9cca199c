// theme-gallery OUT.png: saves the sheet of the toolkit's "progress" artwork.
#include <cstdio>
#include <exception>

#include "tools/theme-gallery/ThemeGallery.h"

using namespace ky;

int main(int argc, char** argv) {
  // argc counts the program's own name, so 2 means exactly one path.
  if (argc != 2) {
    std::fprintf(stderr, "usage: theme-gallery OUT.png\n");
    return 2;
  }
  // A std::exception from theming, drawing or saving ends in status 1, distinct from usage's 2.
  try {
    ThemeServices().SetManifest(kVisualStylesManifest);
    SavePng(DrawThemeGallery(ThemeServices().Theme(teProgress)), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "theme-gallery: %s\n", e.what());
    return 1;
  }
  return 0;
}
