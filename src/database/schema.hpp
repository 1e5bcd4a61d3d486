#pragma once
// The tables of a survey database, their columns in creation order with their types and widths,
// and their indexes; and the creation of a new, empty survey database.
#include <string>
#include <vector>

#include "common/interaction.hpp"

namespace veldar::db {

struct IndexDefinition {
  std::string name;
  std::string columns;  // "ID" or "ReadingDataType, SurveyLine, Station, ID"
  bool primary = false;
};

struct TableDefinition {
  std::string name;
  std::vector<std::string> columns;  // "Name TYPE", in creation order
  std::vector<IndexDefinition> indexes;
};

// The sixteen tables in the order a new database builds them.
const std::vector<TableDefinition>& survey_tables();

// The CREATE TABLE and CREATE INDEX statements of one table, in the program's dialect.
std::vector<std::string> creation_statements(const TableDefinition& table);

struct CreateResult {
  bool ok = false;
  int failed_step = 0;  // the step counter when creation failed (1 = the file itself)
  std::string error;    // the engine's description
  int error_number = 0;
};

// Builds a new, empty survey database at path and closes it. Never overwrites an existing
// file. On an engine error shows "An error occured while creating the database".
CreateResult create_database(const std::string& path, Interaction& ui);

}  // namespace veldar::db
