/*
 * Serves the time channel dialogue of one channel definition. It loads the channel's delay and
 * transmitter values and its time windows, turns the windows into grid rows, checks single cell
 * edits against the neighbouring windows, checks the text fields, and saves everything in one
 * transaction. Values travel as text in TimeChannelValues from load_time_channels to
 * check_time_channel_values and save_time_channels. Windows are held as centre and width. Grid
 * rows count from 1, while the windows vector counts from 0.
 */
#include "survey/time_channels.hpp"

#include <fmt/format.h>

#include <cmath>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "survey/channel_definition.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {

namespace {

std::string grid_value(float v, bool scientific) {
  return scientific ? format_scientific_3(v) : format_fixed(v, 3);
}

GridRow row_texts(const TimeWindows& windows, int row, bool loaded) {
  const TimeWindow& w = windows[static_cast<std::size_t>(row - 1)];
  // Small centres switch to scientific form only in loaded rows. Rows redrawn after an edit always
  // use format_fixed with 3, so a centre of 0.05 shows as "5.000E-2" after loading but in fixed
  // form after an edit.
  const bool scientific = loaded && w.centre < 0.1f;
  return {std::to_string(row), grid_value(w.centre, scientific), grid_value(w.start(), scientific),
          grid_value(w.end(), scientific), grid_value(w.width, scientific)};
}

// Carries the message for the caller to show; the windows are not touched.
CellEdit refuse(std::string message) { return {CellEdit::Outcome::Refused, std::move(message)}; }

}  // namespace

std::string format_scientific_3(float v) {
  if (!std::isfinite(v)) return format_general(v);
  // fmt's E form with 3 decimals always prints a sign and at least two exponent digits.
  std::string text = fmt::format("{:.3E}", v);  // "5.000E-02"
  const std::size_t e = text.find('E');
  // e + 2 skips the "E" and the sign; any shorter text is returned unchanged.
  if (e == std::string::npos || e + 2 > text.size()) return text;
  std::string exponent = text.substr(e + 2);
  const std::size_t first = exponent.find_first_not_of('0');
  // Leading zeros of the exponent are stripped, so "5.000E-02" becomes "5.000E-2" and "1.000E+00"
  // becomes "1.000E+0".
  exponent = first == std::string::npos ? "0" : exponent.substr(first);
  return text.substr(0, e + 2) + exponent;
}

std::string time_channels_caption(std::string_view channel_name) {
  return "Time Channel Information for : " + std::string(channel_name);
}

std::optional<TimeChannelData> load_time_channels(db::Database& db, std::string_view channel_name,
                                                  Interaction& ui) {
  // Ordering by ID means that, when several rows share the name, the first one supplies the
  // values.
  db::Recordset rs =
      db.open_recordset("SELECT * FROM [Antenna Data Table] WHERE SurveyAntName = ? ORDER BY ID",
                        db::RecordsetKind::Snapshot, {std::string(channel_name)});
  if (rs.eof()) {
    ui.message("Selected channel definition was not found");
    return std::nullopt;
  }
  TimeChannelData data;
  // Numbers are shown through format_general, and the turns through as_int as a whole number.
  data.values.alias_delay = format_general(rs.field("SurveyAntAliasDelay").as_float());
  data.values.antenna_delay = format_general(rs.field("SurveyAntDelay").as_float());
  data.values.tx_delay = format_general(rs.field("SurveyAntTxDelay").as_float());
  data.values.tx_frequency = format_general(rs.field("SurveyAntTxFreq").as_float());
  data.values.tx_side_x = format_general(rs.field("SurveyAntTxSideX").as_float());
  data.values.tx_side_y = format_general(rs.field("SurveyAntTxSideY").as_float());
  data.values.tx_turns = std::to_string(rs.field("SurveyAntTxTurns").as_int());
  // The window lookup gets the trimmed name, while the query above used the name as given.
  data.windows = load_windows(db, trim(channel_name));
  return data;
}

std::vector<std::string> load_definitions_from_entries(const std::vector<std::string>& menu_entries,
                                                       std::string_view channel_name) {
  std::vector<std::string> out;
  for (const std::string& name : menu_entries) {
    // Merged entries, blank entries and the channel itself (compared trimmed and ignoring case)
    // are left out. Other entries keep their original text.
    if (is_merged_name(name) || trim(name).empty()) continue;
    if (equals_ignore_case(trim(name), trim(channel_name))) continue;
    out.push_back(name);
  }
  return out;
}

