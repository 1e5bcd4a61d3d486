// The imports (scan and store passes, as a user waits for them) of a generated SIROTEM file and
// a generated AMIRA file of 100,000 readings each (20 windows), against the sqlite3 shell's
// .import of the very same 100,000 reading rows (read back from what our store wrote, into a
// database made by create_database, see shell_load). Runs are interleaved, ours then the
// shell's, each import in a fresh child process (this program re-executed) so that its figures
// are its own; the medians of wall and CPU time are printed with their ratios, and the peak
// memory of the store pass at 25,000 and 100,000 readings.
//
//   sirotem_amira_import_bench [EXTENSION] [RUNS]         both comparisons (RUNS, default 5)
//   sirotem_amira_import_bench --child KIND READINGS DB   one import (prints its figures)
//
// SIROTEM: examples/sirotem_survey.emh, a header record per station and its value and error
// channels (inputs "1" and "Error_1" identified with Z_SIRO and Z_SIRO_ERR). AMIRA:
// examples/amira_survey.emh, one row per reading alternating Z and X, window times in a channel
// file beside it (inputs Z and X identified with Z_AMIRA and X_AMIRA). Any question is a failure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/import_bench_runner.hpp"

namespace {

using namespace bench_fixture::import_bench;

enum class Kind { Sirotem, Amira };

const char* kind_name(Kind k) { return k == Kind::Sirotem ? "sirotem" : "amira"; }

// A SIROTEM value: mantissa of four digits and a two-digit exponent, worth m * 10^(e - 3).
std::string sirotem_item(double v) {
  if (v <= 0) return "0";
  int e = static_cast<int>(std::floor(std::log10(v)));
  long m = std::lround(v / std::pow(10.0, e - 3));
  if (m >= 10000) {
    m /= 10;
    ++e;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, e >= 0 ? "%04ld%02d" : "%04ld%d", m, e);
  return buf;
}

double decay(long station, int window) {
  return 5000.0 * std::pow(1.0 + window, -1.8) * (1.0 + 0.2 * std::sin(station / 130.0));
}

// The file of `readings` readings (kept between runs, it depends only on its parameters).
std::string ensure_file(Kind kind, long readings) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "veldar-bench";
  std::filesystem::create_directories(dir);
  const std::string base = std::string(kind_name(kind)) + "_" + std::to_string(readings);
  const std::filesystem::path path = dir / (base + (kind == Kind::Sirotem ? ".sir" : ".tem"));
  if (std::filesystem::exists(path)) return path.string();
  const std::filesystem::path partial = path.string() + ".partial";
  std::ofstream out(partial, std::ios::binary);
  if (kind == Kind::Sirotem) {
    for (long b = 0; b < readings / 2; ++b) {
      const long station = b * 10;
      const long s = b % 86400;
      char time[16];
      std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
      const long day = 1 + b / 86400;
      out << "[0,07-" << (day < 10 ? "0" : "") << day << "-04," << time << ",0,JDM,1,20,2,1,2,"
          << (b % 10000) << ",OG0432,1200n," << station << ",64,OUT,100,10,0,0.01,1,0,0]\r\n";
      for (int k = 1; k <= 2; ++k) {
        out << "[" << k;
        for (int w = 0; w < 20; ++w) {
          out << "," << sirotem_item(k == 1 ? decay(station, w) : 0.01 * decay(station, w) + 0.05);
        }
        out << "]\r\n";
      }
    }
  } else {
    {
      std::ofstream chn(dir / (base + ".chn"), std::ios::binary);
      chn << "Channel times\r\nNUMTIMES=20\r\nDELAY  WIDTH\r\n";
      double centre = 0.1;
      for (int w = 0; w < 20; ++w, centre *= 1.3) chn << centre << " " << centre * 0.25 << "\r\n";
    }
    out << "Generated AMIRA line\r\nLINE=200N CONFIG=FIXED LOOPAREA=40000 TURNS=1 CHANNELFILE="
        << base << ".chn F=25HZ UNITS=(uV/A) RMP=0.150 CURR=8.5 G=2\r\nSTN C";
    for (int w = 1; w <= 20; ++w) out << " CH" << w;
    out << "\r\n";
    char value[32];
    for (long r = 0; r < readings; ++r) {
      const long station = r / 2 * 10;
      out << station << (r % 2 == 0 ? " Z" : " X");
      for (int w = 0; w < 20; ++w) {
        std::snprintf(value, sizeof value, " %.5g", decay(station, w) * (r % 2 == 0 ? 1 : 0.3));
        out << value;
      }
      out << "\r\n";
    }
  }
  out.close();
  std::filesystem::rename(partial, path);
  return path.string();
}

// One import in this process (prints its figures, see import_in_child).
int run_child(Kind kind, long records, const std::string& db_path) {
  using namespace veldar;
  const std::string file = ensure_file(kind, records);
  survey::SurveyHeader header;
  prepare_database(db_path, examples_folder() + "/" + kind_name(kind) + "_survey.emh", header);
  db::Database db = db::Database::open(db_path);
  survey::HeaderFlags flags;
  survey::load_header(db, header, flags);

  NoQuestions ui;
  import::ChangePolicies policies;
  import::ImportSettings settings;
  settings.survey = &header;
  import::ImportDriver driver(ui, policies, settings);
  return scan_identify_store(driver, file, db, header, policies, ui, 2);
}

Figures import_readings_in_child(Kind kind, long records, const std::string& db_path) {
  const std::string count = std::to_string(records);
  return import_in_child({kind_name(kind), count, db_path}, count + " records");
}

}  // namespace

int main(int argc, char** argv) {
  program = "sirotem_amira_import_bench";
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
    const Kind kind = std::strcmp(argv[2], "sirotem") == 0 ? Kind::Sirotem : Kind::Amira;
    return run_child(kind, std::atol(argv[3]), argv[4]);
  }
  const std::string extension = argc > 1 && *argv[1] != 0 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  for (const Kind kind : {Kind::Sirotem, Kind::Amira}) {
    for (const long readings : {25000L, 100000L}) ensure_file(kind, readings);
    const std::string name = kind_name(kind);
    const std::string small_db = temp_path(name + "-import-small.mdb");
    const Figures small = import_readings_in_child(kind, 25000, small_db);
    remove_database(small_db);

    const std::string ours_db = temp_path(name + "-import-ours.mdb");
    const Comparison c = compare_interleaved(
        runs, 100000, ours_db, temp_path(name + "-import-shell.mdb"), extension,
        [&] { return import_readings_in_child(kind, 100000, ours_db); }, name + " ");
    print_summary(name + ", ", c, "readings",
                  static_cast<double>(std::filesystem::file_size(ensure_file(kind, 100000))));
    print_peak_memory(small, "25,000 readings", c.ours, "100,000 readings");
  }
  return 0;
}
