// Re-importing a file never writes over an interpolated reading: an interpolated reading keeps
// the ReadingID and RawChannel of the reading it was made from, so the replace lookup of a block
// would otherwise take it for the block's own reading of the target channel.
#include <gtest/gtest.h>

#include <string>

#include "database/engine.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace veldar::import {
namespace {

using veldar::testing::quoted;
using veldar::testing::run_cli;

TEST(ReimportInterpolated, ReplacingABlockLeavesInterpolatedReadingsAlone) {
  veldar::testing::TempDir dir;
  const std::string examples = std::string(VELDAR_EXAMPLES) + "/";
  const std::string path = dir.file("survey.mdb");
  const std::string file = examples + "line_10000n.raw";
  ASSERT_EQ(run_cli("create " + quoted(path) + " --header " + quoted(examples + "survey.emh"))
                .status,
            0);
  auto r = run_cli("import " + quoted(path) + " " + quoted(file) + " --auto-map --yes");
  ASSERT_EQ(r.status, 0) << r.out;

  long long block = 0;
  long long id = 0;
  {
    db::Database db = db::Database::open(path);
    // One measured reading becomes, in place, what an interpolation onto its channel leaves in
    // its block: a reading with the block's ReadingID and RawChannel, marked InterpolatedFrom.
    id = db.scalar("SELECT MIN(ID) FROM [Readings Data Table] WHERE ReadingDataType = 'Z_16Hz'")
             .as_int();
    block = db.scalar("SELECT ReadingID FROM [Readings Data Table] WHERE ID = ?", {id}).as_int();
    db.execute("UPDATE [Readings Data Table] SET InterpolatedFrom = 'Z_4Hz', DataBinary = ? "
               "WHERE ID = ?",
               {db::Bytes{0, 0, 128, 63, 0, 0, 0, 0}, id});
  }
  r = run_cli("import " + quoted(path) + " " + quoted(file) +
              " --auto-map --yes --replace yes --append-lines");
  ASSERT_EQ(r.status, 0) << r.out;

  db::Database db = db::Database::open(path);
  EXPECT_EQ(db.scalar("SELECT InterpolatedFrom FROM [Readings Data Table] WHERE ID = ?", {id})
                .as_text(),
            "Z_4Hz");
  EXPECT_EQ(db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?", {id}).as_bytes(),
            (db::Bytes{0, 0, 128, 63, 0, 0, 0, 0}));
  // The block's measured reading is stored again beside it.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingID = ? AND "
                      "ReadingDataType = 'Z_16Hz' AND InterpolatedFrom IS NULL",
                      {block})
                .as_int(),
            1);
}

}  // namespace
}  // namespace veldar::import
