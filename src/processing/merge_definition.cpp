/*
 * Reads, writes and checks the merge definitions held in [Merge Technique Table], and converts
 * between them and the merge panel. Loading turns each row into a trimmed MergeDefinition through
 * definition_from. Storing pads every slot to a fixed width and, inside one transaction, updates
 * the row of that name or inserts a row with a new ID. Panel settings must pass
 * merge_settings_problem before capture_merge_settings turns them into a definition, and
 * merge_panel_view maps a definition back onto the panel's option, text and scale boxes.
 */
#include "processing/merge_definition.hpp"

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/identifiers.hpp"
#include "database/recordset.hpp"
#include "survey/channel_definition.hpp"
#include "survey/time_windows.hpp"

namespace veldar::processing {
namespace {

// The order matters: info[i] is read from and written to MergeInfo(i+1), and the array's eight
// entries match the definition's eight slots.
const char* const kInfoColumns[8] = {"MergeInfo1", "MergeInfo2", "MergeInfo3", "MergeInfo4",
                                     "MergeInfo5", "MergeInfo6", "MergeInfo7", "MergeInfo8"};

// A slot as the table keeps it: one blank when empty, else padded to the column's width.
std::string slot_text(std::string_view text) {
  // The text is cut to 32 characters and padded back to 32, so "abc" is stored as "abc" followed
  // by 29 blanks; an empty result is stored as a single blank instead.
  const std::string cut = survey::fit_text(text, kMergeTextWidth);
  if (cut.empty()) return " ";
  return pad_right(cut, kMergeTextWidth);
}

// Every text is trimmed, which undoes slot_text's padding, so a slot stored as " " comes back as
// "".
MergeDefinition definition_from(const db::Recordset& rs) {
  MergeDefinition d;
  d.name = trim(rs.field("MergeName").as_text());
  d.technique = static_cast<int>(rs.field("MergeTechnique").as_int());
  for (std::size_t i = 0; i < d.info.size(); ++i) d.info[i] = trim(rs.field(kInfoColumns[i]).as_text());
  return d;
}

// "1" ticked, "0" clear, as the panel writes a check box's value.
std::string check_text(bool ticked) { return ticked ? "1" : "0"; }

}  // namespace

MergeDefinition default_merge_definition() { return MergeDefinition{}; }

// The name is trimmed and compared without regard to case, so " median " gives 2.
int merge_method_code(std::string_view name) {
  const std::string t = trim(name);
  if (equals_ignore_case(t, "Mean")) return 1;
  if (equals_ignore_case(t, "Median")) return 2;
  if (equals_ignore_case(t, "Minimum")) return 3;
  if (equals_ignore_case(t, "Maximum")) return 4;
  return 0;
}

std::vector<StoredMerge> load_merge_definitions(db::Database& db) {
  std::vector<StoredMerge> out;
  db::Recordset rs =
      db.open_recordset("SELECT * FROM [Merge Technique Table] ORDER BY ID", db::RecordsetKind::Snapshot);
  for (; !rs.eof(); rs.move_next()) {
    StoredMerge m;
    m.id = rs.field("ID").as_int();
    m.definition = definition_from(rs);
    // A row missing either column is still loaded, but it is marked so that callers can skip it.
    m.runnable = !rs.field("MergeName").is_null() && !rs.field("MergeTechnique").is_null();
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<MergeDefinition> load_merge_definition(db::Database& db, std::string_view name) {
  db::Recordset rs = db.open_recordset("SELECT * FROM [Merge Technique Table] WHERE MergeName = ? "
                                       "ORDER BY ID",
                                       db::RecordsetKind::Snapshot, {trim(name)});
  // When no row has this name, the first row by ID is returned instead; a caller can only tell the
  // two cases apart by comparing the returned name.
  if (!rs.eof()) return definition_from(rs);
  db::Recordset first = db.open_recordset("SELECT * FROM [Merge Technique Table] ORDER BY ID",
                                          db::RecordsetKind::Snapshot);
  if (first.eof()) return std::nullopt;
  return definition_from(first);
}

void store_merge_definition(db::Database& db, const MergeDefinition& d) {
  db::Transaction tx(db);
  // The name is cut to width but not padded, unlike the info slots, so the lookup and the stored
  // MergeName compare the same text.
  const std::string name = survey::fit_text(d.name, kMergeTextWidth);
  const db::Value existing =
      db.scalar("SELECT ID FROM [Merge Technique Table] WHERE MergeName = ? ORDER BY ID", {name});
  // The bound values follow the placeholder order of both statements: name, technique, the eight
  // slots, then ID last.
  std::vector<db::Value> values{db::Value(name), db::Value(d.technique)};
  for (const std::string& slot : d.info) values.emplace_back(slot_text(slot));
  if (existing.is_null()) {
    values.emplace_back(db.next_id("Merge Technique Table"));
    db.execute("INSERT INTO [Merge Technique Table] (MergeName, MergeTechnique, MergeInfo1, "
               "MergeInfo2, MergeInfo3, MergeInfo4, MergeInfo5, MergeInfo6, MergeInfo7, "
               "MergeInfo8, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               values);
  } else {
    values.push_back(existing);
    db.execute("UPDATE [Merge Technique Table] SET MergeName = ?, MergeTechnique = ?, "
               "MergeInfo1 = ?, MergeInfo2 = ?, MergeInfo3 = ?, MergeInfo4 = ?, MergeInfo5 = ?, "
               "MergeInfo6 = ?, MergeInfo7 = ?, MergeInfo8 = ? WHERE ID = ?",
               values);
  }
  // The write becomes permanent only here; an exception thrown by execute leaves this line
  // unreached.
  tx.commit();
}

bool store_default_merge_if_empty(db::Database& db) {
  if (db.scalar("SELECT COUNT(*) FROM [Merge Technique Table]").as_int() > 0) return false;
  store_merge_definition(db, default_merge_definition());
  return true;
}

std::optional<std::string> merge_name_problem(std::string_view name) {
  // The channel-name rules are reused, and a message starting with "The descriptive name" gets
  // that prefix replaced. For example, "The descriptive name contains..." becomes "The name for
  // the merged channel contains...".
  if (std::optional<std::string> problem = survey::channel_name_problem(name)) {
    const std::string own = "The descriptive name";
    std::string text = *problem;
    if (text.rfind(own, 0) == 0) text = "The name for the merged channel" + text.substr(own.size());
    return text;
  }
  // The name becomes two column names of [Receiver Delay Times].
  for (const std::string& column :
       {survey::window_delay_column(name), survey::window_width_column(name)}) {
    // The delay column and the width column are checked separately, and the first problem found is
    // reported.
    if (std::optional<std::string> problem = db::identifier_problem(column)) {
      return "The name for the merged channel cannot be used for its time windows: " + *problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> merge_settings_problem(const MergeSettings& s, int window_count) {
  const std::string name = trim(s.name);
  if (name.empty()) return "No name for the merged channel has been defined";
  // The prefix test ignores case, so "mergedA" passes; a name shorter than six characters, such as
  // "Merge", fails.
  if (to_upper(name.substr(0, 6)) != "MERGED") {
    return "The name for the merged channel must start with the keyword \"Merged\" ";
  }
  // The name is too long exactly when cutting it to 32 characters shortens it.
  if (survey::cut_to_width(name, kMergeTextWidth).size() < name.size()) {
    return "The name for the merged channel must be no more than 32 characters long";
  }
  if (std::optional<std::string> problem = merge_name_problem(name)) return problem;
  const std::string early = trim(s.early);
  const std::string late = trim(s.late);
  if (early.empty()) return "No early time channel has been selected";
  if (late.empty()) return "No late time channel has been selected";
  if (equals_ignore_case(early, late)) return "The early and late time channels must be distinct";
  // The merge replaces every reading of its own name: it would overwrite its own input.
  if (equals_ignore_case(name, early) || equals_ignore_case(name, late)) {
    return "The name for the merged channel must differ from the early and late time channels";
  }
  if (merge_method_code(s.method) == 0) return "No data reduction method has been selected";
  // Any technique other than 1 or 3 is checked as a threshold, through text[1].
  if (s.technique == kMergeAtTime) {
    const std::optional<double> t = parse_number(trim(s.text[2]));
    if (!t) return "The specified crossover time is invalid ";
    if (!(*t > 0)) return "The crossover time must be positive";
  } else if (s.technique == kMergeAtWindow) {
    const std::optional<double> k = parse_number(trim(s.text[0]));
    if (!k) return "The specified crossover channel is invalid ";
    if (*k < 1) return "The crossover channel must be positive";
    if (*k > window_count) return "The crossover channel must less than the number of delays";
  } else {
    const std::optional<double> v = parse_number(trim(s.text[1]));
    if (!v) return "The specified crossover voltage is invalid";
    if (!(*v > 0)) return "The crossover voltage must be positive";
  }
  return std::nullopt;
}

MergeDefinition capture_merge_settings(const MergeSettings& s) {
  MergeDefinition d;
  d.name = trim(s.name);
  d.technique = s.technique;
  // info[3] always takes text[0], whatever the technique. Only the technique's own scale box and
  // parameter box fill info[4] and info[5], and the last two slots stay empty.
  d.info = {trim(s.early), trim(s.late), trim(s.method), trim(s.text[0]), "", "", "", ""};
  switch (s.technique) {
    case kMergeAtWindow:
      d.info[4] = check_text(s.scale[0]);
      break;
    case kMergeAtTime:
      d.info[5] = trim(s.text[2]);
      d.info[4] = check_text(s.scale[2]);
      break;
    default:
      d.info[5] = trim(s.text[1]);
      d.info[4] = check_text(s.scale[1]);
      break;
  }
  return d;
}

MergePanelView merge_panel_view(const MergeDefinition& d) {
  MergePanelView v;
  v.early = d.early();
  v.late = d.late();
  v.method = d.method();
  const auto numeric = [](const std::string& text) { return parse_number(trim(text)).has_value(); };
  // Box 0 shows the stored switch window for every technique; the time and threshold branches then
  // replace all three boxes.
  v.text = {d.switch_window(), "", ""};
  if (d.technique == kMergeAtTime) {
    v.option = 2;
    v.scale_box = 2;
    v.text = {"", "", numeric(d.parameter()) ? d.parameter() : "10"};
  } else if (d.technique == kMergeAtWindow) {
    v.option = 0;
    v.scale_box = 0;
  } else {
    v.option = 1;
    v.scale_box = 1;
    v.text = {"", numeric(d.parameter()) ? d.parameter() : "1", ""};
  }
  const std::optional<double> scale = parse_number(trim(d.scale()));
  // The box is ticked when the flag is missing, not numeric, or exactly 1; a stored "0" leaves it
  // clear.
  v.scale_ticked = !scale || *scale == 1.0;
  return v;
}

}  // namespace veldar::processing
