// The database browser's "Invert" on a line's root node: every reading of a 20,000-reading line
// (200 stations x 4 channels x 25 repeats, 31-window blobs, in a survey of three such lines)
// inverted through the browser's edit (the line's reading IDs from the browse query, then the
// edit's transaction), against the equivalent single UPDATE run by the sqlite3 shell with the
// survey functions loaded, on the same file. Runs interleaved; each run turns the line over, so
// every run starts from the same values up to sign. Prints medians of wall and CPU time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "bench/support/quiet_interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "review/database_edits.hpp"
#include "review/reading_browse.hpp"

namespace {

using bench_timing::cpu_children;
using bench_timing::durability_pragmas;
using bench_timing::print_durability;
using bench_timing::cpu_self;
using bench_timing::median;
using bench_timing::since;

// Three lines of 200 × 4 × 25 = 20,000 readings each, 60,000 in all; only L2 is inverted, so the
// other two lines make the table larger than the edited set.
constexpr int kLines = 3;
constexpr int kStations = 200;
constexpr int kChannels = 4;
constexpr int kRepeats = 25;
constexpr int kWindows = 31;
// There are nine runs, each with one invert by ours and one by the shell, so each median is taken
// over nine samples per side.
constexpr int kRuns = 9;

// Builds the survey inside one transaction, so the 60,000 inserts commit once. IDs count up across
// lines, which puts L2 at IDs 20,001 to 40,000.
void generate(const std::string& path) {
  veldar::bench::Quiet ui;
  if (!veldar::db::create_database(path, ui).ok) std::exit(1);
  veldar::db::Database db = veldar::db::Database::open(path);
  veldar::db::Transaction tx(db);
  db.execute("INSERT INTO [Survey Data Files] (ID, SurveyFile) VALUES (1, '/data/survey.raw')");
  std::vector<float> values(kWindows), flags(kWindows, 0.0f);
  long long id = 0;
  for (int l = 1; l <= kLines; ++l) {
    const std::string line = "L" + std::to_string(l);
    db.execute("INSERT INTO [Header Block Table] (ID, FileID, SurveyLine) VALUES (?, 1, ?)",
               {static_cast<long long>(l), line});
    for (int s = 0; s < kStations; ++s) {
      for (int c = 1; c <= kChannels; ++c) {
        for (int r = 0; r < kRepeats; ++r) {
          ++id;
          for (int w = 0; w < kWindows; ++w) {
            // Each window follows 1e-3 · exp(-0.2 w) · (1 + 0.001 r): window 0 of repeat 0 is 1e-3
            // and window 5 is about 3.68e-4. The last window of every reading whose ID is a
            // multiple of 7 holds -1e32f instead.
            values[static_cast<std::size_t>(w)] =
                w == kWindows - 1 && id % 7 == 0 ? -1e32f
                                                 : static_cast<float>(1e-3 * std::exp(-0.2 * w) *
                                                                      (1.0 + 0.001 * r));
          }
          // ReadingID and BlockNumber repeat the row ID, and the station's 25 m spacing goes into
          // Station, RxID and TxID alike. The channel name goes to ReadingDataType, and
          // DataMultiplier starts at 1.
          db.execute(
              "INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, BlockNumber, "
              "RawChannel, ReadingDateTime, SurveyLine, Station, RxID, TxID, TransmitterCurrent, "
              "ReadingDataType, DataMultiplier, DataBinary, FieldMask, Mask_A, Mask_B, Mask_U, "
              "Mask_UA, Mask_UB) VALUES (?, ?, ?, ?, 1, '2004-07-15 09:00:00', ?, ?, ?, ?, 10, ?, "
              "1, ?, 'RAW ', 'RAW ', 'RAW ', '    ', '    ', '    ')",
              {id, static_cast<long long>(l), id, id, line, 25.0 * s, 25.0 * s, 25.0 * s,
               "Ch" + std::to_string(c), veldar::db::encode_data_binary(values, flags)});
        }
      }
    }
  }
  tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const fs::path dir = fs::temp_directory_path() / "veldar-bench";
  fs::create_directories(dir);
  const std::string path = (dir / "database-edits.mdb").string();
  // Removing any file left by an earlier run lets create_database start from an empty file.
  fs::remove(path);
  auto t0 = std::chrono::steady_clock::now();
  generate(path);
  std::printf("survey: %d lines of %d readings (%d windows) generated in %.1f s\n", kLines,
              kStations * kChannels * kRepeats, kWindows, since(t0));

  const std::string script = path + ".sql";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    // The program's journal_mode and synchronous, which SQLite's defaults would not give the shell.
    std::fputs(durability_pragmas("DEFAULT").c_str(), f);
    // The shell's side of the edit is one UPDATE over L2 that negates every blob through the
    // loaded extension's function and flips DataMultiplier, with COALESCE turning a NULL
    // multiplier into -1.
    std::fprintf(f,
                 "UPDATE \"Readings Data Table\" SET DataBinary = "
                 "veldar_scale_windows(DataBinary, -1, 1), DataMultiplier = "
                 "COALESCE(DataMultiplier * -1, -1) WHERE SurveyLine = 'L2';\n");
    std::fclose(f);
  }
  // std::system runs this through the command shell for its redirections, so cpu_children below
  // also counts that command shell's CPU.
  const std::string shell =
      "sqlite3 -bail -cmd \".load " + extension + "\" " + path + " < " + script + " > /dev/null";

