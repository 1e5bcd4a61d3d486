// Duplicate header and reading blocks are found by their date and time whether they were stored
// before the pass or earlier in it, in time order or not, before and after the pass gets its own
// index.
#include <gtest/gtest.h>

#include <string>

#include "database/engine.hpp"
#include "database/schema.hpp"
#include "import/store_context.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::import {
namespace {

std::string at(int second) {
  const int h = second / 3600, m = second / 60 % 60, s = second % 60;
  char text[32];
  std::snprintf(text, sizeof text, "2004-07-15 %02d:%02d:%02d", h, m, s);
  return text;
}

TEST(BlockTimes, FindsBlocksOfTheDatabaseAndOfThePass) {
  const struct {
    const char* table;
    const char* time_column;
  } tables[] = {{"Readings Block Table", "ReadingDateTime"},
                {"Header Block Table", "SurveyDateTime"}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    veldar::testing::TempDir dir;
    veldar::testing::ScriptedInteraction ui;
    ASSERT_TRUE(db::create_database(dir.file("s.mdb"), ui).ok);
    db::Database db = db::Database::open(dir.file("s.mdb"));
    auto insert = [&](long long id, int second) {
      db.execute(std::string("INSERT INTO [") + t.table + "] (ID, " + t.time_column +
                     ") VALUES (?, ?)",
                 {db::Value(id), db::Value(at(second))});
    };
    BlockTimes times(t.table, t.time_column);
    insert(1, 100);
    times.add_existing(at(100), 1);
    times.start_pass(2);

    EXPECT_EQ(times.find(db, at(100)), 1);  // stored before the pass
    EXPECT_EQ(times.find(db, at(5000)), std::nullopt);
    // The pass stores blocks going back and forth in time; every earlier one is found again,
    // also after enough look-ups back in time have given the pass its own index.
    long long id = 2;
    for (int i = 0; i < 400; ++i) {
      const int second = i % 2 == 0 ? 1000 + i : 900 - i;
      ASSERT_EQ(times.find(db, at(second)), std::nullopt) << i;
      insert(id, second);
      times.stored(at(second), id);
      ASSERT_EQ(times.find(db, at(second)), id) << i;
      ASSERT_EQ(times.find(db, at(1000)), 2) << i;  // the pass's first block
      ++id;
    }
    EXPECT_EQ(times.find(db, at(100)), 1);
  }
}

}  // namespace
}  // namespace veldar::import
