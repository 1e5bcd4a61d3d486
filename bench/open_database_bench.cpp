// Opening a survey database of 1,000,000 readings (20 lines x 500 stations x 4 channels, 25
// readings each): the table check, upgrade steps, station rebuild and clean-up that open_file
// runs, against the same statements run by the sqlite3 shell (with the survey collation and
// functions loaded as an extension) on an identical copy, in the same run.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/lifecycle.hpp"
#include "database/schema.hpp"
#include "database/sqlite_functions.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 20;
constexpr int kStations = 500;
constexpr int kChannels = 4;
constexpr int kRepeats = 25;

class Quiet : public veldar::Interaction {
 public:
  void message(const std::string& t, const std::string&) override {
    std::fprintf(stderr, "%s\n", t.c_str());
  }
  veldar::Answer ask_yes_no(const std::string&, const std::string&) override {
    return veldar::Answer::No;
  }
  veldar::Answer ask_yes_no_cancel(const std::string&, const std::string&) override {
    return veldar::Answer::Cancel;
  }
  std::optional<std::string> input_box(const std::string&, const std::string&,
                                       const std::string&) override {
    return {};
  }
  std::optional<std::string> choose_open_file(const veldar::FileChoice&) override { return {}; }
  std::optional<std::string> choose_save_file(const veldar::FileChoice&) override { return {}; }
  void progress(const std::string&, double) override {}
  void log_line(const std::string&) override {}
  bool cancel_requested() override { return false; }
  void busy(bool) override {}
};

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

void generate(const std::string& path) {
  Quiet ui;
  if (!veldar::db::create_database(path, ui).ok) std::exit(1);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  veldar::db::register_dialect_functions(db);
  sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* st = nullptr;
  check(
      sqlite3_prepare_v2(
          db,
          "INSERT INTO \"Readings Data Table\" (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
          "SurveyLine, Station, RxID, TxID, TransmitterCurrent, NumberCycles, ReadingDataType, "
          "DataMultiplier, DataBinary, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, Mask_UB) "
          "VALUES (?,?,?,?,?,?,?,?,?,10,512,?,1,?,'RAW ','RAW ','RAW ','    ','    ','    ')",
          -1, &st, nullptr),
      db);
  sqlite3_stmt* blk = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO \"Readings Block Table\" (ID, HeaderID, SurveyLine, "
                           "BlockNumber) VALUES (?, ?, ?, ?)",
                           -1, &blk, nullptr),
        db);
  std::vector<float> values(31);
  for (int w = 0; w < 31; ++w)
    values[static_cast<std::size_t>(w)] = 1e-3f / static_cast<float>((w + 1) * (w + 1));
  const veldar::db::Bytes blob =
      veldar::db::encode_data_binary(values, std::vector<float>(31, 0.0f));
  long long id = 1;
  long long block = 1;
  for (int l = 0; l < kLines; ++l) {
    std::string line = "L" + std::to_string(1000 + l * 100);
    line.resize(32, ' ');
    for (int s = 0; s < kStations; ++s) {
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
          sqlite3_bind_text(st, k++, ch.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_blob(st, k++, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
          check(sqlite3_step(st), db);
          sqlite3_reset(st);
        }
      }
    }
  }
  sqlite3_exec(db,
               "INSERT INTO \"Survey Data Files\" (ID, SurveyFile) VALUES (1, '/data/survey.raw');"
               "INSERT INTO \"Header Block Table\" (ID, FileID, SurveyLine) SELECT DISTINCT "
               "HeaderID, 1, SurveyLine FROM \"Readings Block Table\";"
               "INSERT INTO \"Survey Header\" (ID, VeldarVersion) VALUES (1, 'V3.18');"
               "COMMIT",
               nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  sqlite3_finalize(blk);
  sqlite3_close(db);
}

