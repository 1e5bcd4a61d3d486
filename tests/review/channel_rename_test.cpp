// Renaming a stored data channel: every table that names it follows, or nothing changes.
#include <gtest/gtest.h>

#include "review/channel_rename.hpp"
#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::ReviewDatabase;

class ChannelRename : public ::testing::Test {
 protected:
  // Sets up every place a channel name is stored: the antenna table, two window columns of Z_16Hz
  // in the delay table, the merge table's source columns, one reading's channel and another
  // reading's InterpolatedFrom.
  void SetUp() override {
    d.db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (1, 'Z_16Hz')");
    d.db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName) VALUES (2, 'X_16Hz')");
    d.db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_16Hz_WindowDelay] SINGLE");
    d.db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [Z_16Hz_WindowWidth] SINGLE");
    d.db.execute("INSERT INTO [Receiver Delay Times] (ID, [Z_16Hz_WindowDelay]) VALUES (1, 0.5)");
    d.db.execute("INSERT INTO [Merge Technique Table] (ID, MergeName, MergeInfo1, MergeInfo2) "
                 "VALUES (1, 'ZMERGED', 'Z_16Hz', 'X_16Hz')");
    d.add_reading({1, "L1", 100, "Z_16Hz", {1, 2}, {1, 1}});
    d.add_reading({2, "L1", 100, "X_16Hz", {1, 2}, {1, 1}});
    d.db.execute("UPDATE [Readings Data Table] SET InterpolatedFrom = 'Z_16Hz' WHERE ID = 2");
  }
  // Runs a counting query and returns its single value.
  long long count(const std::string& sql) { return d.db.scalar(sql).as_int(); }

  ReviewDatabase d;
  veldar::testing::ScriptedInteraction ui;
};

TEST_F(ChannelRename, EveryTableFollowsTheNewName) {
  // The names come back in antenna-table order.
  const std::vector<std::string> names = database_channel_names(d.db);
  ASSERT_EQ(names, (std::vector<std::string>{"Z_16Hz", "X_16Hz"}));
  // The new name is trimmed before it is written, so "  Z-early " is stored as "Z-early".
  ASSERT_TRUE(rename_data_channel(d.db, "Z_16Hz", "  Z-early ", names, ui));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Rename operation complete"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Antenna Data Table] WHERE SurveyAntName = 'Z-early'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Z-early'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE InterpolatedFrom = 'Z-early'"),
            1);
  // Only the MergeInfo column that held the old name changes.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Merge Technique Table] WHERE MergeInfo1 = 'Z-early' "
                  "AND MergeInfo2 = 'X_16Hz'"),
            1);
  EXPECT_TRUE(d.db.has_field("Receiver Delay Times", "Z-early_WindowDelay"));
  EXPECT_TRUE(d.db.has_field("Receiver Delay Times", "Z-early_WindowWidth"));
  EXPECT_FALSE(d.db.has_field("Receiver Delay Times", "Z_16Hz_WindowDelay"));
  // The renamed column keeps its stored value of 0.5.
  EXPECT_EQ(d.db.scalar("SELECT [Z-early_WindowDelay] FROM [Receiver Delay Times]").as_double(),
            0.5);
}

TEST_F(ChannelRename, RefusalsChangeNothing) {
  // The refusal cases are a merged source, a name over 32 characters, a name containing the merged
  // keyword in any case, and a name equal to another channel's apart from case.
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"ZMERGED", "Z2", "You cannot change the name of a merged channel"},
      {"Z_16Hz", "A123456789012345678901234567890123", "The channel name must be no more than 32 characters long"},
      {"Z_16Hz", "Zmerged", "You cannot use a channel name with the merged keyword"},
      {"Z_16Hz", "x_16hz", "The new channel name is not unique"},
  };
  const std::vector<std::string> names = database_channel_names(d.db);
  for (const auto& c : cases) {
    // Each case gets a fresh interaction, so each refusal must show exactly its one message.
    veldar::testing::ScriptedInteraction local;
    EXPECT_FALSE(rename_data_channel(d.db, c.from, c.to, names, local)) << c.to;
    EXPECT_EQ(local.messages(), std::vector<std::string>{c.message}) << c.to;
  }
  veldar::testing::ScriptedInteraction local;
  // A bracket cannot appear in a window column name; the refusal shows one message.
  EXPECT_FALSE(rename_data_channel(d.db, "Z_16Hz", "Z]x", names, local));
  EXPECT_EQ(local.messages().size(), 1u);
  // After every refusal, the readings and window columns still carry the old name.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Z_16Hz'"), 1);
  EXPECT_TRUE(d.db.has_field("Receiver Delay Times", "Z_16Hz_WindowDelay"));
}

TEST_F(ChannelRename, ChangingOnlyTheCaseIsARename) {
  const std::vector<std::string> names = database_channel_names(d.db);
  // The uniqueness check does not compare the channel with itself, so a change of case alone goes
  // through.
  ASSERT_TRUE(rename_data_channel(d.db, "Z_16Hz", "z_16hz", names, ui));
  EXPECT_EQ(d.db.scalar("SELECT SurveyAntName FROM [Antenna Data Table] WHERE ID = 1").as_text(),
            "z_16hz");
}

}  // namespace
}  // namespace veldar::review
