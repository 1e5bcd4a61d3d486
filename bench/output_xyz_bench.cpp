// The XYZ file of one channel along a 200-station line of the million-reading survey (25 repeats
// per station, 31 windows, map columns on), against one prepared SELECT of the same readings —
// the columns the writer reads, every value fetched — in the same run. The survey keeps its
// 1,000,000 readings: stations 200 and on of line L1000 are moved to a line of their own. The two
// are interleaved round by round so a busy moment of the shared machine hits both alike; the
// medians of wall and CPU time are printed with their ratios. Target: the file within 2 times
// the SELECT.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/million_readings.hpp"
#include "bench/support/quiet_interaction.hpp"
#include "database/engine.hpp"
#include "database/sqlite_functions.hpp"
#include "output/xyz_writer.hpp"

namespace {

constexpr int kRounds = 21;
constexpr int kLineStations = 200;
const char* const kLine = "L1000";
const char* const kChannel = "Ch2";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "output_xyz_bench: %s\n", what.c_str());
  std::exit(1);
}

double cpu_self() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The person at the panel: the proposed file is taken and overwritten.
class Writer : public veldar::bench::Quiet {
 public:
  explicit Writer(std::string file) : file_(std::move(file)) {}
  std::optional<std::string> choose_save_file(const veldar::FileChoice&) override { return file_; }
  veldar::Answer ask_yes_no(const std::string&, const std::string&) override {
    return veldar::Answer::Yes;
  }

 private:
  std::string file_;
};

// The million-reading survey with line L1000 cut to 200 stations, the channel defined and the
// grid transform in use.
std::string make_survey() {
  const std::string path = bench_fixture::fresh_copy("output-xyz.mdb");
  veldar::db::Database db = veldar::db::Database::open(path);
  veldar::db::Transaction tx(db);
  const double cut = 100.0 + 25.0 * kLineStations;
  db.execute(
      "UPDATE [Readings Data Table] SET SurveyLine = 'L1000B' WHERE SurveyLine = ? AND "
      "Station >= ?",
      {std::string(kLine), cut});
  db.execute(
      "UPDATE [Station Data Table] SET SurveyLine = 'L1000B' WHERE SurveyLine = ? AND "
      "Station >= ?",
      {std::string(kLine), cut});
  db.execute(
      "INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntDevice, "
      "SurveyAntComponent, SurveyAntUnits, SurveyAntArea) VALUES (?, ?, 'Coil', 'Z', "
      "'V/A', 100)",
      {db.next_id("Antenna Data Table"), std::string(kChannel)});
  db.execute(
      "UPDATE [Survey Header] SET GridAzimuth = 30, LocalXorigin = 1000, LocalYorigin = "
      "100, MapXorigin = 452100, MapYorigin = 7712600");
  tx.commit();
  return path;
}

// One prepared SELECT of the line's readings of the channel, every column fetched.
long long select_readings(sqlite3* db, double& checksum) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT ID, HeaderID, ReadingID, BlockNumber, ReadingDateTime, "
                         "TransmitterCurrent, ReadingVoltage, ReadingFrequency, NumberCycles, "
                         "Gain, Attenuator, SoftwareVersion, Mask_B, DataBinary, Station FROM "
                         "\"Readings Data Table\" WHERE ReadingDataType = ? AND SurveyLine = ? "
                         "ORDER BY ID",
                         -1, &st, nullptr) != SQLITE_OK) {
    fail(sqlite3_errmsg(db));
  }
  sqlite3_bind_text(st, 1, kChannel, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, kLine, -1, SQLITE_STATIC);
  long long rows = 0;
  double sum = 0;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int c : {0, 1, 2, 3, 8}) sum += static_cast<double>(sqlite3_column_int64(st, c));
    for (int c : {5, 6, 7, 14}) sum += sqlite3_column_double(st, c);
    for (int c : {4, 9, 10, 11, 12}) {
      sqlite3_column_text(st, c);
      sum += sqlite3_column_bytes(st, c);
    }
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(st, 13));
    const int n = sqlite3_column_bytes(st, 13);
    if (n > 0) sum += blob[0] + blob[n - 1];
    ++rows;
  }
  if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db));
  sqlite3_finalize(st);
  checksum = sum;
  return rows;
}

}  // namespace

int main() {
  std::printf(
      "building the survey: 1,000,000 readings, line %s of %d stations x 4 channels x "
      "25 repeats, 31 windows\n",
      kLine, kLineStations);
  const std::string path = make_survey();
  const std::string file =
      (std::filesystem::path(path).parent_path() / "output-xyz-bench.xyz").string();

  veldar::db::Database db = veldar::db::Database::open(path);
  const long long total = db.scalar("SELECT COUNT(*) FROM [Readings Data Table]").as_int();
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("open");
  veldar::db::register_dialect_functions(raw);

  veldar::output::OutputRequest request;
  request.line = kLine;
  request.channel = kChannel;
  request.value = "Mean";
  request.folder = std::filesystem::path(file).parent_path().string();

  std::vector<double> ours_wall, ours_cpu, select_wall, select_cpu;
  int rows_written = 0;
  long long rows_read = 0;
  double checksum = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      Writer ui(file);
      const double c0 = cpu_self();
      const auto t0 = std::chrono::steady_clock::now();
      const veldar::output::OutputResult r = veldar::output::write_xyz(db, ui, request);
      ours_wall.push_back(bench_fixture::seconds_since(t0));
      ours_cpu.push_back(cpu_self() - c0);
      if (!r.written) fail("the XYZ file was not written");
      rows_written = r.count;
    }
    {
      const double c0 = cpu_self();
      const auto t0 = std::chrono::steady_clock::now();
      rows_read = select_readings(raw, checksum);
      select_wall.push_back(bench_fixture::seconds_since(t0));
      select_cpu.push_back(cpu_self() - c0);
    }
  }
  std::printf(
      "survey: %lld readings; line %s, channel %s: %lld readings read by the SELECT "
      "(checksum %.6g)\n",
      total, kLine, kChannel, rows_read, checksum);
  std::printf("write_xyz: %d rows x 31 windows (%.0f kB): wall %.4f s, CPU %.4f s\n", rows_written,
              static_cast<double>(std::filesystem::file_size(file)) / 1e3, median(ours_wall),
              median(ours_cpu));
  std::printf("one prepared SELECT of the same readings: wall %.4f s, CPU %.4f s\n",
              median(select_wall), median(select_cpu));
  std::printf(
      "ratio write_xyz / SELECT (medians of %d interleaved rounds): wall %.2f, CPU %.2f "
      "(target at most 2)\n",
      kRounds, median(ours_wall) / median(select_wall), median(ours_cpu) / median(select_cpu));
  sqlite3_close(raw);
  std::filesystem::remove(file);
  std::filesystem::remove(path);
  return 0;
}
