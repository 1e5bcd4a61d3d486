#pragma once
// The XYZ file: one line of a channel as a column table for gridding and plotting programs. Two
// header lines (the window times, then the column names), then one row per station that has a
// repeat: the line name, the station's local grid coordinates, its map coordinates when the
// survey's grid transform is in use, and the reduced value of every window in the range. A
// rejected or blank window reads -1.0000e+32, so every row has the same number of columns.
#include <string>
#include <string_view>

#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"
#include "survey/survey_header.hpp"

namespace veldar::output {

// The survey's local grid placed on the map: rotated by the grid azimuth about the local origin,
// which lands on the map origin.
struct GridTransform {
  double azimuth = 0.0;  // degrees clockwise from grid north
  double local_x = 0.0;
  double local_y = 0.0;
  double map_x = 0.0;
  double map_y = 0.0;

  static GridTransform of(const survey::SurveyHeader& header);
  // False when every origin is 0 and the azimuth, rounded, is a whole number of turns.
  bool in_use() const;
  double map_east(double east, double north) const;
  double map_north(double east, double north) const;
};

// A station's local grid coordinates on a line. A line whose name ends in E or W (either case)
// runs north-south at the easting of its number, W negative; any other line runs east-west at
// the northing of its number, S negative. The texts are the columns as written.
struct GridPosition {
  double east = 0.0;
  double north = 0.0;
  std::string east_text;
  std::string north_text;
};
GridPosition grid_position(std::string_view line, float station, std::string_view station_text);

// Writes the XYZ file of the request's line and channel, every station of the line, after the
// checks of the response limits and window range. Refuses, with a message and before any file is
// chosen, a line where no station has a repeat of the channel. Throws db::EngineError.
OutputResult write_xyz(db::Database& db, Interaction& ui, const OutputRequest& request);

}  // namespace veldar::output
