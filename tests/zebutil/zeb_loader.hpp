#pragma once
// Loads libzebutil.so the way other programs do: dlopen by file name, dlsym by routine name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace zebtest {

inline void* library() {
  static void* handle = dlopen(ZEBUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The routine under the given exported name (plain "CUBSPL" or decorated "_CUBSPL_20"),
// cast to the caller's function type; nullptr (and a test failure) when it is missing.
template <typename Fn>
Fn routine(const std::string& name) {
  void* h = library();
  if (h == nullptr) {
    ADD_FAILURE() << "cannot load " << ZEBUTIL_LIBRARY << ": " << dlerror();
    return nullptr;
  }
  void* sym = dlsym(h, name.c_str());
  if (sym == nullptr) ADD_FAILURE() << "libzebutil.so does not export " << name;
  return reinterpret_cast<Fn>(sym);
}

// The decorated export name of a routine with the given number of 32-bit argument slots.
inline std::string decorated(const std::string& name, int slots) {
  return "_" + name + "_" + std::to_string(4 * slots);
}

}  // namespace zebtest
