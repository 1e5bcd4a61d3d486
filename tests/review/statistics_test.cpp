/*
 * Builds a small survey database by hand and checks compute_statistics. It covers the header
 * summary (array type, receiver EPROM, line, station and cycle ranges) and a grid of minimum,
 * maximum, mean, median, relative standard error and population standard deviation. Readings are
 * filtered by field mask, use flag, blank value and excluded line. Merged channels carry errors in
 * place of flags.
 */
#include "review/statistics.hpp"

#include <gtest/gtest.h>

#include "database/data_binary.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::review {
namespace {

class StatisticsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    veldar::testing::ScriptedInteraction quiet;
    ASSERT_TRUE(db::create_database(dir.file("s.mdb"), quiet).ok);
    db = db::Database::open(dir.file("s.mdb"));
    for (const char* ch : {"Ch1", "Ch1 MERGED"}) {
      for (const char* suffix : {"_WindowDelay", "_WindowWidth"}) {
        db.execute(std::string("ALTER TABLE [Receiver Delay Times] ADD COLUMN [") + ch + suffix +
                   "] SINGLE");
      }
    }
    // After the first column, each row's values follow the four added columns in the order they
    // were added.
    db.execute("INSERT INTO [Receiver Delay Times] VALUES (1, 0.1, 0.05, 0.1, 0.05), "
               "(2, 0.2, 0.1, 0.2, 0.1), (3, -1e32, -1000, -1e32, -1000)");
    db.execute("INSERT INTO [Receiver Data Table] (ID, SurveyRxArray) VALUES (1, 'Inloop')");
    db.execute("INSERT INTO [Header Block Table] (ID, MachineEPROM, SurveyLine) VALUES "
               "(1, 'V5.1', 'L1'), (2, 'V5.2', 'L2')");
  }
  void reading(int id, const char* line, double station, const char* ch, const char* field,
               double current, double voltage, int cycles, std::vector<float> values,
               std::vector<float> flags) {
    std::string padded = line;
    // The line is padded to 32 characters like imported rows, yet the header still reports
    // min_line as "L1".
    padded.resize(32, ' ');
    db.execute("INSERT INTO [Readings Data Table] (ID, SurveyLine, Station, ReadingDataType, "
               "FieldMask, TransmitterCurrent, ReadingVoltage, NumberCycles, DataBinary) VALUES "
               "(?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {id, padded, station, ch, field, current, voltage, cycles,
                db::encode_data_binary(values, flags)});
  }
  Statistics compute(const std::string& channel, std::vector<std::string> excluded = {}) {
    StatisticsRequest r;
    r.channel = channel;
    r.included_lines = {"L1", "L2"};
    // The included lines are L1 and L2 minus any excluded ones; the exclusions are also passed on
    // as a list.
    std::erase_if(r.included_lines, [&](const std::string& l) {
      return std::find(excluded.begin(), excluded.end(), l) != excluded.end();
    });
    r.excluded_lines = excluded;
    r.log = [this](const std::string& s) { log.push_back(s); };
    return compute_statistics(db, r);
  }
  veldar::testing::TempDir dir;
  db::Database db;
  std::vector<std::string> log;
};

