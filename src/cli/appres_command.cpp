// veldar-cli appres: the apparent resistivity of one response, as the pseudo-section and the
// Zonge writer convert each window.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "common/numbers.hpp"
#include "processing/apparent_resistivity.hpp"

namespace veldar::cli {

const char* const kAppresHelp =
    "usage: veldar-cli appres --time T_MS --response V_UV_PER_A --loop LX LY --area A\n"
    "                         [--offset X Y]\n"
    "\n"
    "Prints the apparent resistivity (ohm-m) of the uniform half-space that gives the response\n"
    "V (uV/A) at delay time T (ms, after the antenna delay) for a rectangular transmitter loop of\n"
    "sides LX by LY (m) and a receiver of area A (m^2) at offsets X, Y (m, default 0 0) from the\n"
    "loop centre. Of the two half-spaces a response can have, the resistive (late-time) one is\n"
    "given. Prints 0 when there is no solution: a receiver inside the loop with a response of 0\n"
    "or less, or a response outside the range of 10^-2 to 10^6 ohm-m.\n";

// Reads the flags, checks them, and prints one apparent resistivity. It returns 2 with the help
// text for any missing, unknown or unreadable argument, 2 for values that are not positive, and 0
// after printing.
int run_appres(const std::vector<std::string>& args) {
  std::optional<float> time, response, lx, ly, area;
  // The offsets start at 0, so --offset is optional; the other five values are required.
  std::optional<float> x = 0.0f, y = 0.0f;
  bool ok = true;
  // Reads the next argument as a float and moves i past it; a flag at the end, or a value that
  // does not parse, clears ok. "--loop 100 200" calls it twice, first for lx and then for ly.
  const auto take = [&](std::size_t& i, std::optional<float>& into) {
    if (i + 1 >= args.size()) {
      ok = false;
      return;
    }
    into = parse_single(args[++i]);
    if (!into) ok = false;
  };
  // Parsing stops at the first error; any argument that is not one of the five flags is an error.
  for (std::size_t i = 0; i < args.size() && ok; ++i) {
    const std::string& a = args[i];
    if (a == "--time") {
      take(i, time);
    } else if (a == "--response") {
      take(i, response);
    } else if (a == "--loop") {
      take(i, lx);
      if (ok) take(i, ly);
    } else if (a == "--area") {
      take(i, area);
    } else if (a == "--offset") {
      take(i, x);
      if (ok) take(i, y);
    } else {
      ok = false;
    }
  }
  if (!ok || !time || !response || !lx || !ly || !area) {
    std::fputs(kAppresHelp, stderr);
    return 2;
  }
  // Written as a negated conjunction, so a NaN fails each comparison and is refused as well. The
  // response may be 0 or negative.
  if (!(*time > 0.0f && *lx > 0.0f && *ly > 0.0f && *area > 0.0f)) {
    std::fputs("veldar-cli: appres: the time, the loop sides and the area must be greater than 0\n",
               stderr);
    return 2;
  }
  const float rho = processing::apparent_resistivity(*time, *response, *lx, *ly, *x, *y, *area);
  std::printf("%s\n", format_general(rho).c_str());
  return 0;
}

}  // namespace veldar::cli
