// The channel merge of two channels over 10,000 stations with 3 repeats each (60,000 readings,
// 20 early and 30 late windows), against the sqlite3 shell reading the same readings (joined to
// their station rows) and writing the same number of merged rows, in the same run. The two are
// interleaved round by round so that a busy moment of the shared machine hits both alike; the
// medians of wall and CPU time (the shell's own, as its child process used it) are printed with
// their ratios. Target: the merge within 3 times the shell.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "bench/support/quiet_interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "processing/merge_channels.hpp"
#include "survey/time_windows.hpp"

namespace {

// Ten lines of 1,000 stations give 10,000 station rows; with two channels of three repeats each,
// that is 60,000 readings.
constexpr int kLines = 10;
constexpr int kStationsPerLine = 1000;
constexpr int kRepeats = 3;
constexpr int kEarlyWindows = 20;
constexpr int kLateWindows = 30;
// Seven rounds, each running one merge and then one shell run.
constexpr int kRounds = 7;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "merge_bench: %s\n", what.c_str());
  std::exit(1);
}

using bench_timing::cpu_children;
using bench_timing::cpu_self;
using bench_timing::median;
using bench_timing::since;

// Adds an antenna row and stores the channel's time windows, three centres per doubling: first ×
// 2^(i/3) × (1, 1.25 or 1.5), each window a quarter of its centre wide. With first = 0.01 the
// centres begin 0.01, 0.0125, 0.015, 0.02; Early ends at 0.8 (i = 19) and Late, from 0.05, ends at
// 38.4 (i = 29).
void add_channel(veldar::db::Database& db, const std::string& name, float area, int windows,
                 float first) {
  db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntDevice, "
             "SurveyAntComponent, SurveyAntUnits, SurveyAntArea) VALUES (?, ?, 'Coil', 'Z', "
             "'V/A', ?)",
             {db.next_id("Antenna Data Table"), name, area});
  veldar::survey::TimeWindows w;
  for (int i = 0; i < windows; ++i) {
    const float centre = first * static_cast<float>(1 << (i / 3)) * (1.0f + 0.25f * (i % 3));
    w.push_back({centre, centre / 4.0f});
  }
  veldar::bench::Quiet quiet;
  bool write = true;
  bool pending = false;
  // A false return from store_windows ends the bench before any reading is written.
  if (!veldar::survey::store_windows(db, name, write, w, pending, quiet)) fail("windows");
}

// Builds the survey at a fixed temporary path, replacing any earlier file, and writes everything
// in one transaction committed at the end.
std::string make_survey() {
  const std::string path =
      (std::filesystem::temp_directory_path() / "veldar-merge-bench.mdb").string();
  std::filesystem::remove(path);
  veldar::bench::Quiet quiet;
  if (!veldar::db::create_database(path, quiet).ok) fail("create_database");
  veldar::db::Database db = veldar::db::Database::open(path);
  veldar::db::Transaction tx(db);
  add_channel(db, "Early", 100.0f, kEarlyWindows, 0.01f);
  add_channel(db, "Late", 400.0f, kLateWindows, 0.05f);
  long long reading = 1;
  long long station_id = 1;
  std::vector<float> values;
  for (int l = 0; l < kLines; ++l) {
    // Line names run L1000, L1100 … L1900, and stations run from 100 in steps of 12.5 to 12,587.5.
    // Each station row's ID counts up from 1.
    const std::string line = "L" + std::to_string(1000 + 100 * l);
    for (int s = 0; s < kStationsPerLine; ++s) {
      const float station = 100.0f + 12.5f * static_cast<float>(s);
      // NumberRepeats is 6: the three repeats of each of the two channels at that station.
      db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
                 "VALUES (?, ?, ?, ?)",
                 {station_id++, line, station, 2 * kRepeats});
      for (const auto& [channel, windows] :
           {std::pair<const char*, int>{"Early", kEarlyWindows}, {"Late", kLateWindows}}) {
        for (int r = 0; r < kRepeats; ++r) {
          values.assign(static_cast<std::size_t>(windows), 0.0f);
          for (int w = 0; w < windows; ++w) {
            // Values fall as 1e-3 / (w + 1)² and rise 1 % per repeat: window 1 of repeat 2 is 1e-3
            // / 4 × 1.02 = 2.55e-4.
            values[static_cast<std::size_t>(w)] =
                1e-3f / static_cast<float>((w + 1) * (w + 1)) * (1.0f + 0.01f * static_cast<float>(r));
          }
          const std::vector<float> flags(values.size(), 0.0f);
          // Readings get IDs 1 to 60,000 in line, station, channel, repeat order. Station, RxID
          // and TxID all hold the station value, and ReadingDataType holds the channel name, which
          // is what the shell's selects filter on.
          db.execute(
              "INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, BlockNumber, "
              "RawChannel, ReadingDateTime, SurveyLine, Station, RxID, TxID, "
              "TransmitterCurrent, ReadingDataType, Gain, DataBinary, FieldMask, Mask_A, "
              "Mask_B, Mask_U, Mask_UA, Mask_UB) VALUES (?, 1, ?, 1, 1, '2004-09-01 10:20:30', "
              "?, ?, ?, ?, 10, ?, '012', ?, 'RAW', 'RAW', 'RAW', '    ', '    ', '    ')",
              {reading, reading, line, station, station, station, std::string(channel),
               veldar::db::encode_data_binary(values, flags)});
          ++reading;
        }
      }
    }
  }
  tx.commit();
  return path;
}

