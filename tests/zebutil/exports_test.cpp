// The export table of libzebutil.so: the library's dynamic symbol table holds exactly
// the routines listed in expected_exports.txt, each under its plain name and its decorated alias
// _NAME_<4 x slots>, both leading to the same code; nothing else leaves the library.
// The symbol table is read with `nm -D --defined-only` (binutils), the list at run time.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zeb_loader.hpp"
#include "zebutil_lsq.h"
#include "zebutil_modelling.h"
#include "zebutil_splines.h"

namespace {

// One row of expected_exports.txt: a routine's plain name and the slot count that sets its
// decorated alias.
struct Routine {
  std::string name;
  int slots;
};

// Reads ZEBUTIL_EXPECTED_EXPORTS line by line. Blank lines and lines whose first non-blank
// character is '#' are skipped. Every other line must be an upper-case name followed by a count. A
// malformed line or a repeated name fails the test, but reading goes on, so one run reports every
// bad line.
std::vector<Routine> expected_routines() {
  std::ifstream in(ZEBUTIL_EXPECTED_EXPORTS);
  EXPECT_TRUE(in.good()) << "cannot read " << ZEBUTIL_EXPECTED_EXPORTS;
  std::vector<Routine> routines;
  std::set<std::string> seen;
  // Group 1 is the name and must start with a capital letter; group 2 is a decimal slot count.
  // Blanks are allowed around both.
  const std::regex line_form(R"(^\s*([A-Z][A-Z0-9_]*)\s+([0-9]+)\s*$)");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // This blank check runs before the CR is stripped, so a line holding only '\r' also counts as
    // blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (line[line.find_first_not_of(" \t")] == '#') continue;
    // Removes the CR left by CRLF line endings. The pattern's trailing \s* would accept it as
    // well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (!std::regex_match(line, m, line_form)) {
      ADD_FAILURE() << "expected_exports.txt line " << number << " is not \"NAME SLOTS\": " << line;
      continue;
    }
    // The pattern admits only digits, so the count is never negative; a zero still matches and is
    // caught by the next check.
    const Routine r{m[1].str(), std::stoi(m[2].str())};
    EXPECT_GE(r.slots, 1) << r.name;
    // The set only records names, so a second listing of the same name fails here.
    EXPECT_TRUE(seen.insert(r.name).second) << r.name << " is listed twice";
    routines.push_back(r);
  }
  return routines;
}

// name -> address of every symbol the library defines in its dynamic symbol table.
std::map<std::string, std::string> dynamic_symbols() {
  std::map<std::string, std::string> symbols;
  // Quotes the library path for the shell and merges stderr into the output, so an nm error shows
  // up in the failure message below.
  const std::string command = std::string("nm -D --defined-only '") + ZEBUTIL_LIBRARY + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return symbols;
  }
  char buffer[1024];
  std::string output;
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose yields the command's wait status; any nonzero value means nm failed or the shell could
  // not run it.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << " failed:\n" << output;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Each nm line is address, type letter, name; a line with fewer fields is skipped, and a name
    // seen twice keeps its last address.
    if (fields >> address >> type >> name) symbols[name] = address;
  }
  return symbols;
}

// Builds the set of all plain and decorated names, then reports mismatches in both directions, so
// a single run lists every problem.
TEST(Exports, ExactlyTheListedRoutinesUnderBothNames) {
  const auto routines = expected_routines();
  // An empty list or an empty symbol table would let the set comparisons below pass trivially, so
  // either one stops the test.
  ASSERT_FALSE(routines.empty());
  const auto symbols = dynamic_symbols();
  ASSERT_FALSE(symbols.empty());

  std::set<std::string> expected;
  for (const Routine& r : routines) {
    expected.insert(r.name);
    expected.insert(zebtest::decorated(r.name, r.slots));
  }
  std::string missing, unexpected;
  for (const std::string& name : expected) {
    if (!symbols.count(name)) missing += " " + name;
  }
  for (const auto& [name, address] : symbols) {
    if (!expected.count(name)) unexpected += " " + name;
  }
  EXPECT_TRUE(missing.empty()) << "listed but not exported:" << missing;
  EXPECT_TRUE(unexpected.empty()) << "exported but not listed in expected_exports.txt:"
                                  << unexpected;
  // The list has no duplicates, so matching sets mean exactly two symbols per routine; for
  // example, 30 listed routines must give 60 symbols.
  EXPECT_EQ(symbols.size(), 2 * routines.size());

  // plain and decorated names are aliases of one entry point
  for (const Routine& r : routines) {
    const std::string dec = zebtest::decorated(r.name, r.slots);
    // Skipped when either name is absent, since that case is already reported as missing.
    if (!symbols.count(r.name) || !symbols.count(dec)) continue;
    // The same address in the symbol table shows the two names are aliases, not two copies of the
    // code.
    EXPECT_EQ(symbols.at(r.name), symbols.at(dec)) << r.name << " and " << dec;
    // dlsym on the loaded library checks that the dynamic loader also resolves both names to one
    // pointer.
    void* plain = dlsym(zebtest::library(), r.name.c_str());
    void* decorated = dlsym(zebtest::library(), dec.c_str());
    EXPECT_NE(plain, nullptr) << r.name;
    EXPECT_EQ(plain, decorated) << r.name << " and " << dec;
  }
}

