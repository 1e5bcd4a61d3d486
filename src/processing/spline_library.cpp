#include "processing/spline_library.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace veldar::processing {
namespace {

constexpr const char* kLibraryName = "libzebutil.so";

struct Binding {
  SplineLibrary routines;
  std::string problem;  // empty when bound
};

// Where the library is looked for: by its SONAME, then by name (the loader's search:
// LD_LIBRARY_PATH, the installed program's RUNPATH, the system's folders), then in the
// installed lib folder beside the executable's bin folder, then beside the executable, then
// the copy this build made.
std::vector<std::string> candidates() {
  std::vector<std::string> paths;
#ifdef VELDAR_ZEBUTIL_SONAME
  paths.push_back(VELDAR_ZEBUTIL_SONAME);
#endif
  paths.push_back(kLibraryName);
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#if defined(VELDAR_ZEBUTIL_SONAME) && defined(VELDAR_BIN_TO_LIB)
  if (!ec) {
    paths.push_back((exe.parent_path() / VELDAR_BIN_TO_LIB / VELDAR_ZEBUTIL_SONAME).string());
  }
#endif
  if (!ec) paths.push_back((exe.parent_path() / kLibraryName).string());
#ifdef VELDAR_ZEBUTIL_BUILT
  paths.push_back(VELDAR_ZEBUTIL_BUILT);
#endif
  return paths;
}

Binding bind() {
  Binding b;
  // The handle is never closed: the routines keep their search hints in the library's static
  // storage for as long as the program runs.
  void* handle = nullptr;
  std::string why;
  for (const std::string& path : candidates()) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    if (why.empty()) {
      const char* e = dlerror();
      why = e ? e : "not found";
    }
  }
  if (handle == nullptr) {
    b.problem = std::string("The spline library ") + kLibraryName + " could not be loaded: " + why;
    return b;
  }
  b.routines.cubspl =
      reinterpret_cast<decltype(b.routines.cubspl)>(dlsym(handle, "_CUBSPL_20"));
  b.routines.cubval =
      reinterpret_cast<decltype(b.routines.cubval)>(dlsym(handle, "_CUBVAL_16"));
  if (b.routines.cubspl == nullptr || b.routines.cubval == nullptr) {
    b.problem = std::string("The spline library ") + kLibraryName + " has no entry point " +
                (b.routines.cubspl == nullptr ? "_CUBSPL_20" : "_CUBVAL_16");
    b.routines = {};
  }
  return b;
}

}  // namespace

const SplineLibrary* spline_library(std::string& problem) {
  // A failed binding is tried again at the next use.
  static Binding binding = bind();
  if (!binding.problem.empty()) binding = bind();
  if (!binding.problem.empty()) {
    problem = binding.problem;
    return nullptr;
  }
  return &binding.routines;
}

}  // namespace veldar::processing
