// Loads the plugin beside it with dlopen and has it paint:
//   neighbours-loader PLUGIN OUT.png
// Ends with status 0 when the plugin loaded and painted three quarters, 1 otherwise.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: neighbours-loader PLUGIN OUT.png\n");
    return 2;
  }
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "neighbours-loader: %s\n", dlerror());
    return 1;
  }
  using Paint = int (*)(const char*);
  auto paint = reinterpret_cast<Paint>(dlsym(plugin, "neighbours_plugin_paint"));
  if (paint == nullptr) {
    std::fprintf(stderr, "neighbours-loader: %s\n", dlerror());
    return 1;
  }
  const int percent = paint(argv[2]);
  std::printf("neighbours-loader: the plugin painted %d %% into %s\n", percent, argv[2]);
  return percent == 75 ? 0 : 1;
}
