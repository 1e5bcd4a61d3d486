#pragma once
// A small survey database for the channel cache and the station decay: station rows and readings
// written directly, with window data in DataBinary.
#include <stdexcept>
#include <string>
#include <vector>

#include "database/data_binary.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::review::testing {

inline std::string padded_line(const std::string& line) {
  std::string s = line;
  s.resize(32, ' ');
  return s;
}

struct FixtureReading {
  long long id;
  std::string line;
  double station;
  std::string channel;
  std::vector<float> values;
  std::vector<float> second;  // use flags, or errors for merged channels
  std::string mask_b = "RAW";
  db::Value current = 10.0;
};

class ReviewDatabase {
  // Declared first so the database closes before its folder is removed.
  veldar::testing::TempDir dir_;
  std::string path_;

 public:
  ReviewDatabase() {
    veldar::testing::ScriptedInteraction ui;
    path_ = dir_.file("survey.mdb");
    if (!db::create_database(path_, ui).ok) throw std::runtime_error("fixture database");
    db = db::Database::open(path_);
  }

  void add_station(long long id, const std::string& line, double station) {
    db.execute("INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
               "VALUES (?, ?, ?, 0)",
               {id, padded_line(line), station});
  }

  void add_reading(const FixtureReading& r) {
    db.execute(
        "INSERT INTO [Readings Data Table] (ID, HeaderID, ReadingID, BlockNumber, RawChannel, "
        "ReadingDateTime, SurveyLine, Station, RxID, TxID, TransmitterCurrent, ReadingVoltage, "
        "NumberCycles, ContactResistance, SelfPotential, ReadingDataType, Gain, Attenuator, "
        "Filter, SoftwareVersion, DataBinary, FieldMask, Mask_A, Mask_B, Mask_U, Mask_UA, "
        "Mask_UB) VALUES (?, 1, ?, ?, 2, '2004-09-01 10:20:30', ?, ?, ?, ?, ?, 12.5, 512, 1.5, "
        "-3.25, ?, '1', '0', ' ', 'V4.2', ?, 'RAW ', 'RAW ', ?, '    ', '    ', '    ')",
        {r.id, r.id, r.id + 100, padded_line(r.line), r.station, r.station + 1.5,
         r.station + 0.5, r.current, r.channel, db::encode_data_binary(r.values, r.second),
         r.mask_b});
  }

  db::Database db;
};

}  // namespace veldar::review::testing