// The statements the opening runs on a current database, in the shell's dialect.
const char* const kShellScript = R"SQL(
ALTER TABLE "Survey Header" ADD COLUMN DisplayCoordinate TEXT(16) COLLATE VELDAR_TEXT CHECK(length("DisplayCoordinate") <= 16);
BEGIN IMMEDIATE;
DELETE FROM "Station Data Table";
INSERT INTO "Station Data Table" (ID, SurveyLine, Station, NumberRepeats) SELECT row_number() OVER (ORDER BY SurveyLine, Coord), SurveyLine, Coord, Num FROM (SELECT SurveyLine, "Station" AS Coord, COUNT(ID) AS Num, SUM(Instr(ReadingDataType, 'MERGED') = 0) AS Measured FROM "Readings Data Table" WHERE "Station" IS NOT NULL AND SurveyLine IS NOT NULL GROUP BY SurveyLine, "Station") WHERE Measured > 0;
COMMIT;
BEGIN IMMEDIATE;
SELECT DISTINCT InterpolatedFrom, ReadingDataType FROM "Readings Data Table" WHERE InterpolatedFrom IS NOT NULL;
CREATE TABLE chanID AS SELECT DISTINCT "Readings Data Table".ReadingDataType FROM "Readings Data Table";
SELECT MergeName FROM "Merge Technique Table" WHERE NOT (MergeInfo1 IN(SELECT ReadingDataType FROM chanID) AND MergeInfo2 IN(SELECT ReadingDataType FROM chanID));
DROP TABLE chanID;
DELETE FROM "Readings Block Table" WHERE ID NOT IN(SELECT DISTINCT ReadingID FROM "Readings Data Table" WHERE ReadingID IS NOT NULL);
DELETE FROM "Header Block Table" WHERE ID NOT IN(SELECT DISTINCT HeaderID FROM "Readings Data Table" WHERE HeaderID IS NOT NULL);
DELETE FROM "Header Data Table" WHERE HeaderID NOT IN(SELECT DISTINCT ID FROM "Header Block Table" WHERE ID IS NOT NULL);
DELETE FROM "Survey Data Files" WHERE ID NOT IN(SELECT DISTINCT FileID FROM "Header Block Table" WHERE FileID IS NOT NULL);
COMMIT;
)SQL";

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path() / "veldar-open-bench";
  fs::create_directories(dir);
  const std::string master = (dir / "master.mdb").string();
  const std::string ours = (dir / "ours.mdb").string();
  const std::string shell = (dir / "shell.mdb").string();
  const std::string extension = argc > 1 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  if (!fs::exists(master)) {
    auto t0 = std::chrono::steady_clock::now();
    generate(master);
    std::printf("generated %d readings in %.1f s (%.0f MB)\n",
                kLines * kStations * kChannels * kRepeats, seconds_since(t0),
                static_cast<double>(fs::file_size(master)) / 1e6);
  }
  fs::copy_file(master, ours, fs::copy_options::overwrite_existing);
  fs::copy_file(master, shell, fs::copy_options::overwrite_existing);
  // Warm the page cache for both copies alike.
  for (const auto& p : {ours, shell}) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {
    }
  }

  auto t0 = std::chrono::steady_clock::now();
  {
    veldar::db::Database db = veldar::db::Database::open(ours);
    veldar::db::check_known_tables(db);
    auto steps = veldar::db::upgrade_database(db, {false, "Station"});
    veldar::db::clean_up_database(db);
    for (const auto& s : steps) std::printf("  %s\n", s.c_str());
  }
  const double t_ours = seconds_since(t0);

  const fs::path script = dir / "open.sql";
  std::ofstream(script) << kShellScript;
  std::string cmd = "sqlite3 -cmd \".load " + extension + "\" " + shell + " < " + script.string() +
                    " > /dev/null";
  t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double t_shell = seconds_since(t0);
  if (rc != 0) {
    std::fprintf(stderr, "the sqlite3 shell failed (%d): %s\n", rc, cmd.c_str());
    return 1;
  }
  std::printf("open_file (table check, upgrade, station rebuild, clean-up): %.2f s\n", t_ours);
  std::printf("sqlite3 shell, same statements:                            %.2f s\n", t_shell);
  std::printf("ratio ours / shell: %.2f\n", t_ours / t_shell);
  fs::remove(ours);
  fs::remove(shell);
  return 0;
}
