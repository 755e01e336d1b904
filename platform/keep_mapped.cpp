#include "platform/keep_mapped.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

namespace vk2 {

void KeepThisDeliverableMapped() {
  static const bool kept = [] {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&KeepThisDeliverableMapped), &info,
                  reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        !map) {
      return false;
    }
    // The program itself (its name is empty) is never unloaded.
    if (!map->l_name || map->l_name[0] == '\0') return true;
    // A reference of its own that is never given back, and RTLD_NODELETE on top.
    void* handle = ::dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (!handle) {
      std::fprintf(stderr, "velkora2: %s could not be kept loaded for a thread left behind: %s\n",
                   map->l_name, ::dlerror());
    }
    return handle != nullptr;
  }();
  static_cast<void>(kept);
}

}  // namespace vk2
