// The reading edits of the repeats panel: mask decisions against applying thresholds, window
// flags, current corrections, inversions and the walk over the overview grid.
#include "review/reading_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/data_binary.hpp"
#include "database/recordset.hpp"
#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::FixtureReading;
using testing::ReviewDatabase;
using veldar::testing::ScriptedInteraction;

class ReadingEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.add_station(1, "L1", 100);
    f.add_station(2, "L1", 200);
    f.add_station(3, "L2", 100);
    const std::vector<float> used(2, 0.0f);
    f.add_reading({1, "L1", 100, "Ch1", {10, 1}, used});
    f.add_reading({2, "L1", 100, "Ch1", {12, 1.2f}, used, "RAW", 1.0});  // below 2 A
    f.add_reading({3, "L1", 100, "Ch1", {14, 1.4f}, used});
    f.add_reading({4, "L1", 100, "Ch1", {16, kBlank}, used});
    f.add_reading({5, "L1", 100, "Ch2", {1, 1}, used});  // another channel counts for repeats
    f.add_reading({6, "L1", 200, "Ch1", {5, 5}, used});
    f.add_reading({7, "L2", 100, "Ch1", {7, 7}, used});
    f.db.execute("UPDATE [Readings Data Table] SET FieldMask = 'SKPF' WHERE ID = 3");
    set.values = {2.0f, 28.0f, 8.0f, 3.0f};
    ASSERT_TRUE(survey::apply_thresholds(f.db, set, "Station", ui));
    reload();
  }

  void reload() {
    cache = ChannelCache::load(f.db, "Ch1", "Station", 2);
    repeats = StationRepeats::load(f.db, cache, 0, 0);
  }

  std::vector<std::string> b_states() const {
    return {repeats.b_states().begin(), repeats.b_states().end()};
  }

  std::vector<std::string> stored(const char* column) {
    std::vector<std::string> out;
    auto rs = f.db.open_recordset(std::string("SELECT ") + column +
                                      " AS M FROM [Readings Data Table] ORDER BY ID",
                                  db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) out.push_back(rs.field("M").as_text());
    return out;
  }

  ReviewDatabase f;
  ScriptedInteraction ui;
  survey::ThresholdSet set;
  ChannelCache cache;
  StationRepeats repeats;
};

TEST_F(ReadingEditsTest, TogglesAreEvaluatedAsApplyingThresholdsEvaluatesThem) {
  ASSERT_EQ(repeats.size(), 4);
  EXPECT_EQ(b_states(), (std::vector<std::string>{"PASS", "SKPA", "SKPF", "PASS"}));

  // Rejecting repeat 1 leaves two usable readings at the station (repeat 4 and Ch2's): fewer than
  // three, so repeat 4 falls to level B; the threshold and the field skip stay.
  ASSERT_TRUE(repeats.toggle_repeat(0, f.db, cache, set));
  EXPECT_TRUE(repeats.changed());
  EXPECT_EQ(b_states(), (std::vector<std::string>{"SKIP", "SKPA", "SKPF", "SKPB"}));
  EXPECT_EQ(repeats.user_a(0), "SKP");

  // Using repeat 2 despite its current brings the count back to three.
  ASSERT_TRUE(repeats.toggle_repeat(1, f.db, cache, set));
  EXPECT_EQ(b_states(), (std::vector<std::string>{"SKIP", "USEA", "SKPF", "PASS"}));
  EXPECT_FALSE(repeats.toggle_repeat(2, f.db, cache, set));  // a field skip has no toggle

  repeats.write_masks(f.db, cache, "Station", nullptr);
  EXPECT_FALSE(repeats.changed());
  const auto mask_b = stored("Mask_B");
  const auto mask_ua = stored("Mask_UA");
  EXPECT_EQ(mask_b[0], "SKP ");
  EXPECT_EQ(mask_b[1], "RAWA");
  EXPECT_EQ(mask_ua[0], "SKP ");
  EXPECT_EQ(mask_ua[1], "RAWA");
  EXPECT_EQ(f.db.scalar("SELECT NumberRepeats FROM [Station Data Table] WHERE ID = 1").as_int(), 3);
  EXPECT_EQ(cache.reading(0).mask_b, "SKP ");

  // Applying the thresholds again changes nothing the panel wrote.
  const auto a_before = stored("Mask_A");
  ASSERT_TRUE(survey::apply_thresholds(f.db, set, "Station", ui));
  EXPECT_EQ(stored("Mask_A"), a_before);
  EXPECT_EQ(stored("Mask_B"), mask_b);
}

TEST_F(ReadingEditsTest, LevelBOverrideShowsUseAndGoesBack) {
  // Rejecting repeat 1 and keeping it so: repeat 4 is then SKPB; using it anyway is USEB.
  ASSERT_TRUE(repeats.toggle_repeat(0, f.db, cache, set));
  ASSERT_TRUE(repeats.toggle_repeat(3, f.db, cache, set));
  EXPECT_EQ(repeats.b_state(3), "USEB");
  EXPECT_EQ(repeats.user_b(3), "RAWB");
  repeats.write_masks(f.db, cache, "Station", nullptr);
  reload();
  EXPECT_EQ(repeats.b_state(3), "USEB");  // stored RAWB shows as USEB
  ASSERT_TRUE(repeats.toggle_repeat(3, f.db, cache, set));
  EXPECT_EQ(repeats.b_state(3), "SKPB");
  EXPECT_EQ(repeats.user_b(3), "");
  repeats.write_masks(f.db, cache, "Station", nullptr);
  EXPECT_EQ(stored("Mask_B")[3], "SKPB");
  EXPECT_EQ(stored("Mask_UB")[3], "    ");
}

