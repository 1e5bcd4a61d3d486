/*
 * Resets the survey header and fits its texts, channel slots and topography points to the widths
 * in the width namespace.
 */
#include "survey/survey_header.hpp"

namespace veldar::survey {

// Assigning a value-initialised SurveyHeader restores every member default, such as the 50 Hz
// powerline filter.
void reset_header(SurveyHeader& header) { header = SurveyHeader{}; }

void normalise_header(SurveyHeader& h) {
  // fit_text does the trimming and cutting. Every fixed-width text goes through it, including the
  // threshold set's description and file name.
  auto fit = [](std::string& s, std::size_t w) { s = fit_text(s, w); };
  fit(h.survey_name, width::kSurveyName);
  fit(h.contact, width::kContact);
  fit(h.report_number, width::kReportNumber);
  fit(h.cost_code, width::kCostCode);
  fit(h.contractor, width::kContractor);
  fit(h.operator_name, width::kOperatorName);
  fit(h.job_number, width::kJobNumber);
  fit(h.generator_model, width::kGeneratorModel);
  fit(h.tx_model, width::kTxModel);
  fit(h.tx_serial, width::kTxSerial);
  fit(h.rx_model, width::kRxModel);
  fit(h.rx_serial, width::kRxSerial);
  fit(h.rx_array, width::kRxArray);
  for (ChannelDefinition& c : h.channels) {
    // Channels are normalised before the defined() test, so a slot is judged after its texts are
    // fitted.
    normalise_channel(c);
    if (!c.defined()) c = ChannelDefinition{};  // a free slot holds nothing
  }
  fit(h.map_sheets, width::kMapSheets);
  fit(h.projection, width::kMapList);
  fit(h.hemisphere, width::kMapList);
  fit(h.datum, width::kMapList);
  fit(h.spheroid, width::kMapList);
  fit(h.thresholds.description, width::kMaskDescription);
  fit(h.thresholds.file_name, width::kMaskFileName);
  fit(h.topo_comment, width::kTopoComment);
  for (TopoPoint& p : h.elevations) {
    fit(p.easting, width::kTopoText);
    fit(p.northing, width::kTopoText);
    fit(p.elevation, width::kTopoText);
  }
}

}  // namespace veldar::survey
