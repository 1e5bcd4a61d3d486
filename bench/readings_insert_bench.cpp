// Adds 200,000 [Readings Data Table] rows with 31-window DataBinary blobs, once through the
// adapter's dynaset (AddNew / set fields by name / Update) and once through a plain prepared
// INSERT on the SQLite C interface, each inside one transaction on a new database. Prints both
// rates, their ratio and the peak memory of the process after the adapter's run.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/quiet_interaction.hpp"
#include "common/interaction.hpp"
#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"
#include "database/sqlite_functions.hpp"

namespace {

constexpr int kRows = 200000;
constexpr int kWindows = 31;

struct Row {
  long long id;
  std::string line;
  float station;
  float current;
  std::string channel;
  veldar::db::Bytes blob;
};

Row make_row(int i) {
  Row r;
  r.id = i + 1;
  r.line = "L" + std::to_string(i / 10000);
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

std::string fresh(const std::string& name) {
  auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove(path);
  veldar::bench::Quiet ui;
  if (!veldar::db::create_database(path.string(), ui).ok) std::exit(1);
  return path.string();
}

double run_adapter(const std::string& path) {
  using namespace veldar::db;
  Database db = Database::open(path);
  auto t0 = std::chrono::steady_clock::now();
  {
    Transaction tx(db);
    Recordset rs = db.open_recordset("[Readings Data Table]");
    for (int i = 0; i < kRows; ++i) {
      Row r = make_row(i);
      rs.add_new();
      rs.set_field("ID", r.id);
      rs.set_field("HeaderID", 1);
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
      rs.update();
    }
    tx.commit();
  }
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

double run_plain(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "INSERT INTO \"Readings Data Table\" (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
      "ReadingDateTime, SurveyLine, Station, RxID, TxID, TransmitterCurrent, ReadingVoltage, "
      "ReadingFrequency, NumberCycles, ContactResistance, SelfPotential, ReadingDataType, Gain, "
      "Attenuator, Filter, SoftwareVersion, DataMultiplier, DataBinary, FieldMask, Mask_A, "
      "Mask_B, Mask_U, Mask_UA, Mask_UB) VALUES "
      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  // The table's text columns and indexes are declared with the adapter's collation.
  veldar::db::register_dialect_functions(db);
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  auto t0 = std::chrono::steady_clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) {
    Row r = make_row(i);
    int k = 1;
    sqlite3_bind_int64(st, k++, r.id);
    sqlite3_bind_int64(st, k++, 1);
    sqlite3_bind_int64(st, k++, r.id / 4 + 1);
    sqlite3_bind_int64(st, k++, r.id / 4);
    sqlite3_bind_int64(st, k++, i % 4 + 1);
    sqlite3_bind_text(st, k++, "2004-09-01 10:20:30", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, r.line.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(st, k++, r.station);
    sqlite3_bind_double(st, k++, r.station);
    sqlite3_bind_double(st, k++, r.station);
    sqlite3_bind_double(st, k++, r.current);
    sqlite3_bind_double(st, k++, 12.5);
    sqlite3_bind_double(st, k++, 16.0);
    sqlite3_bind_int64(st, k++, 512);
    sqlite3_bind_double(st, k++, 1.2f);
    sqlite3_bind_double(st, k++, 0.0);
    sqlite3_bind_text(st, k++, r.channel.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, "1", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, "0", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, " ", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, k++, "V4.2", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, k++, 1.0);
    sqlite3_bind_blob(st, k++, r.blob.data(), static_cast<int>(r.blob.size()), SQLITE_STATIC);
    for (int m = 0; m < 3; ++m) sqlite3_bind_text(st, k++, "RAW ", -1, SQLITE_STATIC);
    for (int m = 0; m < 3; ++m) sqlite3_bind_text(st, k++, "    ", -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) {
      std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(st);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  auto t1 = std::chrono::steady_clock::now();
  sqlite3_finalize(st);
  sqlite3_close(db);
  return std::chrono::duration<double>(t1 - t0).count();
}

long peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main() {
  const std::string a = fresh("veldar-bench-adapter.mdb");
  const std::string p = fresh("veldar-bench-plain.mdb");
  const double t_adapter = run_adapter(a);
  const long peak_after_adapter = peak_mb();
  const double t_plain = run_plain(p);
  const double r_adapter = kRows / t_adapter;
  const double r_plain = kRows / t_plain;
  std::printf("rows: %d, windows per reading: %d\n", kRows, kWindows);
  std::printf("adapter dynaset AddNew/Update: %.3f s, %.0f rows/s\n", t_adapter, r_adapter);
  std::printf("plain prepared INSERT (C API): %.3f s, %.0f rows/s\n", t_plain, r_plain);
  std::printf("adapter / plain rate: %.1f %%\n", 100.0 * r_adapter / r_plain);
  std::printf("peak resident memory after the adapter run: %ld MB\n", peak_after_adapter);
  std::filesystem::remove(a);
  std::filesystem::remove(p);
  return 0;
}
