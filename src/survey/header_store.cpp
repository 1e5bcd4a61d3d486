/*
 * Saves the survey header into six database tables and reads it back. store_header works on a
 * normalised copy of the header. Inside one db::Transaction it edits or adds the single rows of
 * the survey, transmitter and receiver tables through first_row_for_write, and it deletes and
 * reinserts the antenna, comment and topography rows with IDs counted from 1. The antenna row
 * count becomes the receiver's channel count, so the antenna rows must be stored first.
 * load_header fills a fresh header from the same tables and replaces the caller's header only
 * after every read succeeds; the display coordinate is written by a header save only while the
 * stored one is blank.
 */
#include "survey/header_store.hpp"

#include "common/text.hpp"
#include "common/version.hpp"
#include "database/recordset.hpp"

namespace veldar::survey {

namespace {

using db::Value;

// Every stored text goes through blank_to_space here, so all the store paths share one conversion
// for texts.
Value text(std::string_view s) { return Value(blank_to_space(s)); }
// Dates are stored as ISO text; stored_date reads them back with from_iso.
Value date(DateTime d) { return Value(to_iso(d)); }

// A null field and a text that from_iso cannot parse both give a default DateTime, so a bad date
// does not stop a load.
DateTime stored_date(const Value& v) {
  if (v.is_null()) return DateTime{};
  return from_iso(v.as_text()).value_or(DateTime{});
}

// The header's integer fields are std::int32_t, so the engine's as_int result is narrowed with a
// static_cast.
std::int32_t stored_long(const Value& v) { return static_cast<std::int32_t>(v.as_int()); }

// The first row of a single-row table, opened for edit, or a new row with `id`.
db::Recordset first_row_for_write(db::Database& db, std::string_view table, Value id) {
  // The table is opened by name without ORDER BY, so the row edited is simply the first one the
  // recordset yields.
  db::Recordset rs = db.open_recordset(table);
  // An empty table gets a new row with the caller's ID: the survey and receiver tables pass the
  // integer 1, the transmitter table passes the text "1".
  if (rs.eof()) {
    rs.add_new();
    rs.set_field("ID", std::move(id));
  } else {
    // Either branch leaves the row in edit mode, and the caller must call update() after its
    // set_field calls for anything to be written.
    rs.edit();
  }
  return rs;
}

void store_survey_row(db::Database& db, const SurveyHeader& h,
                      std::string_view display_coordinate) {
  db::Recordset rs = first_row_for_write(db, "[Survey Header]", 1);
  // The version is stored as "V" followed by version_number_text(), so each save records the
  // program version that wrote the row.
  rs.set_field("VeldarVersion", "V" + version_number_text());
  rs.set_field("SurveyName", text(h.survey_name));
  rs.set_field("SurveyContact", text(h.contact));
  rs.set_field("SurveyReportNumber", text(h.report_number));
  rs.set_field("SurveyCost", h.survey_cost);
  rs.set_field("SurveyCostCode", text(h.cost_code));
  rs.set_field("SurveyDays", h.production_days);
  rs.set_field("SurveyStart", date(h.start_date));
  rs.set_field("SurveyFinish", date(h.finish_date));
  rs.set_field("SurveyJobNumber", text(h.job_number));
  rs.set_field("SurveyContractor", text(h.contractor));
  rs.set_field("SurveyOperatorName", text(h.operator_name));
  rs.set_field("SurveyProductionCost", h.production_cost);
  rs.set_field("SurveyProductionRate", h.production_rate);
  rs.set_field("PowerlineFilterFreq", h.powerline_filter);
  rs.set_field("SurveyMapSheets", text(h.map_sheets));
  rs.set_field("SurveyMapProjection", text(h.projection));
  rs.set_field("SurveyHemisphere", text(h.hemisphere));
  rs.set_field("SurveyMapDatum", text(h.datum));
  rs.set_field("SurveySpheroid", text(h.spheroid));
  rs.set_field("GridAzimuth", h.grid_azimuth);
  rs.set_field("LocalXorigin", h.local_x_origin);
  rs.set_field("LocalYorigin", h.local_y_origin);
  rs.set_field("MapXorigin", h.map_x_origin);
  rs.set_field("MapYorigin", h.map_y_origin);
  rs.set_field("MapZoneNumber", h.zone);
  rs.set_field("SurveyElevation", h.survey_elevation);
  rs.set_field("SurveyTopoComment", text(h.topo_comment));
  // The survey keeps the coordinate it was given first; a header save never changes it.
  if (db.has_field("Survey Header", "DisplayCoordinate") &&
      trim(rs.field("DisplayCoordinate").as_text()).empty()) {
    // This runs only when the column exists and the stored value trims to empty, which includes
    // the single blank written for an empty text.
    rs.set_field("DisplayCoordinate", text(display_coordinate));
  }
  // One update() writes every field set above in one step.
  rs.update();
}

void store_transmitter_row(db::Database& db, const SurveyHeader& h) {
  db::Recordset rs = first_row_for_write(db, "[Transmitter Data Table]", "1");
  rs.set_field("SurveyTxModel", text(h.tx_model));
  rs.set_field("SurveyTxSerial", text(h.tx_serial));
  rs.set_field("SurveyGenerator", text(h.generator_model));
  rs.set_field("SurveyTxDutyCycle", h.duty_cycle);
  rs.set_field("SurveyTxTurnOn", h.turn_on);
  rs.set_field("SurveyTxTurnOff", h.turn_off);
  rs.update();
}

// Deletes all antenna rows and then inserts one row per defined channel. IDs count only the
// defined channels, so defined slots 1, 3 and 7 would become IDs 1, 2 and 3, and the function
// returns 3.
int store_antenna_rows(db::Database& db, const ChannelSlots& channels) {
  db.execute("DELETE * FROM [Antenna Data Table]");
  int id = 0;
  for (const ChannelDefinition& c : channels) {
    if (!c.defined()) continue;
    ++id;
    // Units that trim to empty are stored as kDefaultUnits instead. Parameters are bound in the
    // same order as the column list.
    db.execute(
        "INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntDevice, "
        "SurveyAntComponent, SurveyAntUnits, SurveyAntSide, SurveyAntArea, SurveyAntGain, "
        "SurveyAntOffsetX, SurveyAntOffsetY, SurveyAntDelay, SurveyAntAliasDelay, "
        "SurveyAntTxFreq, SurveyAntTxSideX, SurveyAntTxSideY, SurveyAntTxTurns, "
        "SurveyAntTxDelay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, text(c.name), text(c.device), text(c.component),
         text(trim(c.units).empty() ? std::string(kDefaultUnits) : c.units), c.side, c.area, c.gain,
         c.offset_x, c.offset_y, c.antenna_delay, c.alias_delay, c.tx_frequency, c.tx_side_x,
         c.tx_side_y, c.tx_turns, c.tx_delay});
  }
  // The count of rows inserted; store_header writes it to the receiver row as SurveyNumChannels.
  return id;
}

void store_receiver_row(db::Database& db, const SurveyHeader& h, int channels) {
  db::Recordset rs = first_row_for_write(db, "[Receiver Data Table]", 1);
  rs.set_field("SurveyRxModel", text(h.rx_model));
  rs.set_field("SurveyRxSerial", text(h.rx_serial));
  rs.set_field("SurveyRxArray", text(h.rx_array));
  rs.set_field("SurveyFrequency", h.base_frequency);
  // This value comes from store_antenna_rows, not from the header itself, so it always matches the
  // number of antenna rows just written.
  rs.set_field("SurveyNumChannels", channels);
  rs.update();
}

void store_comment_rows(db::Database& db, const std::string& comments) {
  // Old pieces are deleted first, so a shorter comment leaves no stale trailing rows.
  db.execute("DELETE * FROM [Survey Comments]");
  int id = 0;
  // Pieces are stored exactly: a blank at either end of a piece belongs to the text.
  for (std::string& piece : comment_pieces(comments)) {
    // Pieces are moved in directly without text(), and IDs follow piece order; load_header joins
    // them back in ID order.
    db.execute("INSERT INTO [Survey Comments] (ID, SurveyComments) VALUES (?, ?)",
               {++id, std::move(piece)});
  }
}

void store_topo_rows(db::Database& db, const std::vector<TopoPoint>& points) {
  // The topography rows are replaced as a whole, like the antenna and comment rows.
  db.execute("DELETE * FROM [Topo Table]");
  int id = 0;
  for (const TopoPoint& p : points) {
    // Each point's three texts go through text(), and IDs follow vector order, which load_header
    // restores with ORDER BY ID.
    db.execute(
        "INSERT INTO [Topo Table] (ID, LocalEasting, LocalNorthing, Elevation) "
        "VALUES (?, ?, ?, ?)",
        {++id, text(p.easting), text(p.northing), text(p.elevation)});
  }
}

}  // namespace

