#include "display/core/section_grid.hpp"

#include <gmt.h>

#include <cmath>
#include <cstdio>

#include "common/null_values.hpp"
#include "common/numbers.hpp"

namespace veldar::display {

namespace {

// GMT reports through a print function without a context pointer; a session lives within one
// call on one thread, so the messages collect in a thread-local buffer.
thread_local std::string gmt_messages;

int collect_message(FILE*, const char* message) {
  gmt_messages += message;
  return 0;
}

// One GMT session: created in classic mode, never exiting the program and keeping no history
// file in the working folder.
class GmtSession {
 public:
  GmtSession() {
    gmt_messages.clear();
    api_ = GMT_Create_Session("veldar", 2, GMT_SESSION_NOEXIT | GMT_SESSION_NOHISTORY,
                              collect_message);
  }
  ~GmtSession() {
    if (api_ != nullptr) GMT_Destroy_Session(api_);
  }
  GmtSession(const GmtSession&) = delete;
  GmtSession& operator=(const GmtSession&) = delete;
  void* api() const { return api_; }

 private:
  void* api_ = nullptr;
};

std::string failure(const char* what) {
  std::string e = std::string("The gridding failed: ") + what;
  if (!gmt_messages.empty()) {
    e += "\n" + gmt_messages;
    while (!e.empty() && e.back() == '\n') e.pop_back();
  }
  return e;
}

}  // namespace

std::string surface_options(const GridDescription& g, double search_radius) {
  return "-R" + format_general(g.x0) + "/" + format_general(g.x1) + "/" + format_general(g.y0) +
         "/" + format_general(g.y1) + " -I" + format_general(g.dx) + "/" + format_general(g.dy) +
         " -r -M" + format_general(search_radius) + " -N250";
}

std::optional<SectionGrid> surface_grid(const std::vector<SectionPoint>& points,
                                        const GridDescription& grid, double search_radius,
                                        bool resistivity, std::string& error) {
  std::vector<double> x, y, z;
  x.reserve(points.size());
  y.reserve(points.size());
  z.reserve(points.size());
  for (const auto& p : points) {
    x.push_back(p.station);
    y.push_back(p.depth);
    z.push_back(resistivity ? p.resistivity : p.conductivity);
  }
  GmtSession session;
  void* api = session.api();
  if (api == nullptr) {
    error = failure("no GMT session");
    return std::nullopt;
  }
  std::uint64_t dim[4] = {3, points.size(), 0, 0};
  auto* vector = static_cast<GMT_VECTOR*>(GMT_Create_Data(
      api, GMT_IS_VECTOR, GMT_IS_POINT, GMT_CONTAINER_ONLY, dim, nullptr, nullptr, 0, 0, nullptr));
  if (vector == nullptr || GMT_Put_Vector(api, vector, 0, GMT_DOUBLE, x.data()) != GMT_NOERROR ||
      GMT_Put_Vector(api, vector, 1, GMT_DOUBLE, y.data()) != GMT_NOERROR ||
      GMT_Put_Vector(api, vector, 2, GMT_DOUBLE, z.data()) != GMT_NOERROR) {
    error = failure("the points could not be handed over");
    return std::nullopt;
  }
  char input[GMT_VF_LEN] = {};
  char output[GMT_VF_LEN] = {};
  // GMT's flags are enumerators of different enumerations, combined as plain bits.
  const auto bits = [](auto a, auto b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); };
  if (GMT_Open_VirtualFile(api, bits(GMT_IS_DATASET, GMT_VIA_VECTOR), GMT_IS_POINT,
                           bits(GMT_IN, GMT_IS_REFERENCE), vector, input) != GMT_NOERROR ||
      GMT_Open_VirtualFile(api, GMT_IS_GRID, GMT_IS_SURFACE, bits(GMT_OUT, GMT_IS_REFERENCE),
                           nullptr, output) != GMT_NOERROR) {
    error = failure("no virtual files");
    return std::nullopt;
  }
  std::string args = std::string(input) + " " + surface_options(grid, search_radius) + " -G" +
                     output + " -Ve";
  if (GMT_Call_Module(api, "surface", GMT_MODULE_CMD, args.data()) != GMT_NOERROR) {
    error = failure("surface reported an error");
    return std::nullopt;
  }
  auto* result = static_cast<GMT_GRID*>(GMT_Read_VirtualFile(api, output));
  if (result == nullptr) {
    error = failure("surface gave no grid");
    return std::nullopt;
  }
  GMT_GRID_HEADER* h = result->header;
  if (static_cast<int>(h->n_columns) != grid.nx || static_cast<int>(h->n_rows) != grid.ny) {
    error = failure(("surface gave " + std::to_string(h->n_columns) + " by " +
                     std::to_string(h->n_rows) + " cells instead of " + std::to_string(grid.nx) +
                     " by " + std::to_string(grid.ny)).c_str());
    return std::nullopt;
  }
  SectionGrid out;
  out.grid = grid;
  out.cells.resize(static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny));
  // GMT keeps rows from the top (north) too, inside a padding.
  for (int row = 0; row < grid.ny; ++row)
    for (int col = 0; col < grid.nx; ++col) {
      const float v = result->data[GMT_Get_Index(api, h, row, col)];
      out.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.nx) +
                static_cast<std::size_t>(col)] = std::isfinite(v) ? v : kBlank;
    }
  GMT_Close_VirtualFile(api, input);
  GMT_Close_VirtualFile(api, output);
  return out;
}

}  // namespace veldar::display

#if defined(__SANITIZE_ADDRESS__)
// libgmt 6.4 keeps a few option strings of every module call (strdup in gmt_init_module and
// gmt_manage_workflow) that GMT_Destroy_Session never frees; the leak checker of the sanitised
// builds is told they are GMT's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgmt.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
