#pragma once
// What a reader talks to while it reads a receiver file: the shared import state, the person,
// the import log and counters, and (store pass only) the storing operations. The import driver
// implements it; tests and the fuzz target can implement it with fakes.
#include <string>

#include "common/interaction.hpp"
#include "import/import_state.hpp"
#include "survey/survey_header.hpp"

namespace veldar::import {

class ImportHost {
 public:
  virtual ~ImportHost() = default;

  virtual ImportState& state() = 0;
  virtual Interaction& ui() = 0;
  // The change policies of the program (the reader sets the anti-alias filter policy).
  virtual ChangePolicies& policies() = 0;
  // "Use last Rx ID Characters as Channel ID": 0, 1 or 2.
  virtual int rx_id_chars() const = 0;
  // The survey header of the open database (store pass); nullptr in a scan without a database.
  virtual const survey::SurveyHeader* survey() const = 0;

  // A line of the import log (also written to the program log).
  virtual void log(const std::string& text) = 0;
  // The counters changed: lets the window repaint between blocks.
  virtual void counters_changed() = 0;

  // Storing operations, called only in the store pass.
  virtual void register_data_file(const std::string& path) = 0;
  // Line confirmation; false with `error` set when the person cancelled (fatal for the reader).
  virtual bool confirm_line(const std::string& line, std::string& error) = 0;
  // 0 accepted, -1 No to the replace question, -2 Cancel.
  virtual int store_header_block() = 0;
  // 0 added or replaced, -1 not stored (No, or a database error), -2 kept the existing row.
  virtual int store_reading_block(int mode) = 0;
  // 0 when at least one channel of the current data block was stored.
  virtual int store_channel_readings(int mode, bool gdp_widths) = 0;
  virtual void store_station(float station, double tx_id, float rx_id) = 0;
  // The [Line List Table] row of a newly confirmed line.
  virtual void add_line_list_row() = 0;

  // PROTEM's own header store: always a new [Header Block Table] row from the block state (no
  // duplicate question, no [Header Data Table] rows); reading blocks then refer to it. 0 when
  // the row was written.
  virtual int store_protem_header_block() { return -1; }

  // SIROTEM's own reading store: the reading block (No or Cancel to the replace question leaves
  // the block's readings unstored) and one reading per identified channel of the current data
  // block, without the change checks and new channels of store_channel_readings. A definition
  // without the block's windows takes them. 0 when a reading was stored.
  virtual int store_sirotem_readings() { return -1; }

  // The header row of a file whose blocks carry no date and time of their own (AMIRA): always a
  // new [Header Block Table] row with its receiver channels, never taken for another file's
  // header. The block number becomes the row's id. 0 when the row was written.
  virtual int store_new_header_block() { return -1; }
};

}  // namespace veldar::import
