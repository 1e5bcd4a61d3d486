// veldar-cli plot and profile on the example survey: files that other readers open, and
// refusals that name the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace {

using veldar::testing::CliResult;
// Short form of quoted, applied to every path that goes into a command line.
std::string q(const std::string& s) { return veldar::testing::quoted(s); }
using veldar::testing::run_cli;
using veldar::testing::run_command;

// Reads the whole file as bytes; a missing file gives an empty string, which png_size reports as
// 0, 0.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG's header chunk; 0, 0 when it is not a PNG.
std::pair<unsigned, unsigned> png_size(const std::string& bytes) {
  // A PNG opens with an 8-byte signature, a 4-byte chunk length, the "IHDR" type at offset 12,
  // then width at 16 and height at 20; input under 24 bytes is refused before any of it is
  // indexed.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  // Reads four bytes big-endian; the unsigned char cast keeps bytes above 0x7F from
  // sign-extending, so bytes 00 00 02 80 give 640.
  auto be32 = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

class CliPlotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new veldar::testing::TempDir;
    db_ = dir_->file("example.mdb");
    const std::string examples = VELDAR_EXAMPLES;
    ASSERT_EQ(run_cli("create " + q(db_) + " --header " + q(examples + "/survey.emh")).status, 0);
    const CliResult r = run_cli("import " + q(db_) + " " + q(examples + "/line_10000n.raw") + " --auto-map");
    ASSERT_EQ(r.status, 0) << r.out;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static veldar::testing::TempDir* dir_;
  static std::string db_;
};

veldar::testing::TempDir* CliPlotTest::dir_ = nullptr;
std::string CliPlotTest::db_;

TEST_F(CliPlotTest, DecayGraphsInEveryFormat) {
  const std::string base = "plot " + q(db_) + " --line 10000N --channel Z_16Hz --station 9600";
  const std::string png = dir_->file("decay.png");
  // --size sets the pixel dimensions that png_size reads back from the header.
  CliResult r = run_cli(base + " --kind rate --size 640x480 --out " + q(png));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(png_size(slurp(png)), (std::pair<unsigned, unsigned>{640, 480}));

  const std::string pdf = dir_->file("decay.pdf");
  r = run_cli(base + " --multi-station 2 --side before --out " + q(pdf));
  ASSERT_EQ(r.status, 0) << r.out;
  // Checked with the external pdfinfo command, which must be installed; a readable PDF makes it
  // report a "Pages:" line.
  const CliResult info = run_command("pdfinfo " + q(pdf));
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("Pages:"), std::string::npos) << info.out;

  const std::string svg = dir_->file("decay.svg");
  r = run_cli(base + " --multi-channel Z_4Hz --out " + q(svg));
  ASSERT_EQ(r.status, 0) << r.out;
  // The CLI reports how many series it drew: the main channel plus Z_4Hz.
  EXPECT_NE(r.out.find("(2 series)"), std::string::npos) << r.out;
  const std::string text = slurp(svg);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("Plot Point : 9600.0"), std::string::npos);
}

TEST_F(CliPlotTest, ProfileOfTheLine) {
  const std::string png = dir_->file("profile.png");
  // Line and channel are given in lower case and must still find 10000N and Z_16Hz.
  CliResult r = run_cli("profile " + q(db_) + " --line 10000n --channel z_16hz --log --cutoff 0.5 --out " + q(png));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("(31 series)"), std::string::npos) << r.out;  // one per window
  // No --size is given, so this is the size the profile gets by default.
  EXPECT_EQ(png_size(slurp(png)), (std::pair<unsigned, unsigned>{800, 600}));
}

// Each case writes DB and OUT as placeholders, filled in below; all cases share one output path.
TEST_F(CliPlotTest, RefusalsNameTheReasonAndWriteNothing) {
  const std::string out = dir_->file("refused.png");
  struct Case {
    std::string args;
    std::string reason;
  };
  const Case cases[] = {
      {"plot DB --line 10000N --channel Z_16Hz --station 1 --out OUT",
       "no readings of channel 'Z_16Hz' at station 1 on line '10000N'"},
      {"plot DB --line 10000N --channel Nope --station 9600 --out OUT", "no channel 'Nope'"},
      {"plot DB --line 10000N --channel Z_16Hz --station 9600 --kind pie --out OUT",
       "no plot kind 'pie'"},
      {"plot DB --line 10000N --channel Z_16Hz --station 9600 --out " + dir_->file("x.bmp"),
       "A plot is saved as .png, .pdf or .svg"},
      {"profile DB --line 99S --channel Z_16Hz --out OUT", "The selected line has no data"},
      {"profile DB --line 10000N --channel Z_16Hz --cutoff 0 --out OUT",
       "--cutoff takes a positive number"},
  };
  // c is taken by value so the replacements edit a copy and the table stays as written.
  for (Case c : cases) {
    // Only the first occurrence of each placeholder is replaced; the .bmp case has no OUT and
    // keeps its own path.
    for (auto [from, to] : {std::pair<std::string, std::string>{"DB", q(db_)}, {"OUT", q(out)}}) {
      const auto at = c.args.find(from);
      if (at != std::string::npos) c.args.replace(at, from.size(), to);
    }
    const CliResult r = run_cli(c.args);
    // A refusal must exit with status 1 and put the reason in the output.
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    // Since the path is shared, a file left by one case would also fail every later case.
    EXPECT_FALSE(std::ifstream(out).good()) << c.args;
  }
}

}  // namespace