GridRow time_channel_grid_headings() { return {" Window", " Centre", " Start", " End", " Width"}; }

GridRow time_channel_grid_row(const TimeWindows& windows, int row) {
  return row_texts(windows, row, true);
}

GridRow time_channel_edited_row(const TimeWindows& windows, int row) {
  return row_texts(windows, row, false);
}

std::vector<GridRow> time_channel_grid_rows(const TimeWindows& windows) {
  std::vector<GridRow> rows;
  // Rows are numbered from 1, as row_texts expects.
  for (int k = 1; k <= static_cast<int>(windows.size()); ++k) {
    rows.push_back(time_channel_grid_row(windows, k));
  }
  return rows;
}

bool cell_opens_editor(WindowColumn column, std::string_view cell_text) {
  // Other cells open only when their text already parses as a number greater than 0, so blank
  // cells stay closed.
  if (column == WindowColumn::Window) return false;
  const std::optional<double> v = parse_number(cell_text);
  return v && *v > 0.0;
}

CellEdit edit_window_cell(TimeWindows& windows, int row, WindowColumn column,
                          std::string_view text) {
  // Out-of-range rows and the Window column give a default CellEdit and change nothing.
  if (row < 1 || row > static_cast<int>(windows.size()) || column == WindowColumn::Window) {
    return {};
  }
  const std::string typed = trim(text);
  // Blank input, and the heading text "Window", are ignored in the same way.
  if (typed.empty() || typed == "Window") return {};
  const std::optional<double> parsed = single_number(typed);
  if (!parsed) return refuse("The specified value is not valid");
  if (*parsed <= 0.0) return refuse("The specified value must be positive");
  // The value is narrowed to float only after the positivity check, since windows hold floats.
  const float v = static_cast<float>(*parsed);

  const std::size_t i = static_cast<std::size_t>(row - 1);
  const TimeWindow* previous = i > 0 ? &windows[i - 1] : nullptr;
  const TimeWindow* next = i + 1 < windows.size() ? &windows[i + 1] : nullptr;
  // Edits go to a copy that is written back only after every check has passed, so a refusal leaves
  // windows as they were.
  TimeWindow w = windows[i];

  constexpr const char* kStartBelowPrevious =
      "The new window start is invalid as it makes the centre of the window less than that for "
      "the previous window";
  constexpr const char* kEndAboveNext =
      "The new window start is invalid as it makes the centre of the window larger than that for "
      "the next window";

  switch (column) {
    // The start moves and the end stays. With an end of 12, typing 9 gives centre 10.5 and width
    // 3, and that centre must still lie strictly between the neighbouring centres.
    case WindowColumn::Start: {
      const float end = w.end();
      if (v >= end) return refuse("The new window start must be less than the window end");
      w = {(v + end) / 2.0f, end - v};
      if (previous != nullptr && w.centre <= previous->centre) return refuse(kStartBelowPrevious);
      if (next != nullptr && w.centre >= next->centre) return refuse(kEndAboveNext);
      break;
    }
    // The end moves and the start stays. With a start of 8, typing 13 gives centre 10.5 and width
    // 5. Here the next window is checked first, so its message wins when both checks fail.
    case WindowColumn::End: {
      const float start = w.start();
      if (v <= start) return refuse("The new window end must be greater than the window start");
      w = {(start + v) / 2.0f, v - start};
      if (next != nullptr && w.centre >= next->centre) return refuse(kEndAboveNext);
      if (previous != nullptr && w.centre <= previous->centre) return refuse(kStartBelowPrevious);
      break;
    }
    // The width is kept. The new centre must lie strictly between the neighbouring centres and
    // keep the start at or above 0, so a width of 4 refuses any centre below 2.
    case WindowColumn::Centre:
      if (next != nullptr && v >= next->centre) {
        return refuse("The new window centre must be less than that for the next window");
      }
      if (previous != nullptr && v <= previous->centre) {
        return refuse("The new window centre must be larger than that for the previous window");
      }
      if (v - w.width / 2.0f < 0.0f) {
        return refuse(
            "The new window centre is invalid as it makes the start of the window "
            "negative");
      }
      w.centre = v;
      break;
    // The centre is kept, so the order of centres cannot change and only the start is checked. For
    // example, a centre of 3 refuses any width above 6.
    case WindowColumn::Width:
      if (w.centre - v / 2.0f < 0.0f) {
        return refuse(
            "The new window width is invalid as it makes the start of the window "
            "negative");
      }
      w.width = v;
      break;
    case WindowColumn::Window:
      return {};
  }
  windows[i] = w;
  // A Changed outcome carries no message.
  return {CellEdit::Outcome::Changed, {}};
}