TEST_F(StatisticsPage, GridOfCurrentVoltageAndWindows) {
  reading(1, "L1", 100, "Ch1", "RAW", 10, 12, 512, {1e-6f, 4e-6f}, {0, 0});
  // The -1e32 in window 2 counts as no value, and zero cycles do not enter the cycle range.
  reading(2, "L1", 125, "Ch1", "RAW", 20, 12, 0, {3e-6f, -1e32f}, {0, 0});
  reading(3, "L2", 150, "Ch1", "RAW", 30, 11, 256, {5e-6f, 8e-6f}, {0, 1});  // window 2 off
  reading(4, "L2", 175, "Ch1", "SKPF", 99, 99, 2, {99, 99}, {0, 0});          // skipped in the field
  const Statistics s = compute("Ch1");
  EXPECT_EQ(s.header.array_type, "Inloop");
  EXPECT_EQ(s.header.rx_eprom, "Various");
  EXPECT_EQ(s.header.min_line, "L1");
  EXPECT_EQ(s.header.max_line, "L2");
  EXPECT_EQ(s.header.min_station, "100");
  // The field-skipped reading still sets the maximum station, 175.
  EXPECT_EQ(s.header.max_station, "175");
  EXPECT_EQ(s.header.min_cycles, "256");  // zero cycles and field skips do not count
  EXPECT_EQ(s.header.max_cycles, "512");
  EXPECT_EQ(s.grid.rows, (std::vector<std::string>{" Tx Current (A)", " GDP Voltage (V)", " CH01",
                                                   " CH02"}));
  using Row = std::array<std::string, 6>;
  // Minimum, Maximum, Mean, Median, Std Err (relative, %), Std Dev (population).
  EXPECT_EQ(s.grid.cells[0], (Row{"10.00", "30.00", "20.00", "20.00", "40.82", "8.16"}));
  // Window values of 1e-6 show as 1.00. The values 1, 3 and 5 give a deviation of 1.63, and 1.63 /
  // 3 × 100 = 54.43.
  EXPECT_EQ(s.grid.cells[2], (Row{"1.00", "5.00", "3.00", "3.00", "54.43", "1.63"}));
  // Only 4e-6 remains in window 2: the -1e32 and the flagged 8e-6 are dropped.
  EXPECT_EQ(s.grid.cells[3], (Row{"4.00", "4.00", "4.00", "4.00", "0.00", "0.00"}));
  EXPECT_EQ(log.front(), "start stats");
  EXPECT_EQ(log.back().rfind("program stats ", 0), 0u);
}

TEST_F(StatisticsPage, RxEpromIgnoresBlankEproms) {
  struct Case {
    std::vector<const char*> eproms;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {{" ", " "}, "N/A"}, {{" ", "V5.1"}, "V5.1"}, {{"v5.1", "V5.1 "}, "v5.1"}, {{}, "N/A"}};
  for (const Case& c : cases) {
    db.execute("DELETE FROM [Header Block Table]");
    for (std::size_t i = 0; i < c.eproms.size(); ++i) {
      db.execute("INSERT INTO [Header Block Table] (ID, MachineEPROM, SurveyLine) VALUES (?, ?, ?)",
                 {static_cast<long long>(i + 1), std::string(c.eproms[i]), std::string("L1")});
    }
    EXPECT_EQ(compute("Ch1").header.rx_eprom, c.shown) << c.eproms.size();
  }
}

TEST_F(StatisticsPage, NothingUsableShowsNA) {
  reading(1, "L1", 100, "Ch1", "SKPF", 10, 12, 512, {1e-6f, 4e-6f}, {0, 0});
  const Statistics s = compute("Ch1");
  for (const auto& row : s.grid.cells) {
    EXPECT_EQ(row, (std::array<std::string, 6>{"N/A", "N/A", "N/A", "N/A", "N/A", "N/A"}));
  }
}

TEST_F(StatisticsPage, MergedChannelsIgnoreTheirErrorWords) {
  reading(1, "L1", 100, "Ch1 MERGED", "RAW", 10, 12, 512, {1e-6f, 2e-6f}, {0.5f, 0.25f});
  reading(2, "L1", 125, "Ch1 MERGED", "RAW", 10, 12, 512, {3e-6f, 4e-6f}, {0.5f, 0.25f});
  const Statistics s = compute("Ch1 MERGED");
  // The 0.5 and 0.25 words remove nothing. Window 1 averages 1 and 3 to 2.00, and window 2
  // averages 2 and 4 to 3.00.
  EXPECT_EQ(s.grid.cells[2][2], "2.00");
  EXPECT_EQ(s.grid.cells[3][2], "3.00");
}

TEST_F(StatisticsPage, ExcludedLinesFilterEverything) {
  reading(1, "L1", 100, "Ch1", "RAW", 10, 12, 512, {1e-6f, 4e-6f}, {0, 0});
  reading(2, "L2", 900, "Ch1", "RAW", 30, 12, 64, {3e-6f, 5e-6f}, {0, 0});
  const Statistics s = compute("Ch1", {"L2"});
  EXPECT_EQ(s.readings, 1);
  EXPECT_EQ(s.header.max_station, "100");
  EXPECT_EQ(s.header.min_cycles, "512");
  // L2's header row (V5.2) is excluded too, so the EPROM is not "Various".
  EXPECT_EQ(s.header.rx_eprom, "V5.1");
  EXPECT_EQ(s.grid.cells[0][2], "10.00");
}

}  // namespace
}  // namespace veldar::review