TEST(Exports, DecoratedNameRule) {
  // The decorated form is _NAME_ followed by four times the slot count: 5 slots give 20 and 14
  // give 56. For each routine called in these tests, the slot count equals its argument count.
  EXPECT_EQ(zebtest::decorated("CUBSPL", 5), "_CUBSPL_20");
  EXPECT_EQ(zebtest::decorated("LMDIF1", 14), "_LMDIF1_56");
}

// Calling through either name gives identical results (and the program calls the decorated
// names).
TEST(Exports, PlainAndDecoratedNamesGiveIdenticalResults) {
  // Six knots with six values. CUBSPL fills the coefficient array in place, four entries per knot,
  // with the value stored first.
  const std::vector<double> tau{0.0, 0.5, 1.5, 2.0, 3.5, 4.0};
  const std::vector<double> y{1.0, -0.5, 0.25, 2.0, 0.0, 1.5};
  std::vector<double> results[2];
  const char* fit_names[2] = {"CUBSPL", "_CUBSPL_20"};
  const char* value_names[2] = {"CUBVAL", "_CUBVAL_16"};
  for (int k = 0; k < 2; ++k) {
    auto fit = zebtest::routine<decltype(&CUBSPL)>(fit_names[k]);
    auto value = zebtest::routine<decltype(&CUBVAL)>(value_names[k]);
    ASSERT_TRUE(fit && value);
    std::vector<double> c(4 * y.size(), 0.0);
    for (size_t i = 0; i < y.size(); ++i) c[4 * i] = y[i];
    int n = static_cast<int>(y.size()), beg = 0, end = 0;
    fit(&n, tau.data(), c.data(), &beg, &end);
    results[k] = c;
    // Evaluates about 500 points from -0.5 to 4.5, past both ends of tau. Both passes step x
    // identically, so exact equality is expected.
    for (double x = -0.5; x <= 4.5; x += 0.01)
      results[k].push_back(value(&n, tau.data(), c.data(), &x));
  }
  // Compares the coefficients and every evaluation together, element by element and exactly.
  EXPECT_EQ(results[0], results[1]);

  int lxt = static_cast<int>(tau.size());
  // Points below the first knot, on the first knot, inside the range, on the last knot and above
  // it.
  for (double x : {-1.0, 0.0, 1.7, 4.0, 9.0}) {
    int l1 = 0, m1 = 0, l2 = 0, m2 = 0;
    zebtest::routine<decltype(&INTERV)>("INTERV")(tau.data(), &lxt, &x, &l1, &m1);
    zebtest::routine<decltype(&INTERV)>("_INTERV_20")(tau.data(), &lxt, &x, &l2, &m2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(m1, m2);
  }

  const float v[3] = {1.0f, 2.0f, 2.0f};
  int n = 3;
  EXPECT_EQ(zebtest::routine<decltype(&ENORM)>("ENORM")(&n, v),
            zebtest::routine<decltype(&ENORM)>("_ENORM_8")(&n, v));
  // sqrt(1 + 4 + 4) is exactly 3, so the float result can be compared exactly.
  EXPECT_EQ(zebtest::routine<decltype(&ENORM)>("_ENORM_8")(&n, v), 3.0f);

  // Both calls get identical inputs and each fills a two-element output array.
  float rho = 50.0f, phase = 60.0f, period = 0.1f, z1[2], z2[2];
  zebtest::routine<decltype(&CONVR2Z)>("CONVR2Z")(&rho, &phase, &period, z1);
  zebtest::routine<decltype(&CONVR2Z)>("_CONVR2Z_16")(&rho, &phase, &period, z2);
  EXPECT_EQ(z1[0], z2[0]);
  EXPECT_EQ(z1[1], z2[1]);
}

}  // namespace
