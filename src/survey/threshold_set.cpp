/*
 * Builds, checks, stores and applies a ThresholdSet. check_thresholds turns four text boxes into
 * values. store_thresholds and load_thresholds keep the set in [Mask Definition Table].
 * apply_thresholds, inside one transaction, rewrites the level A and B masks of every reading,
 * recounts the usable repeats of each station, and writes the four failure counts into the set and
 * into the first table row. A threshold that is not set holds kThresholdNull and is skipped by
 * every check and SQL condition.
 */
#include "survey/threshold_set.hpp"

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/lifecycle.hpp"
#include "database/recordset.hpp"

namespace veldar::survey {

ThresholdSet null_threshold_set() {
  // The four values keep the struct's not-set default, so nothing is applied.
  ThresholdSet s;
  s.file_name = "NULL";
  s.description = "No thresholds to be applied";
  return s;
}

ThresholdSet default_threshold_set() {
  ThresholdSet s;
  // In ThresholdIndex order: 2 A minimum current, 28 A maximum current, 8 cycles and 1 repeat.
  s.values = {2.0f, 28.0f, 8.0f, 1.0f};
  s.file_name = "DEFAULT";
  s.description = "Typical Survey Thresholds";
  return s;
}

std::string threshold_box_text(float value) {
  // A value that is not set gives an empty box, which check_thresholds reads back as
  // kThresholdNull.
  return is_threshold_set(value) ? format_general(value) : std::string();
}

int check_thresholds(const std::array<std::string, 4>& boxes, const std::string& description,
                     ThresholdSet& set, Interaction& ui) {
  // Values go into a local array first, so set changes only after every check below has passed.
  std::array<float, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (trim(boxes[i]).empty()) {
      v[i] = kThresholdNull;
      continue;
    }
    // Only the emptiness test trims; the box goes to parse_single as typed.
    auto parsed = parse_single(boxes[i]);
    if (!parsed) {
      ui.message(std::string("The type A threshold is invalid for ") + kThresholdPanelLabels[i]);
      return -1;
    }
    v[i] = *parsed;
  }
  auto set_at = [&](int i) { return is_threshold_set(v[static_cast<std::size_t>(i)]); };
  const char* problem = nullptr;
  // Checks run in this order, and only the first problem is reported. For example, a minimum of 30
  // and a maximum of 28 pass both positivity checks and stop at the larger-than check. Minimum and
  // maximum are compared only when both are set.
  if (set_at(kMinCurrent) && v[kMinCurrent] <= 0) {
    problem = "The minimum current must be positive";
  } else if (set_at(kMaxCurrent) && v[kMaxCurrent] <= 0) {
    problem = "The maximum current must be positive";
  } else if (set_at(kMinCurrent) && set_at(kMaxCurrent) && v[kMinCurrent] >= v[kMaxCurrent]) {
    problem = "The maximum current must be larger than the minimum current";
  } else if (set_at(kMinCycles) && v[kMinCycles] <= 0) {
    problem = "The minimum number of cycles must be positive";
  } else if (set_at(kMinRepeats) && v[kMinRepeats] <= 0) {
    problem = "The minimum number of repeats must be positive";
  }
  if (problem != nullptr) {
    ui.message(problem);
    return -1;
  }
  set.values = v;
  set.description = description;
  return 0;
}

namespace {

// The conditions of the current and cycles thresholds, values bound.
struct Condition {
  std::string where;
  db::Value value;
};

// Builds the value bound for one threshold. The cycles case rounds half to even, so 7.5 binds 8
// and 8.5 binds 8 as well.
Condition condition(int i, float threshold) {
  switch (i) {
    case kMinCurrent:
      return {"TransmitterCurrent > -1e32 AND TransmitterCurrent < ?", db::Value(threshold)};
    case kMaxCurrent:
      return {"TransmitterCurrent > -1e32 AND TransmitterCurrent > ?", db::Value(threshold)};
    default:
      return {"NumberCycles > 0 AND NumberCycles < ?",
              db::Value(round_half_even(static_cast<double>(threshold)))};
  }
}

}  // namespace

