#pragma once
// The repeats panel's names for the stored mask states, and back. The panel speaks of PASS,
// SKIP and USEA/USEB where the readings store RAW, SKP and RAWA/RAWB.
#include <string>
#include <string_view>

namespace veldar::review {

// "RAW" → "PASS"; a mask beginning with "RAW" and longer than three characters → "USE" and the
// rest ("RAWA" → "USEA"); "SKP" → "SKIP"; anything else (SKPA, SKPB, SKPF, blank) as it is.
// Trailing blanks of the stored four characters are ignored.
std::string panel_state_from_mask(std::string_view stored);

// The reverse: "PASS" → "RAW", "SKIP" → "SKP", "USE…" → "RAW…"; anything else as it is.
std::string mask_from_panel_state(std::string_view state);

}  // namespace veldar::review
