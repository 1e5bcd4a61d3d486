#pragma once
// A small survey for the channel merge: two channels with their antenna rows and windows,
// station rows and readings written directly. The default survey has one station, L1 at 100,
// whose repeats reduce by hand to
//   Early (4 windows at 0.1 0.2 0.4 0.8 ms, area 100): mean 11 7 6 3, std 1 1 0 1
//       (two RAW repeats 10 8 6 4 and 12 6 6 2; a third, skipped, repeat of 100s takes no part)
//   Late (5 windows at 0.2 0.4 0.8 1.6 3.2 ms, area 400): mean 5 4 3 1 0.5, std 1 1 1 0 0
//       (two RAW repeats 4 3 2 1 0.5 and 6 5 4 1 0.5)
// Every reading has current 10 A and gain "1" (gain factor 2).
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "survey/time_windows.hpp"
#include "app/recording_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::processing::testing {

inline std::string padded_line(const std::string& line) {
  std::string s = line;
  s.resize(32, ' ');
  return s;
}

struct Reading {
  std::string line;
  float station;
  std::string channel;
  std::vector<float> values;
  std::string mask_b = "RAW";
  float tx = -1e32f;  // the station when not given
  float rx = -1e32f;
  double current = 10.0;
  std::string gain = "1";
};

class MergeSurvey {
  veldar::testing::TempDir dir_;

 public:
  std::string path;
  db::Database db;
  long long next_reading = 1;
  long long next_station = 1;

  MergeSurvey() {
    veldar::testing::RecordingInteraction ui;
    path = dir_.file("survey.mdb");
    if (!db::create_database(path, ui).ok) throw std::runtime_error("fixture database");
    db = db::Database::open(path);
  }

  void add_channel(const std::string& name, float area, const survey::TimeWindows& windows) {
    const long long id = db.next_id("Antenna Data Table");
    db.execute("INSERT INTO [Antenna Data Table] (ID, SurveyAntName, SurveyAntDevice, "
               "SurveyAntComponent, SurveyAntUnits, SurveyAntSide, SurveyAntArea, SurveyAntGain, "
               "SurveyAntOffsetX, SurveyAntOffsetY, SurveyAntDelay, SurveyAntAliasDelay, "
               "SurveyAntTxFreq, SurveyAntTxSideX, SurveyAntTxSideY, SurveyAntTxTurns, "
               "SurveyAntTxDelay) VALUES (?, ?, 'Coil', 'Z', '', 10, ?, 1, 5, 6, 0.05, 0.01, "
               "4, 100, 200, 1, 0.02)",
               {id, name, area});
    veldar::testing::RecordingInteraction ui;
    bool write = true;
    bool pending = false;
    if (!survey::store_windows(db, name, write, windows, pending, ui)) {
      throw std::runtime_error("fixture windows");
    }
  }

  void add_station(const std::string& line, float station) {
    db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
               "VALUES (?, ?, ?, 0)",
               {next_station++, padded_line(line), station});
  }

  void add(const Reading& r) {
    const float tx = r.tx > -1e30f ? r.tx : r.station;
    const float rx = r.rx > -1e30f ? r.rx : r.station;
    const std::vector<float> flags(r.values.size(), 0.0f);
    db.execute(
        "INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
        "ReadingDateTime, SurveyLine, Station, RxID, TxID, TransmitterCurrent, ReadingVoltage, "
        "NumberCycles, ContactResistance, SelfPotential, ReadingDataType, Gain, Attenuator, "
        "Filter, SoftwareVersion, DataBinary, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, "
        "Mask_UB) VALUES (?, 1, ?, 1, 2, '2004-09-01 10:20:30', ?, ?, ?, ?, ?, 12.5, 512, 1.5, "
        "-3.25, ?, ?, '0', ' ', 'V4.2', ?, 'RAW ', 'RAW ', ?, '    ', '    ', '    ')",
        {next_reading, next_reading, padded_line(r.line), r.station, rx, tx, r.current, r.channel,
         r.gain, db::encode_data_binary(r.values, flags), r.mask_b});
    ++next_reading;
  }

  // The two channels and the one station of the header comment.
  void add_default() {
    add_channel("Early", 100.0f, {{0.1f, 0.05f}, {0.2f, 0.1f}, {0.4f, 0.2f}, {0.8f, 0.4f}});
    add_channel("Late", 400.0f,
                {{0.2f, 0.1f}, {0.4f, 0.2f}, {0.8f, 0.4f}, {1.6f, 0.8f}, {3.2f, 1.6f}});
    add_station("L1", 100.0f);
    add_reading_set("L1", 100.0f);
  }

  void add_reading_set(const std::string& line, float station) {
    add({line, station, "Early", {10, 8, 6, 4}});
    add({line, station, "Early", {100, 100, 100, 100}, "SKP"});
    add({line, station, "Early", {12, 6, 6, 2}});
    add({line, station, "Late", {4, 3, 2, 1, 0.5f}});
    add({line, station, "Late", {6, 5, 4, 1, 0.5f}});
  }

  // A statement on the file outside the program (a trigger that makes the engine fail).
  void exec_raw(const std::string& sql) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) throw std::runtime_error("open");
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(raw);
    if (rc != SQLITE_OK) throw std::runtime_error(text);
  }
};

}  // namespace veldar::processing::testing