// Each pass takes whatever prefix cut_to_width returns and removes exactly that many bytes from
// the front, so joining the pieces reproduces the input byte for byte.
std::vector<std::string> comment_pieces(std::string_view comments) {
  std::vector<std::string> pieces;
  while (!comments.empty()) {
    std::string piece = cut_to_width(comments, kCommentPieceLength);
    // The fallback guarantees progress: an empty cut would otherwise leave `comments` unchanged
    // and the loop would never end.
    if (piece.empty()) piece = std::string(comments);  // cannot happen with a positive length
    comments.remove_prefix(piece.size());
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

void store_header(db::Database& db, SurveyHeader& header, HeaderFlags& flags,
                  std::string_view display_coordinate, bool& changes_pending) {
  // The work is done on a copy, so if any table write throws, the caller's header is left
  // untouched.
  SurveyHeader h = header;
  normalise_header(h);
  // Compacting first is what makes the antenna IDs follow slot order.
  compact_channels(h.channels);

  // All six table writes happen between constructing the transaction and calling commit().
  db::Transaction transaction(db);
  store_survey_row(db, h, display_coordinate);
  store_transmitter_row(db, h);
  // The antenna rows must be stored before the receiver row, because the receiver takes their
  // count.
  const int channels = store_antenna_rows(db, h.channels);
  store_receiver_row(db, h, channels);
  store_comment_rows(db, h.comments);
  store_topo_rows(db, h.elevations);
  transaction.commit();

  // Only compaction is applied to the caller's header, so its slots line up with the IDs just
  // stored. Normalisation affects only what was written to the database.
  compact_channels(header.channels);
  // These are reached only after commit, so a failed store leaves changes_pending and
  // file_out_of_date as they were.
  changes_pending = true;
  flags.file_out_of_date = false;
}

// Rows are read in ID order into consecutive slots, skipping rows whose name trims to empty, and
// reading stops once every slot is filled. For example, IDs 1 to 3 with a blank ID 2 fill slots 0
// and 1.
ChannelSlots load_channel_definitions(db::Database& db) {
  ChannelSlots slots;
  db::Recordset rs = db.open_recordset("SELECT * FROM [Antenna Data Table] ORDER BY ID",
                                       db::RecordsetKind::Snapshot);
  std::size_t slot = 0;
  for (; !rs.eof() && slot < slots.size(); rs.move_next()) {
    ChannelDefinition c;
    c.name = rs.field("SurveyAntName").as_text();
    // `continue` still runs the loop's move_next, so a skipped row uses no slot.
    if (trim(c.name).empty()) continue;
    c.device = rs.field("SurveyAntDevice").as_text();
    c.component = rs.field("SurveyAntComponent").as_text();
    c.units = rs.field("SurveyAntUnits").as_text();
    c.side = rs.field("SurveyAntSide").as_float();
    c.area = rs.field("SurveyAntArea").as_float();
    c.gain = rs.field("SurveyAntGain").as_float();
    c.offset_x = rs.field("SurveyAntOffsetX").as_float();
    c.offset_y = rs.field("SurveyAntOffsetY").as_float();
    c.antenna_delay = rs.field("SurveyAntDelay").as_float();
    c.alias_delay = rs.field("SurveyAntAliasDelay").as_float();
    c.tx_frequency = rs.field("SurveyAntTxFreq").as_float();
    c.tx_side_x = rs.field("SurveyAntTxSideX").as_float();
    c.tx_side_y = rs.field("SurveyAntTxSideY").as_float();
    c.tx_turns = stored_long(rs.field("SurveyAntTxTurns"));
    c.tx_delay = rs.field("SurveyAntTxDelay").as_float();
    // Each loaded channel is normalised the same way normalise_header normalises channel slots.
    normalise_channel(c);
    slots[slot++] = std::move(c);
  }
  return slots;
}

std::vector<LineHeader> load_line_headers(db::Database& db) {
  std::vector<LineHeader> lines;
  db::Recordset rs = db.open_recordset(
      "SELECT Operator, JobNumber FROM [Line List Table] "
      "ORDER BY ID",
      db::RecordsetKind::Snapshot);
  for (; !rs.eof(); rs.move_next()) {
    // Operator and job number are trimmed, giving one entry per row in ID order.
    lines.push_back({trim(rs.field("Operator").as_text()), trim(rs.field("JobNumber").as_text())});
  }
  return lines;
}

// The match is case-insensitive after trimming: " txid " gives "TxID", and anything else,
// including empty text, gives "Station".
std::string display_coordinate_name(std::string_view stored) {
  const std::string name = trim(stored);
  if (equals_ignore_case(name, "TXID")) return "TxID";
  if (equals_ignore_case(name, "RXID")) return "RxID";
  return "Station";
}

// A null or blank value gives nullopt. Any other value is canonicalised, so an unrecognised text
// comes back as "Station".
std::optional<std::string> stored_display_coordinate(db::Database& db) {
  if (!db.has_field("Survey Header", "DisplayCoordinate")) return std::nullopt;
  const db::Value v =
      db.scalar("SELECT DisplayCoordinate FROM [Survey Header] ORDER BY ID LIMIT 1");
  if (v.is_null() || trim(v.as_text()).empty()) return std::nullopt;
  return display_coordinate_name(v.as_text());
}

// Edits the first row in ID order. The argument is canonicalised first, so "rxid" stores "RxID"
// and an unknown name stores "Station".
bool store_display_coordinate(db::Database& db, std::string_view display_coordinate) {
  if (!db.has_field("Survey Header", "DisplayCoordinate")) return false;
  db::Recordset rs = db.open_recordset("SELECT * FROM [Survey Header] ORDER BY ID");
  if (rs.eof()) return false;
  rs.edit();
  rs.set_field("DisplayCoordinate", text(display_coordinate_name(display_coordinate)));
  rs.update();
  return true;
}

void load_header(db::Database& db, SurveyHeader& header, HeaderFlags& flags,
                 std::string* display_coordinate) {
  SurveyHeader h;
  // Only these two fields carry over from the caller; every other field starts from SurveyHeader's
  // defaults and is filled from the tables.
  h.thresholds = header.thresholds;
  h.user_overrides = header.user_overrides;
  // This default stays when the survey table has no row or no DisplayCoordinate column.
  std::string coordinate = "Station";

  {
    db::Recordset rs =
        db.open_recordset("SELECT * FROM [Survey Header] ORDER BY ID", db::RecordsetKind::Snapshot);
    // An empty table leaves the survey fields at their defaults rather than failing.
    if (!rs.eof()) {
      h.survey_name = rs.field("SurveyName").as_text();
      h.contact = rs.field("SurveyContact").as_text();
      h.report_number = rs.field("SurveyReportNumber").as_text();
      h.survey_cost = stored_long(rs.field("SurveyCost"));
      h.cost_code = rs.field("SurveyCostCode").as_text();
      h.production_days = stored_long(rs.field("SurveyDays"));
      h.start_date = stored_date(rs.field("SurveyStart"));
      h.finish_date = stored_date(rs.field("SurveyFinish"));
      h.job_number = rs.field("SurveyJobNumber").as_text();
      h.contractor = rs.field("SurveyContractor").as_text();
      h.operator_name = rs.field("SurveyOperatorName").as_text();
      h.production_cost = stored_long(rs.field("SurveyProductionCost"));
      h.production_rate = stored_long(rs.field("SurveyProductionRate"));
      h.powerline_filter = rs.field("PowerlineFilterFreq").as_float();
      h.map_sheets = rs.field("SurveyMapSheets").as_text();
      h.projection = rs.field("SurveyMapProjection").as_text();
      h.hemisphere = rs.field("SurveyHemisphere").as_text();
      h.datum = rs.field("SurveyMapDatum").as_text();
      h.spheroid = rs.field("SurveySpheroid").as_text();
      h.grid_azimuth = rs.field("GridAzimuth").as_float();
      h.local_x_origin = rs.field("LocalXorigin").as_double();
      h.local_y_origin = rs.field("LocalYorigin").as_double();
      h.map_x_origin = rs.field("MapXorigin").as_double();
      h.map_y_origin = rs.field("MapYorigin").as_double();
      h.zone = stored_long(rs.field("MapZoneNumber"));
      h.survey_elevation = rs.field("SurveyElevation").as_float();
      h.topo_comment = rs.field("SurveyTopoComment").as_text();
      if (db.has_field("Survey Header", "DisplayCoordinate")) {
        coordinate = display_coordinate_name(rs.field("DisplayCoordinate").as_text());
      }
    }
  }
  {
    // Opened by table name without ORDER BY, the same way first_row_for_write picks the row it
    // edits.
    db::Recordset rs = db.open_recordset("[Transmitter Data Table]", db::RecordsetKind::Snapshot);
    if (!rs.eof()) {
      h.tx_model = rs.field("SurveyTxModel").as_text();
      h.tx_serial = rs.field("SurveyTxSerial").as_text();
      h.generator_model = rs.field("SurveyGenerator").as_text();
      h.duty_cycle = rs.field("SurveyTxDutyCycle").as_float();
      h.turn_on = rs.field("SurveyTxTurnOn").as_float();
      h.turn_off = rs.field("SurveyTxTurnOff").as_float();
    }
  }
  {
    db::Recordset rs = db.open_recordset("SELECT * FROM [Receiver Data Table] ORDER BY ID",
                                         db::RecordsetKind::Snapshot);
    if (!rs.eof()) {
      h.rx_model = rs.field("SurveyRxModel").as_text();
      h.rx_serial = rs.field("SurveyRxSerial").as_text();
      h.rx_array = rs.field("SurveyRxArray").as_text();
      h.base_frequency = rs.field("SurveyFrequency").as_float();
    }
  }
  h.channels = load_channel_definitions(db);
  {
    db::Recordset rs = db.open_recordset("SELECT SurveyComments FROM [Survey Comments] ORDER BY ID",
                                         db::RecordsetKind::Snapshot);
    // Concatenating the pieces in ID order rebuilds the text that comment_pieces split when it was
    // stored.
    for (; !rs.eof(); rs.move_next()) h.comments += rs.field("SurveyComments").as_text();
  }
  {
    db::Recordset rs =
        db.open_recordset("SELECT * FROM [Topo Table] ORDER BY ID", db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      h.elevations.push_back({rs.field("LocalEasting").as_text(),
                              rs.field("LocalNorthing").as_text(),
                              rs.field("Elevation").as_text()});
    }
  }
  // Loaded texts are trimmed and cut to the same widths a store applies.
  normalise_header(h);

  // The caller's header is replaced only here, so an exception earlier leaves it and the flags
  // unchanged.
  header = std::move(h);
  flags.ready = true;
  // The out parameter is optional, and a null pointer skips it.
  if (display_coordinate != nullptr) *display_coordinate = coordinate;
}

}  // namespace veldar::survey