std::string check_time_channel_values(const TimeChannelValues& values) {
  struct Check {
    // Refers to the caller's string, so the checks table must not outlive values.
    const std::string& text;
    bool positive;  // greater than 0, else not negative
    const char* invalid;
    const char* out_of_range;
    // Turns are parsed with long_number, and all other fields with single_number.
    bool turns;
  };
  const Check checks[] = {
      {values.alias_delay, false, "The Alias Delay is not valid",
       "The Alias Delay must be non-negative", false},
      {values.antenna_delay, false, "The Antenna Delay is not valid",
       "The Antenna Delay must be non-negative", false},
      {values.tx_delay, false, "The Tx Delay is not valid", "The Tx Delay must be non-negative",
       false},
      {values.tx_side_x, true, "The Tx Side X is not valid", "The Tx Side X must be positive",
       false},
      {values.tx_side_y, true, "The Tx Side Y is not valid", "The Tx Side Y must be positive",
       false},
      {values.tx_turns, true, "The Tx Turns is not valid", "The Tx Turns must be positive", true},
      {values.tx_frequency, true, "The Tx frequency is not valid",
       "The Tx frequency must be positive", false},
  };
  // Fields are checked in table order, and the first failure's message is returned; an empty
  // string means all seven are valid. Positive checks refuse 0, while non-negative checks allow
  // it.
  for (const Check& c : checks) {
    const std::optional<double> v = c.turns ? long_number(c.text) : single_number(c.text);
    if (!v) return c.invalid;
    if (c.positive ? !(*v > 0.0) : *v < 0.0) return c.out_of_range;
  }
  return {};
}

bool save_time_channels(db::Database& db, std::string_view channel_name,
                        const TimeChannelValues& values, const TimeWindows& windows,
                        bool& changes_pending, Interaction& ui,
                        const StandingRecordsetHooks& hooks) {
  const std::string problem = check_time_channel_values(values);
  if (!problem.empty()) {
    ui.message(problem);
    return false;
  }
  const std::string name = trim(channel_name);
  // Each text is parsed again here, and text that parse_number cannot read is stored as 0.
  auto value = [](const std::string& text) {
    return static_cast<float>(parse_number(text).value_or(0.0));
  };
  try {
    db::Transaction transaction(db);
    // Every row with the trimmed name is updated, and the turns are rounded half to even before
    // being stored.
    db.execute(
        "UPDATE [Antenna Data Table] SET SurveyAntAliasDelay = ?, SurveyAntDelay = ?, "
        "SurveyAntTxDelay = ?, SurveyAntTxFreq = ?, SurveyAntTxSideX = ?, SurveyAntTxSideY = ?, "
        "SurveyAntTxTurns = ? WHERE SurveyAntName = ?",
        {value(values.alias_delay), value(values.antenna_delay), value(values.tx_delay),
         value(values.tx_frequency), value(values.tx_side_x), value(values.tx_side_y),
         round_half_even(parse_number(values.tx_turns).value_or(0.0)), name});
    bool write_flag = true;
    bool stored = false;
    // The windows are written inside the same transaction. When store_windows returns false, the
    // function returns before commit, so the antenna update is not committed either.
    if (!store_windows(db, name, write_flag, windows, stored, ui, hooks)) return false;
    transaction.commit();
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while storing the time channel information for : " + name + "\n" +
               e.description());
    return false;
  }
  // The flag is set only after commit, so a refused or failed save leaves it as it was.
  changes_pending = true;
  return true;
}

}  // namespace veldar::survey
