/*
 * Holds the fixed schema of a survey database and builds a new database file from it.
 * survey_tables() gives sixteen table definitions, each a bracketed table name, column
 * declarations and indexes. creation_statements() turns one definition into its CREATE TABLE and
 * CREATE INDEX texts. create_database() runs every table's statements in list order inside one
 * transaction, then commits and closes. A step counter advances as each table finishes, so a
 * failure can be reported together with how far creation got.
 */
#include "database/schema.hpp"

#include "database/engine.hpp"

namespace veldar::db {

// The list is a function-local static, built on the first call and shared by reference for the
// rest of the run. Column entries are "Name TYPE" strings that are pasted into CREATE TABLE
// unchanged. Index entries are {name, comma-separated columns, primary}, and the columns text is
// also pasted unchanged. So a composite key such as "ID, SurveyLine" in the Readings Block Table
// becomes part of the index statement as written.
const std::vector<TableDefinition>& survey_tables() {
  static const std::vector<TableDefinition> tables = {
      {"Header Block Table",
       {"ID LONG", "SurveyDateTime DATETIME", "MachineEPROM TEXT(16)", "Operator TEXT(80)",
        "JobNumber TEXT(32)", "SurveyLine TEXT(32)", "FileID LONG", "BlockNumber LONG"},
       {{"Header Block Index", "ID", true}}},
      {"Header Data Table",
       {"ID LONG", "HeaderID LONG", "Channel LONG", "FilterType TEXT(10)", "Filter TEXT(16)",
        "SignalToNoise LONG", "Passed SINGLE"},
       {{"Header Data Index", "ID", true}}},
      {"Transmitter Data Table",
       {"ID TEXT(5)", "SurveyTxModel TEXT(32)", "SurveyTxSerial TEXT(32)",
        "SurveyGenerator TEXT(16)", "SurveyTxDutyCycle SINGLE", "SurveyTxTurnOn SINGLE",
        "SurveyTxTurnOff SINGLE"},
       {{"Transmitter Data Index", "ID", true}}},
      {"Receiver Data Table",
       {"ID LONG", "SurveyRxModel TEXT(32)", "SurveyRxSerial TEXT(32)", "SurveyRxArray TEXT(32)",
        "SurveyFrequency SINGLE", "SurveyNumChannels LONG"},
       {{"Receiver Data Index", "ID", true}}},
      {"Antenna Data Table",
       {"ID LONG", "SurveyAntName TEXT(32)", "SurveyAntDevice TEXT(32)",
        "SurveyAntComponent TEXT(32)", "SurveyAntUnits TEXT(16)", "SurveyAntSide SINGLE",
        "SurveyAntArea SINGLE", "SurveyAntGain SINGLE", "SurveyAntOffsetX SINGLE",
        "SurveyAntOffsetY SINGLE", "SurveyAntDelay SINGLE", "SurveyAntAliasDelay SINGLE",
        "SurveyAntTxFreq SINGLE", "SurveyAntTxSideX SINGLE", "SurveyAntTxSideY SINGLE",
        "SurveyAntTxTurns LONG", "SurveyAntTxDelay SINGLE"},
       {{"Antenna Data Index", "ID", true}}},
      {"Line List Table",
       {"ID LONG", "Line TEXT(32)", "MachineEPROM TEXT(16)", "Operator TEXT(32)",
        "JobNumber TEXT(32)"},
       {{"Line List Index", "ID", true}}},
      {"Receiver Delay Times", {"ID LONG"}, {{"Receiver Delay Index", "ID", true}}},
      {"Readings Block Table",
       {"ID LONG", "HeaderID LONG", "JobNumber TEXT(10)", "ReadingDateTime DATETIME",
        "SurveyLine TEXT(32)", "ReadingVoltage SINGLE", "TransmitterLocation DOUBLE",
        "ReceiverLocation DOUBLE", "BlockNumber LONG", "TransmitterCurrent SINGLE"},
       {{"Readings Block Index", "ID, SurveyLine", true}}},
      {"Readings Data Table",
       {"ID LONG",
        "HeaderID LONG",
        "ReadingID LONG",
        "BlockNumber LONG",
        "RawChannel LONG",
        "ReadingDateTime DATETIME",
        "SurveyLine TEXT(32)",
        "Station SINGLE",
        "RxID SINGLE",
        "TxID SINGLE",
        "TransmitterCurrent SINGLE",
        "ReadingVoltage SINGLE",
        "ReadingFrequency SINGLE",
        "NumberCycles LONG",
        "ContactResistance SINGLE",
        "SelfPotential SINGLE",
        "ReadingDataType TEXT(32)",
        "InterpolatedFrom TEXT(32)",
        "Gain TEXT(4)",
        "Attenuator TEXT(4)",
        "Filter TEXT(32)",
        "SoftwareVersion TEXT(16)",
        "DataMultiplier SINGLE",
        "DataBinary LONGBINARY",
        "FieldMask TEXT(4)",
        "Mask_A TEXT(4)",
        "Mask_B TEXT(4)",
        "Mask_U TEXT(4)",
        "Mask_UA TEXT(4)",
        "Mask_UB TEXT(4)"},
       {{"Readings Data Index", "ReadingDataType, SurveyLine, Station, ID", true},
        {"ReadingsReadingDataTypeIndex", "ReadingDataType", false},
        {"ReadingsSurveyLineIndex", "SurveyLine", false},
        {"ReadingsStationIndex", "Station", false},
        {"ReadingsIDIndex", "ID", false}}},
      {"Station Data Table",
       {"ID LONG", "SurveyLine TEXT(32)", "Station SINGLE", "NumberRepeats LONG"},
       {{"Station Data Index", "SurveyLine, Station, ID", true},
        {"StationSurveyLineIndex", "SurveyLine", false},
        {"StationStationIndex", "Station", false},
        {"StationIDIndex", "ID", false}}},
      {"Survey Header",
       {"ID LONG",
        "VeldarVersion TEXT(16)",
        "SurveyName TEXT(80)",
        "SurveyContact TEXT(64)",
        "SurveyReportNumber TEXT(64)",
        "SurveyCost LONG",
        "SurveyCostCode TEXT(16)",
        "SurveyDays LONG",
        "SurveyStart DATETIME",
        "SurveyFinish DATETIME",
        "SurveyJobNumber TEXT(10)",
        "SurveyContractor TEXT(64)",
        "SurveyOperatorName TEXT(80)",
        "SurveyProductionCost LONG",
        "SurveyProductionRate LONG",
        "PowerlineFilterFreq SINGLE",
        "SurveyMapSheets TEXT(80)",
        "SurveyMapProjection TEXT(20)",
        "SurveyHemisphere TEXT(20)",
        "SurveyMapDatum TEXT(20)",
        "SurveySpheroid TEXT(20)",
        "GridAzimuth SINGLE",
        "LocalXorigin SINGLE",
        "LocalYorigin SINGLE",
        "MapXorigin DOUBLE",
        "MapYorigin DOUBLE",
        "MapZoneNumber LONG",
        "SurveyElevation SINGLE",
        "SurveyTopoComment TEXT(64)"},
       {{"Survey Header Index", "ID", true}}},
      {"Survey Comments", {"ID LONG", "SurveyComments TEXT(255)"}, {{"Comments Index", "ID", true}}},
      {"Survey Data Files", {"ID LONG", "SurveyFile TEXT(255)"}, {{"File Index", "ID", true}}},
      {"Mask Definition Table",
       {"ID LONG", "MaskFile TEXT(255)", "MaskDescription TEXT(80)", "CurrentMin SINGLE",
        "CurrentMax SINGLE", "CyclesMin SINGLE", "RepeatsMin SINGLE", "Failed_0 LONG",
        "Failed_1 LONG", "Failed_2 LONG", "Failed_3 LONG"},
       {{"Mask Definition Index", "ID", true}}},
      {"Topo Table",
       {"ID LONG", "LocalEasting TEXT(16)", "LocalNorthing TEXT(16)", "Elevation TEXT(16)"},
       {{"Topo Index", "ID", true}}},
      {"Merge Technique Table",
       {"ID LONG", "MergeName TEXT(32)", "MergeTechnique LONG", "MergeInfo1 TEXT(32)",
        "MergeInfo2 TEXT(32)", "MergeInfo3 TEXT(32)", "MergeInfo4 TEXT(32)",
        "MergeInfo5 TEXT(32)", "MergeInfo6 TEXT(32)", "MergeInfo7 TEXT(32)",
        "MergeInfo8 TEXT(32)"},
       {{"Merge Technique Index", "ID", true}}},
  };
  return tables;
}

// For "Survey Comments" this yields "CREATE TABLE [Survey Comments] (ID LONG, SurveyComments
// TEXT(255))" and then "CREATE UNIQUE INDEX [Comments Index] ON [Survey Comments](ID) WITH
// PRIMARY". Table and index names are bracketed so names with blanks survive, but column names are
// not, so each column name must be a single word.
std::vector<std::string> creation_statements(const TableDefinition& table) {
  std::vector<std::string> out;
  std::string create = "CREATE TABLE [" + table.name + "] (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) create += ", ";
    create += table.columns[i];
  }
  create += ")";
  out.push_back(create);
  // Indexes are emitted in list order after the table. A primary index becomes UNIQUE and gets
  // WITH PRIMARY. Every other index, such as the four lookup indexes on the Readings Data Table,
  // is a plain non-unique index.
  for (const auto& index : table.indexes) {
    std::string s = std::string(index.primary ? "CREATE UNIQUE INDEX [" : "CREATE INDEX [") +
                    index.name + "] ON [" + table.name + "](" + index.columns + ")";
    if (index.primary) s += " WITH PRIMARY";
    out.push_back(s);
  }
  return out;
}

