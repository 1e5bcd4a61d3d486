/*
 * Builds and caches the synthetic readings database the benchmarks start from, and times scripts
 * run through the external sqlite3 shell. generate fills a new database through two prepared
 * statements inside one transaction, then adds the file, header and mask rows, rebuilds the
 * station table and fills the receiver delay times. master_database generates the master for a
 * line count only when its file is missing. warm_copy and fresh_copy give each run its own copy of
 * it, read through once. time_shell_script writes a script beside the database and times one shell
 * process on it.
 */
#pragma once
// A survey database of 1,000,000 readings for the benchmarks: 20 lines x 500 stations x 4
// channels, 25 readings each, 31-window blobs, with a sprinkling of low and high currents, short
// cycle counts and user overrides so that every threshold and override has work to do. Generated
// once into the temporary folder and copied for each run.
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/quiet_interaction.hpp"
#include "common/interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/lifecycle.hpp"
#include "database/schema.hpp"
#include "database/sqlite_functions.hpp"

namespace bench_fixture {

using veldar::bench::Quiet;

// 20 x 500 x 4 x 25 = 1,000,000 readings; each line holds 500 x 25 = 12,500 blocks of 4 readings.
constexpr int kLines = 20;
constexpr int kStations = 500;
constexpr int kChannels = 4;
constexpr int kRepeats = 25;

// SQLITE_DONE and SQLITE_ROW count as success so the same check wraps open, prepare and step; any
// other code prints the connection's message and exits with status 1.
inline void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// `lines` lines of the layout above (20 make the million).
inline void generate(const std::string& path, int lines = kLines) {
  Quiet ui;
  if (!veldar::db::create_database(path, ui).ok) std::exit(1);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  veldar::db::register_dialect_functions(db);
  // With journaling and syncing off, everything up to the COMMIT after the loops is one
  // transaction, so a million inserts do not each sync.
  sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* st = nullptr;
  // The 17 placeholders take the k++ binds below in order; ReadingID and BlockNumber both get the
  // block number, so the 4 channels of a block share a ReadingID.
  check(
      sqlite3_prepare_v2(
          db,
          "INSERT INTO \"Readings Data Table\" (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
          "SurveyLine, Station, RxID, TxID, TransmitterCurrent, NumberCycles, ReadingDataType, "
          "DataMultiplier, DataBinary, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,1,?,?,'RAW ','RAW ',?,?,?)",
          -1, &st, nullptr),
      db);
  sqlite3_stmt* blk = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO \"Readings Block Table\" (ID, HeaderID, SurveyLine, "
                           "BlockNumber) VALUES (?, ?, ?, ?)",
                           -1, &blk, nullptr),
        db);
  // One blob serves every reading: 31 values of 1e-3/(w+1)^2 (1e-3, 2.5e-4, ...) and 31 zeros,
  // encoded once and bound SQLITE_STATIC because it outlives every step.
  std::vector<float> values(31);
  for (int w = 0; w < 31; ++w)
    values[static_cast<std::size_t>(w)] = 1e-3f / static_cast<float>((w + 1) * (w + 1));
  const veldar::db::Bytes blob =
      veldar::db::encode_data_binary(values, std::vector<float>(31, 0.0f));
  long long id = 1;
  long long block = 1;
  for (int l = 0; l < lines; ++l) {
    // Line names run "L1000", "L1100", ... "L2900", padded with spaces to 32 characters; each line
    // gets header 1 + l.
    std::string line = "L" + std::to_string(1000 + l * 100);
    line.resize(32, ' ');
    for (int s = 0; s < kStations; ++s) {
      // block advances once per repeat, so blocks run 1 to 250,000 across 20 lines, each with its
      // own block row.
      for (int r = 0; r < kRepeats; ++r, ++block) {
        const long long header = 1 + l;
        sqlite3_bind_int64(blk, 1, block);
        sqlite3_bind_int64(blk, 2, header);
        sqlite3_bind_text(blk, 3, line.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(blk, 4, block);
        check(sqlite3_step(blk), db);
        sqlite3_reset(blk);
        for (int c = 0; c < kChannels; ++c, ++id) {
          const std::string ch = "Ch" + std::to_string(c + 1);
          // Stations run 100, 125, ... 12,575 and fill Station, RxID and TxID alike.
          const double station = 100.0 + 25.0 * s;
          int k = 1;
          sqlite3_bind_int64(st, k++, id);
          sqlite3_bind_int64(st, k++, header);
          sqlite3_bind_int64(st, k++, block);
          sqlite3_bind_int64(st, k++, block);
          sqlite3_bind_int64(st, k++, c + 1);
          sqlite3_bind_text(st, k++, line.c_str(), -1, SQLITE_STATIC);
          sqlite3_bind_double(st, k++, station);
          sqlite3_bind_double(st, k++, station);
          sqlite3_bind_double(st, k++, station);
          // Every 97th id gets current 1.5, other multiples of 89 get 30.0 (id 178 does), the rest
          // 10.0; every 83rd id gets 4 cycles instead of 512.
          sqlite3_bind_double(st, k++, id % 97 == 0 ? 1.5 : id % 89 == 0 ? 30.0 : 10.0);
          sqlite3_bind_int64(st, k++, id % 83 == 0 ? 4 : 512);
          sqlite3_bind_text(st, k++, ch.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_blob(st, k++, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
          // Each mask column is set on its own modulus, so some ids get several: id 1000 gets both
          // Mask_U and Mask_UA, id 3500 both Mask_UA and Mask_UB.
          sqlite3_bind_text(st, k++, id % 211 == 0 ? "SKPF" : "RAW ", -1, SQLITE_STATIC);
          sqlite3_bind_text(st, k++, id % 1000 == 0 ? "SKP " : "    ", -1, SQLITE_STATIC);
          sqlite3_bind_text(st, k++, id % 500 == 0 ? "RAWA" : "    ", -1, SQLITE_STATIC);
          sqlite3_bind_text(st, k++, id % 700 == 0 ? "RAWB" : "    ", -1, SQLITE_STATIC);
          check(sqlite3_step(st), db);
          // Resetting lets the next iteration rebind and step the same statement.
          sqlite3_reset(st);
        }
      }
    }
  }
  // Header Block Table gets one row per distinct header and line pair of the blocks, 20 rows for
  // 20 lines; the COMMIT closes the transaction opened above.
  sqlite3_exec(db,
               "INSERT INTO \"Survey Data Files\" (ID, SurveyFile) VALUES (1, '/data/survey.raw');"
               "INSERT INTO \"Header Block Table\" (ID, FileID, SurveyLine) SELECT DISTINCT "
               "HeaderID, 1, SurveyLine FROM \"Readings Block Table\";"
               "INSERT INTO \"Survey Header\" (ID, VeldarVersion) VALUES (1, 'V3.18');"
               "INSERT INTO \"Mask Definition Table\" (ID, MaskFile) VALUES (1, 'DEFAULT');"
               "COMMIT",
               nullptr, nullptr, nullptr);
  // Both statements are finalized before sqlite3_close, which would otherwise refuse to close the
  // connection.
  sqlite3_finalize(st);
  sqlite3_finalize(blk);
  sqlite3_close(db);
  veldar::db::Database survey = veldar::db::Database::open(path);
  veldar::db::rebuild_station_table(survey, "Station");
  // 31 windows for each channel, from 0.1 ms with logarithmic spacing.
  for (int c = 1; c <= kChannels; ++c) {
    const std::string ch = "Ch" + std::to_string(c);
    // After these eight columns the table has the nine columns the INSERT below fills by position:
    // the window number, then delay and width for each channel.
    survey.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [" + ch + "_WindowDelay] SINGLE");
    survey.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN [" + ch + "_WindowWidth] SINGLE");
  }
  for (int w = 1; w <= 32; ++w) {
    // Windows 1 to 31 are spaced by a factor 1.2: centre 0.1, 0.12, 0.144, ..., with width 18 % of
    // the centre; row 32 gets the fixed values instead.
    const double centre = w <= 31 ? 0.1 * std::pow(1.2, w - 1) : -1e32;
    const double width = w <= 31 ? centre * 0.18 : -1000;
    survey.execute("INSERT INTO [Receiver Delay Times] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {w, centre, width, centre, width, centre, width, centre, width});
  }
}

// The master copy of `lines` lines, generated when missing.
inline std::string master_database(int lines = kLines) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "veldar-bench";
  fs::create_directories(dir);
  // Only 20 lines take the "million" name; 5 lines give "readings-5-lines-v4.mdb".
  const std::string master =
      (dir / (lines == kLines ? std::string("million-v4.mdb")
                              : "readings-" + std::to_string(lines) + "-lines-v4.mdb"))
          .string();
  // Only the file's existence is checked, so later calls and runs reuse the existing master.
  if (!fs::exists(master)) {
    auto t0 = std::chrono::steady_clock::now();
    generate(master, lines);
    std::printf("generated %d readings in %.1f s (%.0f MB)\n",
                lines * kStations * kChannels * kRepeats,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                static_cast<double>(fs::file_size(master)) / 1e6);
  }
  return master;
}

// A copy of `master` named `name` beside it, read once so that every copy starts in the page
// cache alike.
inline std::string warm_copy(const std::string& master, const std::string& name) {
  namespace fs = std::filesystem;
  const std::string path = (fs::path(master).parent_path() / name).string();
  // A copy left under the same name is replaced.
  fs::copy_file(master, path, fs::copy_options::overwrite_existing);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buf(1 << 20);
  // Reads 1 MiB at a time until a read comes up short at the end of the file; the bytes are
  // discarded.
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {
  }
  return path;
}

// A fresh copy of the master of `lines` lines.
inline std::string fresh_copy(const std::string& name, int lines = kLines) {
  return warm_copy(master_database(lines), name);
}

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs a script (statements and dot-commands) through the sqlite3 shell with the survey collation
// and functions loaded; the time it took, or a negative value when the shell failed.
inline double time_shell_script(const std::string& database, const std::string& text,
                                const std::string& extension) {
  namespace fs = std::filesystem;
  const std::string script = database + ".sql";
  std::ofstream(script) << text;
  // -bail makes the shell stop at the first failing statement with a nonzero status; -cmd loads
  // the extension before the script is read from stdin, and output is discarded.
  const std::string cmd = "sqlite3 -bail -cmd \".load " + extension + "\" " + database + " < " +
                          script + " > /dev/null";
  auto t0 = std::chrono::steady_clock::now();
  // The time includes the shell's start-up and the extension's load.
  const int rc = std::system(cmd.c_str());
  const double t = seconds_since(t0);
  fs::remove(script);
  // The script is removed whether the shell succeeded or not; any nonzero status becomes -1.
  return rc == 0 ? t : -1.0;
}

// The same for a list of SQL statements.
inline double time_shell(const std::string& database, const std::vector<std::string>& statements,
                         const std::string& extension) {
  std::string text;
  // ["A", "B"] becomes "A;\nB;\n".
  for (const auto& s : statements) text += s + ";\n";
  return time_shell_script(database, text, extension);
}

}  // namespace bench_fixture
