#pragma once
// The set-up values a reader reports in the import log: a value is logged when first seen and
// again only when it changes ("Tx Delay is 0.1", later "Tx Delay has changed to 0.2").
#include <map>
#include <optional>
#include <string>

namespace veldar::import {

class ChangeReports {
 public:
  // The log text for `value` under `key`: first + value the first time, changed + value when it
  // differs from the last one, nothing when it is the same.
  std::optional<std::string> note(const std::string& key, const std::string& first,
                                  const std::string& changed, const std::string& value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(key, value);
      return first + value;
    }
    if (it->second == value) return std::nullopt;
    it->second = value;
    return changed + value;
  }

  // The last value reported under `key`; nullptr before the first.
  const std::string* last(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace veldar::import