// step starts at 1 and rises by one after each table completes. A failure while building the k-th
// table (1-based) therefore reports k. Database::create failing and the first table failing both
// report 1. A failure at commit or close, after all sixteen tables, reports 17.
CreateResult create_database(const std::string& path, Interaction& ui) {
  CreateResult result;
  int step = 1;
  // The scope lasts until return, so it also covers the error message shown in the catch block.
  BusyScope busy(ui);
  // Declared outside the try so the catch block can still close it after a failure.
  Database db;
  try {
    db = Database::create(path, kGeneralLocale);
    // One transaction: a failure leaves no half-built schema behind in the file.
    Transaction tx(db);
    for (const auto& table : survey_tables()) {
      for (const auto& statement : creation_statements(table)) db.execute(statement);
      ++step;
    }
    tx.commit();
    // Closing comes after the commit, so a successful result means the schema was committed and
    // the file released.
    db.close();
    result.ok = true;
    // failed_step is 0 only on success, alongside ok.
    result.failed_step = 0;
  } catch (const EngineError& e) {
    // Only EngineError is caught here. Any other exception passes out of create_database with
    // result unset.
    result.failed_step = step;
    result.error = e.description();
    result.error_number = e.number();
    db.close();
    ui.message("An error occured while creating the database");
  }
  return result;
}

}  // namespace veldar::db