  std::vector<double> ours_wall, ours_cpu, shell_wall, shell_cpu;
  long long inverted = 0;
  for (int run = 0; run < kRuns; ++run) {
    {
      t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_self();
      // Opening and closing the database lie inside the timed span, as do the ID query and the
      // edit.
      veldar::db::Database db = veldar::db::Database::open(path);
      veldar::bench::Quiet ui;
      veldar::review::BrowserChanges changes;
      veldar::review::EditContext ctx{db, ui, changes, nullptr};
      // The IDs come from the browse path of the line node, which is the lookup the browser makes
      // before its edit.
      const std::vector<long long> ids =
          veldar::review::reading_ids_below(db, {veldar::review::Grouping::Line, {"L2"}});
      inverted = veldar::review::scale_readings(ctx, ids, -1.0).readings;
      db.close();
      ours_wall.push_back(since(t0));
      ours_cpu.push_back(cpu_self() - c0);
    }
    {
      t0 = std::chrono::steady_clock::now();
      // cpu_children counts the CPU of waited-for children, so the difference across std::system
      // is the shell's use.
      const double c0 = cpu_children();
      // Any non-zero status ends the bench with status 1, including the one sqlite3 returns when
      // -bail stops it at a failed statement.
      if (std::system(shell.c_str()) != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed\n");
        return 1;
      }
      shell_wall.push_back(since(t0));
      shell_cpu.push_back(cpu_children() - c0);
    }
  }
  fs::remove(script);
  veldar::db::Database db = veldar::db::Database::open(path);
  // After all runs, this counts the L2 readings whose DataMultiplier is 1, after 18 invert passes
  // in total (nine by each side).
  const long long turned =
      db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE SurveyLine = 'L2' AND "
                "DataMultiplier = 1")
          .as_int();
  db.close();
  fs::remove(path);
  std::printf("readings inverted per run: %lld (after %d runs each, %lld of the line back at "
              "multiplier 1)\n",
              inverted, kRuns, turned);
  std::printf("browser invert (open, IDs, edit):  median %.3f s wall, %.3f s CPU\n",
              median(ours_wall), median(ours_cpu));
  print_durability("both sides", "DEFAULT");
  std::printf("sqlite3 shell, one UPDATE:          median %.3f s wall, %.3f s CPU\n",
              median(shell_wall), median(shell_cpu));
  // These are ratios of the medians, not medians of per-run ratios.
  std::printf("ratio ours / shell: %.2f wall, %.2f CPU (target at most 2)\n",
              median(ours_wall) / median(shell_wall), median(ours_cpu) / median(shell_cpu));
  return 0;
}
