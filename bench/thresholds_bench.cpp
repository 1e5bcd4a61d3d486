// apply_thresholds on 1,000,000 readings with all four thresholds set and some user overrides,
// against set-based UPDATE statements written by hand for the same rules (levels A and B, the
// failure counts and the stations' usable repeats), run by the sqlite3 shell with the survey
// collation and functions loaded, on identical copies. The minimum of repeats is set so that
// many stations really fall short (their count is printed); both sides' results are compared
// value for value. Runs interleaved, ours then the shell's; medians of wall and CPU time.
//
//   thresholds_bench [EXTENSION] [RUNS]    (RUNS, default 5)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_timing.hpp"
#include "bench/support/million_readings.hpp"
#include "survey/threshold_set.hpp"

namespace {

using namespace bench_fixture;
using namespace bench_timing;
namespace survey = veldar::survey;

// Every station holds 100 readings (25 repeats x 4 channels) of which about 4 fail level A:
// a minimum of 97 leaves roughly half the stations short.
constexpr float kMinRepeats = 97;

// Both sides start from the program's default thresholds with only the minimum of usable repeats
// raised, so the script and apply_thresholds work to the same limits.
survey::ThresholdSet the_set() {
  survey::ThresholdSet set = survey::default_threshold_set();
  set.values[survey::kMinRepeats] = kMinRepeats;
  return set;
}

// %.17g prints enough digits for the SQL literal to read back as the same double; a float limit
// widens to double exactly, so 3.1f is written as 3.0999999046325684, not 3.1.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The same rules as set-based statements, with the limits written in.
std::string hand_written(const survey::ThresholdSet& set) {
  // Holds one condition per set threshold among 0 to 2, in index order; the failure counts below
  // depend on that order.
  std::vector<std::string> fail;
  if (set.is_set(0)) {
    // A current at or below -1e32 never fails the lower limit.
    fail.push_back("(TransmitterCurrent > -1e32 AND TransmitterCurrent < " + number(set.values[0]) +
                   ")");
  }
  if (set.is_set(1)) {
    // A limit below -1e32 is raised to -1e32, so currents at or below -1e32 never fail the upper
    // limit either.
    fail.push_back("TransmitterCurrent > " + number(std::max(set.values[1], -1e32f)));
  }
  if (set.is_set(2)) {
    // The cycles limit is rounded to the nearest integer before it is written in; counts of 0 or
    // less never fail.
    fail.push_back("(NumberCycles > 0 AND NumberCycles < " +
                   number(std::nearbyint(static_cast<double>(set.values[2]))) + ")");
  }
  std::string fails;
  // Joins the conditions with OR; with none set, the literal 0 keeps the WHEN clause valid and
  // makes it never true.
  for (const auto& f : fail) fails += (fails.empty() ? "" : " OR ") + f;
  if (fails.empty()) fails = "0";
  // Level A: the user's skip or the field skip, else a failed threshold, each reversible by the
  // level-A override; the column collation compares the padded codes.
  const std::string a =
      "CASE WHEN Mask_U IS NOT 'RAW' AND Mask_U = 'SKP' THEN "
      "(CASE WHEN Mask_UA = 'RAWA' THEN 'RAWA' ELSE 'SKP ' END) "
      "WHEN Mask_U IS NOT 'RAW' AND FieldMask = 'SKPF' THEN "
      "(CASE WHEN Mask_UA = 'RAWA' THEN 'RAWA' ELSE 'SKPF' END) "
      "WHEN " +
      fails +
      " THEN (CASE WHEN Mask_UA = 'RAWA' THEN 'RAWA' ELSE 'SKPA' END) "
      "WHEN Mask_UA = 'SKP' THEN 'SKP ' ELSE 'RAW ' END";
  // k advances only over set thresholds, so each SUM takes the matching entry of fail: with
  // thresholds 0 and 2 set, fail holds two conditions and counts becomes "SUM(c0), 0, SUM(c2)".
  // SUM of a condition counts the rows where it holds.
  std::string counts;
  for (int i = 0, k = 0; i < 3; ++i) {
    counts += std::string(i ? ", " : "") +
              (set.is_set(i) ? "SUM(" + fail[static_cast<std::size_t>(k++)] + ")" : "0");
  }
  // The failure counts are stored only in the mask-definition row with the lowest rowid.
  const std::string first_mask = "rowid = (SELECT min(rowid) FROM \"Mask Definition Table\")";
  // The durability settings come first, then every statement runs in one transaction.
  std::string s = durability_pragmas("DEFAULT") + "BEGIN;\n";
  // COLLATE BINARY makes the test compare bytes, so a value the column collation calls equal to
  // the new one but spelled differently is still rewritten.
  s += "UPDATE \"Readings Data Table\" SET Mask_A = " + a + " WHERE Mask_A IS NOT (" + a +
       ") COLLATE BINARY;\n";
  // Level B starts as a copy of level A; the statements below only change it.
  s += "UPDATE \"Readings Data Table\" SET Mask_B = Mask_A WHERE Mask_B IS NOT Mask_A COLLATE "
       "BINARY;\n";
  // One scan of the readings yields all three counts through a row-value assignment.
  s += "UPDATE \"Mask Definition Table\" SET (Failed_0, Failed_1, Failed_2) = (SELECT " + counts +
       " FROM \"Readings Data Table\") WHERE " + first_mask + ";\n";
  // The station minimum is applied only when threshold 3 is set and positive.
  if (set.is_set(3) && set.values[3] > 0) {
    const std::string usable_a =
        "substr(Mask_A, 1, 3) = 'RAW' AND NOT ReadingDataType LIKE '*MERGED*'";
    // Collects the stations with fewer usable level-A readings than the minimum: a station with 96
    // gives COUNT(*) 96 < 97 and is short.
    s += "CREATE TEMP TABLE short AS SELECT SurveyLine, Station FROM \"Readings Data Table\" "
         "WHERE " +
         usable_a + " GROUP BY SurveyLine, Station HAVING COUNT(*) < " + number(set.values[3]) +
         ";\n";
    // Only the usable readings of a short station become SKPB; readings already skipped at level A
    // keep their code.
    s += "UPDATE \"Readings Data Table\" SET Mask_B = 'SKPB' WHERE " + usable_a +
         " AND (SurveyLine, Station) IN (SELECT SurveyLine, Station FROM temp.short);\n";
  }
  // The level-B override runs after the SKPB step, so a user's RAWB reverses that skip as well.
  s += "UPDATE \"Readings Data Table\" SET Mask_B = 'RAWB' WHERE Mask_UB = 'RAWB' AND "
       "substr(Mask_B, 1, 3) = 'SKP';\n";
  // The key's VELDAR_TEXT collation matches the survey's line comparison, and the keyed table lets
  // the per-station lookup below seek instead of scan.
  s += "CREATE TEMP TABLE usable (SurveyLine TEXT COLLATE VELDAR_TEXT, Station REAL, n INTEGER, "
       "PRIMARY KEY (SurveyLine, Station)) WITHOUT ROWID;\n";
  s += "INSERT INTO temp.usable SELECT SurveyLine, Station, COUNT(*) FROM \"Readings Data "
       "Table\" WHERE substr(Mask_B, 1, 3) = 'RAW' GROUP BY SurveyLine, Station;\n";
  // Stations with no usable level-B reading get 0 through COALESCE.
  s += "UPDATE \"Station Data Table\" AS S SET NumberRepeats = COALESCE((SELECT n FROM "
       "temp.usable AS u WHERE u.SurveyLine = S.SurveyLine AND u.Station = S.Station), 0);\n";
  // Must follow the repeats update, since it counts the stations left with no usable repeat.
  s += "UPDATE \"Mask Definition Table\" SET Failed_3 = (SELECT COUNT(*) FROM \"Station Data "
       "Table\" WHERE NumberRepeats <= 0) WHERE " +
       first_mask + ";\n";
  s += "COMMIT;\n";
  return s;
}

// One timed run of apply_thresholds: its times, the set it was given (whose failure counts main
// prints) and the connection's settings.
struct Ours {
  double wall = 0, cpu = 0;
  survey::ThresholdSet set;
  std::string settings;
};

// Only the apply_thresholds call is timed; opening the database is excluded, and a failed call
// ends the benchmark.
Ours run_ours(const std::string& path) {
  Quiet ui;
  veldar::db::Database db = veldar::db::Database::open(path);
  Ours r;
  r.set = the_set();
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpu_self();
  if (!survey::apply_thresholds(db, r.set, "Station", ui)) std::exit(1);
  r.cpu = cpu_self() - c0;
  r.wall = since(t0);
  r.settings = connection_settings([&](const char* sql) { return db.scalar(sql).as_text(); });
  return r;
}

// Readings whose masks differ, stations whose repeats differ, and whether the failure counts
// differ, between the two copies.
long long differences(const std::string& a, const std::string& b) {
  // The second copy is attached to the first, and rows are paired by ID (by rowid in the
  // mask-definition table); the three counts are summed into one number.
  veldar::db::Database db = veldar::db::Database::open(a);
  db.execute("ATTACH DATABASE ? AS other", {b});
  long long n =
      db.scalar(
            "SELECT COUNT(*) FROM main.[Readings Data Table] AS x JOIN other.[Readings Data "
            "Table] AS y ON x.ID = y.ID WHERE x.Mask_A IS NOT y.Mask_A COLLATE BINARY OR "
            "x.Mask_B IS NOT y.Mask_B COLLATE BINARY")
          .as_int();
  n += db.scalar(
             "SELECT COUNT(*) FROM main.[Station Data Table] AS x JOIN other.[Station Data "
             "Table] AS y ON x.ID = y.ID WHERE x.NumberRepeats IS NOT y.NumberRepeats")
           .as_int();
  n += db.scalar(
             "SELECT COUNT(*) FROM main.[Mask Definition Table] AS x JOIN other.[Mask "
             "Definition Table] AS y ON x.rowid = y.rowid WHERE x.Failed_0 IS NOT y.Failed_0 "
             "OR x.Failed_1 IS NOT y.Failed_1 OR x.Failed_2 IS NOT y.Failed_2 OR x.Failed_3 "
             "IS NOT y.Failed_3")
           .as_int();
  db.execute("DETACH DATABASE other");
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // An empty first argument falls back to the built-in extension path.
  const std::string extension = argc > 1 && *argv[1] != 0 ? argv[1] : VELDAR_SQLITE_EXTENSION;
  // A RUNS that is not a number reads as 0 and is raised to 1.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string script = hand_written(the_set());
  // With VELDAR_BENCH_DUMP set, the script is printed and nothing is timed.
  if (std::getenv("VELDAR_BENCH_DUMP") != nullptr) {
    std::fputs(script.c_str(), stdout);
    return 0;
  }
  Series ours, shell;
  Ours last;
  // diff stays -1 until the first run compares the two copies.
  long long diff = -1, short_stations = 0, short_readings = 0, stations = 0;
  for (int run = 0; run < runs; ++run) {
    // Each side gets a fresh copy of the same data every run, ours first, then the shell's.
    const std::string ours_path = fresh_copy("thresholds-ours.mdb");
    last = run_ours(ours_path);
    ours.add(last.wall, last.cpu);
    const std::string shell_path = fresh_copy("thresholds-shell.mdb");
    const auto t0 = std::chrono::steady_clock::now();
    // The shell's CPU time is read from the finished child processes; its wall time includes
    // starting the shell.
    const double c0 = cpu_children();
    if (time_shell_script(shell_path, script, extension) < 0) {
      std::fprintf(stderr, "the sqlite3 shell failed on the hand-written statements\n");
      return 1;
    }
    shell.add(since(t0), cpu_children() - c0);
    // The results are compared and counted on the first run only, so later runs only add timings.
    if (run == 0) {
      diff = differences(ours_path, shell_path);
      veldar::db::Database db = veldar::db::Database::open(ours_path);
      short_readings =
          db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE Mask_B = 'SKPB'").as_int();
      short_stations = db.scalar(
                             "SELECT COUNT(*) FROM (SELECT DISTINCT SurveyLine, Station "
                             "FROM [Readings Data Table] WHERE Mask_B = 'SKPB')")
                           .as_int();
      stations = db.scalar("SELECT COUNT(*) FROM [Station Data Table]").as_int();
    }
    std::filesystem::remove(ours_path);
    std::filesystem::remove(shell_path);
    std::printf("run %d: ours %.2f s (CPU %.2f s), shell %.2f s (CPU %.2f s)\n", run + 1,
                ours.wall.back(), ours.cpu.back(), shell.wall.back(), shell.cpu.back());
    std::fflush(stdout);
  }
  // The thresholds and failure counts shown are those of the last run.
  const auto& set = last.set;
  std::printf(
      "thresholds: current below %g, above %g, cycles below %g, usable readings per "
      "station below %g\n",
      set.values[0], set.values[1], set.values[2], set.values[3]);
  std::printf(
      "failures: current low %lld, high %lld, cycles %lld, stations without a usable "
      "repeat %lld\n",
      set.failed[0], set.failed[1], set.failed[2], set.failed[3]);
  std::printf(
      "stations that fall short of the minimum: %lld of %lld (%lld readings marked "
      "SKPB)\n",
      short_stations, stations, short_readings);
  // Fails after printing the counts, since without short stations the SKPB path goes untested.
  if (short_stations == 0) {
    std::fprintf(stderr, "no station falls short: the case is not exercised\n");
    return 1;
  }
  // The temporary string's c_str stays valid until printf returns, because it lives to the end of
  // the full expression.
  std::printf(
      "results equal (masks of every reading, repeats of every station, failure "
      "counts): %s\n",
      diff == 0 ? "yes" : ("NO, " + std::to_string(diff) + " differences").c_str());
  std::printf("ours: %s (as the program's connection has them)\n", last.settings.c_str());
  print_durability("sqlite3 shell", "DEFAULT");
  std::printf("medians of %d interleaved runs:\n", runs);
  std::printf("  apply_thresholds:                      %.2f s wall, %.2f s CPU\n",
              ours.wall_median(), ours.cpu_median());
  std::printf("  sqlite3 shell, hand-written UPDATEs:   %.2f s wall, %.2f s CPU\n",
              shell.wall_median(), shell.cpu_median());
  print_ratio("  ours / shell", ours, shell, 1.0);
  return 0;
}