bool apply_thresholds(db::Database& db, ThresholdSet& set, std::string_view display_coordinate,
                      Interaction& ui) {
  // The coordinate column is bracketed so that its name can be used inside the SQL below.
  const std::string column = "[" + db::display_coordinate_column(display_coordinate) + "]";
  // These counts stay local until after commit, so an engine error leaves set.failed as it was.
  std::array<long long, 4> failed{0, 0, 0, 0};
  try {
    BusyScope busy(ui);
    db::Transaction tx(db);
    // Level A in one pass, as the rules build it up: the field mask, the user's override of it,
    // the current and cycles thresholds on what is still usable, then the level-A overrides.
    // Level B starts as a copy. Only rows whose masks change are written. Codes are written in
    // four characters, as every mask column holds them.
    const std::string fails =
        "(? IS NOT NULL AND TransmitterCurrent > -1e32 AND TransmitterCurrent < ?) OR "
        "(? IS NOT NULL AND TransmitterCurrent > -1e32 AND TransmitterCurrent > ?) OR "
        "(? IS NOT NULL AND NumberCycles > 0 AND NumberCycles < ?)";
    // The user's level-0 override wins ('RAW' or 'SKP'). Failing that, the field's 'SKPF' is kept,
    // and everything else starts as 'RAW '.
    const std::string a0 =
        "(CASE WHEN Mask_U = 'RAW' THEN 'RAW ' WHEN Mask_U = 'SKP' THEN 'SKP ' "
        "WHEN FieldMask = 'SKPF' THEN 'SKPF' ELSE 'RAW ' END)";
    // Only readings that are still 'RAW ' are tested, and one failing threshold makes them 'SKPA'.
    // For example, with a minimum current of 2, a reading at 1.5 A and no override becomes 'SKPA'.
    const std::string a1 =
        "(CASE WHEN " + a0 + " = 'RAW ' AND (" + fails + ") THEN 'SKPA' ELSE " + a0 + " END)";
    // A Mask_UA of 'RAWA' brings back any skipped reading, and 'SKP' skips a usable one. So the
    // 1.5 A reading above ends as 'RAWA' when its Mask_UA is 'RAWA'.
    const std::string a = "(CASE WHEN Mask_UA = 'RAWA' AND " + a1 +
                          " IN ('SKP ', 'SKPF', 'SKPA') THEN 'RAWA' WHEN Mask_UA = 'SKP' AND " +
                          a1 + " = 'RAW ' THEN 'SKP ' ELSE " + a1 + " END)";
    std::vector<db::Value> limits;
    // Each of the three SQL thresholds fills two slots with the same value: one for the IS NOT
    // NULL test and one for the comparison, giving six values in the order of fails. A threshold
    // that is not set leaves both slots as a default db::Value.
    for (int i = kMinCurrent; i <= kMinCycles; ++i) {
      db::Value v;
      if (set.is_set(i)) v = condition(i, set.values[static_cast<std::size_t>(i)]).value;
      limits.push_back(v);
      limits.push_back(v);
    }
    // The expression of a uses the six limits twice in a1 (four times in a): bind in order.
    std::vector<db::Value> params;
    auto add_limits = [&](int times) {
      for (int t = 0; t < times; ++t) params.insert(params.end(), limits.begin(), limits.end());
    };
    add_limits(3);  // Mask_A = a (a holds a1, with its six limits, three times)
    add_limits(3);  // Mask_B = a
    add_limits(3);  // WHERE Mask_A IS NOT a
    add_limits(3);  // OR Mask_B IS NOT a
    // Only rows whose masks differ are written. COLLATE BINARY makes a difference in case alone
    // count as a change.
    db.execute("UPDATE [Readings Data Table] SET Mask_A = " + a + ", Mask_B = " + a +
                   " WHERE Mask_A IS NOT " + a + " COLLATE BINARY OR Mask_B IS NOT " + a +
                   " COLLATE BINARY",
               params);
    // The failure counts of the three thresholds, over every reading.
    {
      // Binds limits once, in the order of fails. Overrides do not reduce these counts.
      db::Recordset counts = db.open_recordset(
          "SELECT SUM(? IS NOT NULL AND TransmitterCurrent > -1e32 AND TransmitterCurrent < ?) AS "
          "F0, SUM(? IS NOT NULL AND TransmitterCurrent > -1e32 AND TransmitterCurrent > ?) AS F1, "
          "SUM(? IS NOT NULL AND NumberCycles > 0 AND NumberCycles < ?) AS F2 FROM [Readings Data "
          "Table]",
          db::RecordsetKind::Snapshot, limits);
      for (int i = 0; i < 3; ++i) {
        // Each SUM adds up one comparison per reading, giving the number of readings that match.
        failed[static_cast<std::size_t>(i)] = counts.field("F" + std::to_string(i)).as_int();
      }
    }  // the cursor is done before the tables below are changed
    // Level B: stations with too few usable measured readings.
    // Usable readings per position: one pass over the readings, not one query per station.
    db.execute("DROP TABLE IF EXISTS temp.station_counts");
    // There is one row per line and coordinate. The key allows each position only once per fill,
    // which is why the table is emptied between the two fills below.
    db.execute(
        "CREATE TEMP TABLE station_counts (SurveyLine TEXT COLLATE VELDAR_TEXT, Coord REAL, "
        "UsableA LONG, UsableB LONG, PRIMARY KEY (SurveyLine, Coord))");
    // Without a positive minimum of repeats, level B keeps its copy of level A from the first
    // update.
    const bool repeats = set.is_set(kMinRepeats) && set.values[kMinRepeats] > 0;
    // For example, with a minimum of 3 repeats, a station whose line and coordinate hold only 2
    // readings with Mask_A matching 'RAW*' gets Mask_B 'SKPB' on those two. A station with no
    // counted readings takes 0 through COALESCE.
    if (repeats) {
      db.execute(
          "INSERT INTO temp.station_counts (SurveyLine, Coord, UsableA) SELECT "
          "SurveyLine, " +
          column +
          ", COUNT(ID) FROM [Readings Data Table] WHERE "
          "Mask_A LIKE 'RAW*' AND NOT ReadingDataType LIKE '*MERGED*' GROUP BY "
          "SurveyLine, " +
          column);
      // Merged readings are never counted, so they are never marked either.
      db.execute(
          "UPDATE [Readings Data Table] SET Mask_B = 'SKPB' WHERE Mask_A LIKE 'RAW*' AND NOT "
          "ReadingDataType LIKE '*MERGED*' AND EXISTS (SELECT 1 FROM [Station Data Table] AS S "
          "WHERE S.SurveyLine = [Readings Data Table].SurveyLine AND S.Station = [Readings Data "
          "Table]." +
              column +
              " AND COALESCE((SELECT UsableA FROM temp.station_counts AS C "
              "WHERE C.SurveyLine = S.SurveyLine AND C.Coord = S.Station), 0) < ?)",
          {db::Value(set.values[kMinRepeats])});
      // The table is emptied, not dropped, so the UsableB fill below reuses the same table and
      // key.
      db.execute("DELETE FROM temp.station_counts");
    }
    // The level-B override pass runs only when some reading has a non-blank Mask_UB.
    if (db.scalar("SELECT COUNT(ID) as Num FROM [Readings Data Table] WHERE trim(Mask_UB) <> ''")
            .as_int() > 0) {
      // A 'RAWB' override brings back readings skipped at level B, both 'SKPB' and skips copied
      // from level A.
      db.execute(
          "UPDATE [Readings Data Table] SET Mask_B = 'RAWB' WHERE Mask_UB = 'RAWB' AND "
          "Mask_B LIKE 'SKP*'");
    }
    // Usable repeats of every station, and the stations left with none.
    db.execute("INSERT INTO temp.station_counts (SurveyLine, Coord, UsableB) SELECT SurveyLine, " +
               column +
               ", COUNT(ID) FROM [Readings Data Table] WHERE Mask_B LIKE 'RAW*' "
               "GROUP BY SurveyLine, " +
               column);
    // Every station is updated, and one with no usable level-B reading gets 0 instead of NULL.
    db.execute(
        "UPDATE [Station Data Table] SET NumberRepeats = COALESCE((SELECT UsableB FROM "
        "temp.station_counts AS C WHERE C.SurveyLine = [Station Data Table].SurveyLine "
        "AND C.Coord = [Station Data Table].Station), 0)");
    db.execute("DROP TABLE temp.station_counts");
    // This fourth count covers stations, while the other three cover readings.
    failed[3] =
        db.scalar("SELECT Count(ID) AS Num FROM [Station Data Table] WHERE NumberRepeats <= 0")
            .as_int();
    // Only the first row by rowid is written.
    db.execute(
        "UPDATE [Mask Definition Table] SET Failed_0 = ?, Failed_1 = ?, Failed_2 = ?, "
        "Failed_3 = ? WHERE rowid = (SELECT rowid FROM [Mask Definition Table] ORDER BY "
        "rowid LIMIT 1)",
        {failed[0], failed[1], failed[2], failed[3]});
    // Nothing above is kept unless this commit is reached.
    tx.commit();
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while applying the thresholds to the database: " +
               e.description());
    return false;
  }
  // The counts reach the set only after a successful commit.
  set.failed = failed;
  return true;
}

