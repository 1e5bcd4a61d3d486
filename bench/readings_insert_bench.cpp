// Adds 200,000 [Readings Data Table] rows with 31-window DataBinary blobs, through the adapter's
// dynaset (AddNew / set fields by name / Update) and through a plain prepared INSERT on the SQLite
// C interface, each inside one transaction on a new database with the same journal_mode,
// synchronous and temp_store (read back from both connections and printed). The rows are built
// beforehand so that only the inserting is timed. Runs interleaved, five of each by default;
// prints the medians of wall and CPU time, the rate ratio against its target, and the peak
// memory of the process.
//
//   readings_insert_bench [RUNS]
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "bench/support/quiet_interaction.hpp"
#include "common/interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"
#include "database/sqlite_functions.hpp"

namespace {

// kRows is the row count of every run and also the numerator of the rows/s figures; kWindows sets
// how many floats go into each of the two arrays encoded into a blob.
constexpr int kRows = 200000;
constexpr int kWindows = 31;

// Row holds the values that change from reading to reading, all built before any timing; the other
// columns get constants that both paths set alike.
struct Row {
  long long id;
  std::string line;
  float station;
  float current;
  std::string channel;
  veldar::db::Bytes blob;
};

// Every value comes from the index i. For i = 5: id 6, line "L0" padded to 32 characters, station
// (5 / 4) % 2500 = 1, current 10 + (5 % 7) * 0.1 = 10.5, channel "Ch2". The line changes every
// 10,000 rows and the station every 4 rows, so the four channels share one station.
Row make_row(int i) {
  Row r;
  r.id = i + 1;
  r.line = "L" + std::to_string(i / 10000);
  // Pads with spaces to exactly 32 characters, so both paths store the same padded text.
  r.line.resize(32, ' ');
  r.station = static_cast<float>((i / 4) % 2500);
  r.current = 10.0f + static_cast<float>(i % 7) * 0.1f;
  r.channel = "Ch" + std::to_string(i % 4 + 1);
  std::vector<float> values(kWindows);
  for (int w = 0; w < kWindows; ++w)
    values[static_cast<std::size_t>(w)] = 1e-3f / static_cast<float>((w + 1) * (w + 1) + i % 13);
  r.blob = veldar::db::encode_data_binary(values, std::vector<float>(kWindows, 0.0f));
  return r;
}

// Any file left from an earlier run is removed first. If create_database fails, the process exits
// with status 1, so no run is timed against an old file.
std::string fresh(const std::string& name) {
  auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove(path);
  veldar::bench::Quiet ui;
  if (!veldar::db::create_database(path.string(), ui).ok) std::exit(1);
  return path.string();
}

// wall and cpu hold seconds of the timed section; settings holds the text that connection_settings
// returns.
struct Timing {
  double wall = 0, cpu = 0;
  std::string settings;
};

Timing run_adapter(const std::string& path, const std::vector<Row>& rows) {
  using namespace veldar::db;
  Database db = Database::open(path);
  Timing t;
  // The settings are read through the adapter's own connection before the clock starts, so this
  // query is not timed.
  t.settings =
      bench_timing::connection_settings([&](const char* sql) { return db.scalar(sql).as_text(); });
  auto t0 = std::chrono::steady_clock::now();
  const double c0 = bench_timing::cpu_self();
  {
    // The scope closes before the clock stops, so tearing down the recordset and the transaction
    // is part of the timing.
    Transaction tx(db);
    Recordset rs = db.open_recordset("[Readings Data Table]");
    for (int i = 0; i < kRows; ++i) {
      // This copy is part of the timed work; the plain path binds straight from the shared row by
      // reference.
      Row r = rows[static_cast<std::size_t>(i)];  // the fields take owned values
      rs.add_new();
      rs.set_field("ID", r.id);
      rs.set_field("HeaderID", 1);
      // ReadingID and BlockNumber come from the id: for id 6 they are 2 and 1, the same values the
      // plain path binds.
      rs.set_field("ReadingID", r.id / 4 + 1);
      rs.set_field("BlockNumber", r.id / 4);
      rs.set_field("RawChannel", i % 4 + 1);
      rs.set_field("ReadingDateTime", "2004-09-01 10:20:30");
      rs.set_field("SurveyLine", std::move(r.line));
      rs.set_field("Station", r.station);
      rs.set_field("RxID", r.station);
      rs.set_field("TxID", r.station);
      rs.set_field("TransmitterCurrent", r.current);
      rs.set_field("ReadingVoltage", 12.5f);
      rs.set_field("ReadingFrequency", 16.0f);
      rs.set_field("NumberCycles", 512);
      rs.set_field("ContactResistance", 1.2f);
      rs.set_field("SelfPotential", 0.0f);
      rs.set_field("ReadingDataType", std::move(r.channel));
      rs.set_field("Gain", "1");
      rs.set_field("Attenuator", "0");
      rs.set_field("Filter", " ");
      rs.set_field("SoftwareVersion", "V4.2");
      rs.set_field("DataMultiplier", 1.0f);
      rs.set_field("DataBinary", std::move(r.blob));
      rs.set_field("FieldMask", "RAW ");
      rs.set_field("Mask_A", "RAW ");
      rs.set_field("Mask_B", "RAW ");
      rs.set_field("Mask_U", "    ");
      rs.set_field("Mask_UA", "    ");
      rs.set_field("Mask_UB", "    ");
      // Each row's fields are set between add_new and update; update writes that row.
      rs.update();
    }
    // The commit is inside the timed section, as is the plain path's COMMIT.
    tx.commit();
  }
  t.cpu = bench_timing::cpu_self() - c0;
  t.wall = bench_timing::since(t0);
  return t;
}

Timing run_plain(const std::string& path, const std::vector<Row>& rows) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // The program's settings (engine.cpp); SQLite's default would sync the journal fully.
  sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = NORMAL", nullptr, nullptr,
               nullptr);
  Timing t;
  // Prepares the readback query, steps it once, and returns its first column as text. It returns
  // an empty string if there is no row.
  t.settings = bench_timing::connection_settings([db](const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::string v;
    if (sqlite3_step(st) == SQLITE_ROW)
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  });
  sqlite3_stmt* st = nullptr;
  // The 29 placeholders follow the column list in order, and the bind calls below fill them in the
  // same order.
  const char* sql =
      "INSERT INTO \"Readings Data Table\" (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
      "ReadingDateTime, SurveyLine, Station, RxID, TxID, TransmitterCurrent, ReadingVoltage, "
      "ReadingFrequency, NumberCycles, ContactResistance, SelfPotential, ReadingDataType, Gain, "
      "Attenuator, Filter, SoftwareVersion, DataMultiplier, DataBinary, FieldMask, Mask_A, "
      "Mask_B, Mask_U, Mask_UA, Mask_UB) VALUES "
      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  // The table's text columns and indexes are declared with the adapter's collation.
  veldar::db::register_dialect_functions(db);
  // If prepare fails, the SQLite message is printed and the process exits, so the loop never runs
  // with a null statement.
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  auto t0 = std::chrono::steady_clock::now();
  const double c0 = bench_timing::cpu_self();
  // BEGIN comes after the clock starts, just as the adapter path's Transaction is built inside its
  // timing.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) {
    const Row& r = rows[static_cast<std::size_t>(i)];
    // SQLite numbers parameters from 1; after the last bind, k is 30.
    int k = 1;
    sqlite3_bind_int64(st, k++, r.id);
    sqlite3_bind_int64(st, k++, 1);
    sqlite3_bind_int64(st, k++, r.id / 4 + 1);
    sqlite3_bind_int64(st, k++, r.id / 4);
    sqlite3_bind_int64(st, k++, i % 4 + 1);
    // SQLITE_STATIC tells SQLite not to copy. The literals are static and the rows outlive each
    // step, because the caller holds them for the whole run.
    sqlite3_bind_text(st, k++, "2004-09-01 10:20:30", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, r.line.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(st, k++, r.station);
    sqlite3_bind_double(st, k++, r.station);
    sqlite3_bind_double(st, k++, r.station);
    sqlite3_bind_double(st, k++, r.current);
    sqlite3_bind_double(st, k++, 12.5);
    sqlite3_bind_double(st, k++, 16.0);
    sqlite3_bind_int64(st, k++, 512);
    // The float literal 1.2f is widened to double, the same literal the adapter path sets.
    sqlite3_bind_double(st, k++, 1.2f);
    sqlite3_bind_double(st, k++, 0.0);
    sqlite3_bind_text(st, k++, r.channel.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, "1", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, "0", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, " ", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, "V4.2", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, k++, 1.0);
    sqlite3_bind_blob(st, k++, r.blob.data(), static_cast<int>(r.blob.size()), SQLITE_STATIC);
    // Fills FieldMask, Mask_A and Mask_B; the next loop fills Mask_U, Mask_UA and Mask_UB.
    for (int m = 0; m < 3; ++m) sqlite3_bind_text(st, k++, "RAW ", -1, SQLITE_STATIC);
    for (int m = 0; m < 3; ++m) sqlite3_bind_text(st, k++, "    ", -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) {
      std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    // reset lets the one prepared statement run again. The next row's binds overwrite every
    // parameter.
    sqlite3_reset(st);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // finalize and close come after the clock stops, so they are not timed.
  t.cpu = bench_timing::cpu_self() - c0;
  t.wall = bench_timing::since(t0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return t;
}

long peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is in kilobytes, so this division gives whole megabytes, rounded down.
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bench_timing;
  // atoi turns a non-number into 0, and std::max lifts 0 or a negative count to 1; with no
  // argument there are 5 runs.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) rows.push_back(make_row(i));
  Series adapter, plain;
  std::string adapter_settings, plain_settings;
  // Each round times the adapter and then the plain path on separate new files and deletes both,
  // so the two share the machine's state alike. Only the last round's settings are kept.
  for (int run = 0; run < runs; ++run) {
    const std::string a = fresh("veldar-bench-adapter.mdb");
    const Timing ta = run_adapter(a, rows);
    std::filesystem::remove(a);
    const std::string p = fresh("veldar-bench-plain.mdb");
    const Timing tp = run_plain(p, rows);
    std::filesystem::remove(p);
    adapter.add(ta.wall, ta.cpu);
    plain.add(tp.wall, tp.cpu);
    adapter_settings = ta.settings;
    plain_settings = tp.settings;
    std::printf("run %d: dynaset %.3f s (CPU %.3f s), plain INSERT %.3f s (CPU %.3f s)\n", run + 1,
                ta.wall, ta.cpu, tp.wall, tp.cpu);
    std::fflush(stdout);
  }
  std::printf("rows: %d, windows per reading: %d (rows built beforehand, not timed)\n", kRows,
              kWindows);
  std::printf("dynaset: %s\n", adapter_settings.c_str());
  std::printf("plain INSERT: %s\n", plain_settings.c_str());
  std::printf("medians of %d interleaved runs:\n", runs);
  std::printf("  adapter dynaset AddNew/Update: %.3f s wall, %.3f s CPU, %.0f rows/s by CPU\n",
              adapter.wall_median(), adapter.cpu_median(), kRows / adapter.cpu_median());
  std::printf("  plain prepared INSERT (C API): %.3f s wall, %.3f s CPU, %.0f rows/s by CPU\n",
              plain.wall_median(), plain.cpu_median(), kRows / plain.cpu_median());
  // Dividing plain time by adapter time gives the adapter's rate over the plain rate. For example,
  // plain 2.0 s and adapter 2.5 s give 0.80.
  std::printf("  rate dynaset / plain: wall %.2f, CPU %.2f\n",
              plain.wall_median() / adapter.wall_median(),
              plain.cpu_median() / adapter.cpu_median());
  // The same CPU ratio is compared with the target 0.85.
  print_target("  by CPU", plain.cpu_median() / adapter.cpu_median(), 0.85, false);
  std::printf("peak resident memory of the process (the rows held beforehand included): %ld MB\n",
              peak_mb());
  return 0;
}