// The shell's work: the readings of both channels at their station rows, and one row per
// station written with a blob of the merged channel's size.
std::string shell_script() {
  // Both selects join each reading to its station row on line and station, one select per channel
  // in station and reading order, inside one BEGIN IMMEDIATE transaction. The INSERT then writes
  // one row per station with IDs from 1,000,001, clear of the readings' 1 to 60,000, each with a
  // zeroblob of 8 × 30 = 240 bytes.
  std::string select =
      "SELECT s.ID, r.ID, r.TxID, r.RxID, r.TransmitterCurrent, r.Gain, r.Mask_B, r.DataBinary "
      "FROM [Station Data Table] AS s INNER JOIN [Readings Data Table] AS r ON r.SurveyLine = "
      "s.SurveyLine AND r.Station = s.Station WHERE r.ReadingDataType = ";
  // The program's journal_mode and synchronous, which SQLite's defaults would not give the shell.
  return bench_timing::durability_pragmas("DEFAULT") + "BEGIN IMMEDIATE;\n" + select +
         "'Early' ORDER BY s.ID, r.ID;\n" + select +
         "'Late' ORDER BY s.ID, r.ID;\n"
         "INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
         "FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB, ReadingDateTime, SurveyLine, "
         "Station, TxID, RxID, TransmitterCurrent, NumberCycles, ReadingVoltage, "
         "ReadingFrequency, SelfPotential, ContactResistance, ReadingDataType, Gain, Attenuator, "
         "Filter, SoftwareVersion, DataMultiplier, DataBinary) SELECT 1000000 + s.ID, 0, 0, 0, "
         "0, 'RAW', 'RAW', 'RAW', '    ', '    ', '    ', '2026-01-01 00:00:00', s.SurveyLine, "
         "s.Station, s.Station, s.Station, 10, 0, 0, 0, 0, 0, 'MergedShell', '000', ' ', ' ', ' ', "
         "1, zeroblob(" + std::to_string(8 * kLateWindows) + ") FROM [Station Data Table] AS s;\n"
         "COMMIT;\n";
}

}  // namespace

int main() {
  std::printf("building the survey: %d stations, %d repeats of 2 channels (%d and %d windows)\n",
              kLines * kStationsPerLine, kRepeats, kEarlyWindows, kLateWindows);
  const std::string path = make_survey();
  const std::string script = path + ".sql";
  {
    std::ofstream out(script);
    out << shell_script();
  }
  // Run by std::system, so the redirections need the command shell, and cpu_children includes that
  // shell's CPU.
  const std::string shell = "sqlite3 -bail -cmd \".load " + std::string(VELDAR_SQLITE_EXTENSION) +
                            "\" " + path + " < " + script + " > /dev/null";

  std::vector<double> ours_wall, ours_cpu, shell_wall, shell_cpu;
  long long ours_rows = 0;
  long long shell_rows = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      veldar::db::Database db = veldar::db::Database::open(path);
      // Deleting the previous round's merged rows before timing starts gives each merge the same
      // table; the first round deletes nothing.
      db.execute("DELETE FROM [Readings Data Table] WHERE ReadingDataType = 'Merged_EL'");
      veldar::bench::Quiet quiet;
      veldar::processing::MergeDefinition d;
      d.name = "Merged_EL";
      d.technique = veldar::processing::kMergeAtThreshold;
      d.info = {"Early", "Late", "Median", "1", "1", "0.0007", "", ""};
      // Timing starts after the open, the DELETE and the definition, so only run_channel_merge is
      // measured.
      const double c0 = cpu_self();
      const auto t0 = std::chrono::steady_clock::now();
      const auto r = veldar::processing::run_channel_merge(
          db, d, veldar::processing::MergeMode::Silent, "Early", "Late", "Station", quiet);
      ours_wall.push_back(since(t0));
      ours_cpu.push_back(cpu_self() - c0);
      // A failed merge ends the bench with the merge's own problem text. ours_rows keeps the last
      // round's count.
      if (!r.completed) fail("merge: " + r.problem);
      ours_rows = r.written;
    }
    {
      // The difference in cpu_children is the CPU of the command shell and sqlite3, both waited
      // for by std::system.
      const double c0 = cpu_children();
      const auto t0 = std::chrono::steady_clock::now();
      if (std::system(shell.c_str()) != 0) fail("the sqlite3 shell failed");
      shell_wall.push_back(since(t0));
      shell_cpu.push_back(cpu_children() - c0);
      // A separate connection counts the shell's rows and removes them outside the timed span, so
      // every round's INSERT meets the same table.
      veldar::db::Database db = veldar::db::Database::open(path);
      shell_rows = db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = "
                             "'MergedShell'")
                       .as_int();
      db.execute("DELETE FROM [Readings Data Table] WHERE ReadingDataType = 'MergedShell'");
    }
  }
  std::printf("merge (silent, median, threshold): %lld merged rows, wall %.3f s, CPU %.3f s\n",
              ours_rows, median(ours_wall), median(ours_cpu));
  bench_timing::print_durability("both sides", "DEFAULT");
  std::printf("sqlite3 shell, same reads, %lld rows written: wall %.3f s, CPU %.3f s\n",
              shell_rows, median(shell_wall), median(shell_cpu));
  std::printf("ratio merge / shell (medians of %d interleaved rounds): wall %.2f, CPU %.2f "
              "(target at most 3)\n",
              kRounds, median(ours_wall) / median(shell_wall), median(ours_cpu) / median(shell_cpu));
  // The script and the survey are removed only on a full run; fail exits before this point and
  // leaves both behind.
  std::filesystem::remove(script);
  std::filesystem::remove(path);
  return 0;
}