void store_thresholds(db::Database& db, const ThresholdSet& set) {
  // An empty table gets a new row with ID 1. Otherwise the row the recordset opens on is edited.
  db::Transaction tx(db);
  db::Recordset rs = db.open_recordset("[Mask Definition Table]");
  if (rs.eof()) {
    rs.add_new();
    rs.set_field("ID", 1);
  } else {
    rs.edit();
  }
  rs.set_field("MaskFile", blank_to_space(set.file_name));
  std::string description = trim(set.description);
  // The description is trimmed first, then cut to 80 characters.
  if (description.size() > 80) description.resize(80);
  rs.set_field("MaskDescription", blank_to_space(description));
  // Values are written as they are, so a threshold that is not set is stored as kThresholdNull.
  // load_thresholds also maps a NULL field to kThresholdNull.
  rs.set_field("CurrentMin", set.values[0]);
  rs.set_field("CurrentMax", set.values[1]);
  rs.set_field("CyclesMin", set.values[2]);
  rs.set_field("RepeatsMin", set.values[3]);
  rs.set_field("Failed_0", set.failed[0]);
  rs.set_field("Failed_1", set.failed[1]);
  rs.set_field("Failed_2", set.failed[2]);
  rs.set_field("Failed_3", set.failed[3]);
  rs.update();
  tx.commit();
}

std::optional<ThresholdSet> load_thresholds(db::Database& db) {
  db::Recordset rs = db.open_recordset("[Mask Definition Table]", db::RecordsetKind::Snapshot);
  // An empty table gives no set at all, not a default one.
  if (rs.eof()) return std::nullopt;
  ThresholdSet s;
  s.file_name = trim(rs.field("MaskFile").as_text());
  s.description = trim(rs.field("MaskDescription").as_text());
  const char* values[] = {"CurrentMin", "CurrentMax", "CyclesMin", "RepeatsMin"};
  const char* counts[] = {"Failed_0", "Failed_1", "Failed_2", "Failed_3"};
  for (std::size_t i = 0; i < 4; ++i) {
    const db::Value& v = rs.field(values[i]);
    s.values[i] = v.is_null() ? kThresholdNull : v.as_float();
    s.failed[i] = rs.field(counts[i]).as_int();
  }
  return s;
}

}  // namespace veldar::survey