TEST_F(ReadingEditsTest, UnwrittenDecisionsLeaveTheDatabaseAlone) {
  const auto before = stored("Mask_B");
  ASSERT_TRUE(repeats.toggle_repeat(0, f.db, cache, set));
  reload();  // "Cancel": the station is loaded again without writing
  EXPECT_EQ(stored("Mask_B"), before);
  EXPECT_EQ(repeats.b_state(0), "PASS");
}

TEST_F(ReadingEditsTest, WindowFlagsAreWrittenAtOnce) {
  ASSERT_TRUE(toggle_window(f.db, cache, 0, 2));
  EXPECT_EQ(cache.flags(0)[window_field(2)], 1.0f);
  auto blob = [&](long long id) {
    return db::decode_data_binary(
        f.db.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = ?", {id}).as_bytes(), 2);
  };
  EXPECT_EQ(blob(1).second, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(blob(1).values, (std::vector<float>{10.0f, 1.0f}));
  ASSERT_TRUE(toggle_window(f.db, cache, 0, 2));
  EXPECT_EQ(blob(1).second, (std::vector<float>{0.0f, 0.0f}));
  EXPECT_FALSE(toggle_window(f.db, cache, 0, 3));  // no such window
}

TEST_F(ReadingEditsTest, CurrentCorrectionScalesByOldOverNew) {
  // Stored values are per ampere: a reading logged at 10 A that really ran at 5 A doubles.
  ASSERT_TRUE(correct_current(f.db, cache, 0, 5.0, ui));
  EXPECT_EQ(cache.fields(0)[window_field(1)], 20.0f);
  EXPECT_EQ(cache.fields(0)[kFieldCurrent], 5.0f);
  EXPECT_EQ(f.db.scalar("SELECT TransmitterCurrent FROM [Readings Data Table] WHERE ID = 1").as_double(), 5.0);
  // A missing window stays missing.
  const std::size_t fourth = 3;
  ASSERT_TRUE(correct_current(f.db, cache, fourth, 20.0, ui));
  EXPECT_EQ(cache.fields(fourth)[window_field(1)], 8.0f);
  EXPECT_EQ(cache.fields(fourth)[window_field(2)], kBlank);
}

TEST_F(ReadingEditsTest, TypedCurrentIsChecked) {
  struct Case {
    std::optional<std::string> typed;
    std::optional<double> result;
    std::string message;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, ""},
      {"", std::nullopt, ""},
      {"ten", std::nullopt, "The transmitter current must be numeric"},
      {"-2", std::nullopt, "The transmitter current must be positive"},
      {"10.005", std::nullopt, ""},  // less than 0.01 A from the present 10 A
      {"7.5", 7.5, ""},
  };
  for (const auto& c : cases) {
    ScriptedInteraction asked;
    asked.answer_input(c.typed);
    EXPECT_EQ(ask_current(asked, cache, 0), c.result);
    EXPECT_EQ(asked.texts("input"), (std::vector<std::string>{"Enter new transmitter current for this reading"}));
    EXPECT_EQ(asked.messages(), c.message.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.message});
  }
}

TEST_F(ReadingEditsTest, InversionNegatesValuesAndTheMultiplier) {
  ASSERT_TRUE(invert_reading(f.db, cache, 3));
  EXPECT_EQ(cache.fields(3)[window_field(1)], -16.0f);
  EXPECT_EQ(cache.fields(3)[window_field(2)], kBlank);
  EXPECT_EQ(f.db.scalar("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 4").as_double(), -1.0);
  ASSERT_TRUE(invert_reading(f.db, cache, 3));
  EXPECT_EQ(f.db.scalar("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 4").as_double(), 1.0);
  EXPECT_EQ(cache.fields(3)[window_field(1)], 16.0f);
}

TEST_F(ReadingEditsTest, NextCellWalksTheGridAndWraps) {
  // Lines L1, L2; stations 100, 200. Filled: (L1,100), (L1,200), (L2,100).
  struct Case {
    GridCell from;
    int rows, cols;
    GridCell to;
  };
  const Case cases[] = {
      {{0, 0}, 0, 1, {0, 1}},
      {{0, 1}, 0, 1, {1, 0}},   // past the end of L1 to the first station of L2
      {{1, 0}, 0, 1, {0, 0}},   // L2 has nothing at 200: on to the first line
      {{0, 0}, 0, -1, {1, 0}},  // before the first station to the last filled cell before
      {{0, 1}, 1, 0, {0, 0}},   // down from (L1,200): (L2,200) is empty, wrap to the next column
      {{1, 0}, 0, 0, {1, 0}},
  };
  for (const auto& c : cases) {
    const auto to = next_cell(cache, c.from, c.rows, c.cols);
    ASSERT_TRUE(to);
    EXPECT_EQ(*to, c.to) << c.from.line << "," << c.from.station << " by " << c.rows << "," << c.cols;
  }
  const ChannelCache none = ChannelCache::load(f.db, "Nothing", "Station", 2);
  EXPECT_FALSE(next_cell(none, {0, 0}, 0, 1));  // every cell empty: no endless walk
}

}  // namespace
}  // namespace veldar::review
