/*
 * Converts mask states between their stored and panel spellings using prefix tests, so a round
 * trip keeps the suffix: "RAWB" → "USEB" → "RAWB".
 */
#include "review/panel_states.hpp"

#include "common/text.hpp"

namespace veldar::review {

std::string panel_state_from_mask(std::string_view stored) {
  const std::string mask = rtrim(stored);
  if (mask == "RAW") return "PASS";
  if (mask.size() > 3 && mask.starts_with("RAW")) return "USE" + mask.substr(3);
  if (mask == "SKP") return "SKIP";
  // Returns the input unstripped, so an unrecognised mask keeps its trailing blanks.
  return std::string(stored);
}

std::string mask_from_panel_state(std::string_view state) {
  if (state == "PASS") return "RAW";
  if (state == "SKIP") return "SKP";
  if (state.starts_with("USE")) return "RAW" + std::string(state.substr(3));
  return std::string(state);
}

}  // namespace veldar::review
