#include "platform/web/internal/WebEngineLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "The web engine cannot be used: %s\n", what);
  std::abort();
}

void* engineLibrary() {
  // Global, as if linked: what the engine loads later resolves against it.
  static void* library = dlopen(QUORLIN_WEB_ENGINE_LIBRARY, RTLD_LAZY | RTLD_GLOBAL);
  if (!library) fail(dlerror());
  return library;
}

}  // namespace

void* webEngineFunction(const char* name) {
  void* function = dlsym(engineLibrary(), name);
  if (!function) fail(dlerror());
  return function;
}
