#pragma once
// A field value as the engine hands it over: Null, a whole number, a real, a text or bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veldar::db {

using Bytes = std::vector<std::uint8_t>;

class Value {
 public:
  Value() = default;  // Null
  Value(std::nullptr_t) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(float v) : v_(static_cast<double>(v)) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(Bytes v) : v_(std::move(v)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_integer() const { return std::holds_alternative<std::int64_t>(v_); }
  bool is_real() const { return std::holds_alternative<double>(v_); }
  bool is_number() const { return is_integer() || is_real(); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(v_); }

  // Conversions follow the engine: Null gives 0 or an empty text; a numeric text its number.
  std::int64_t as_int() const;  // reals round halves to even
  double as_double() const;
  float as_float() const { return static_cast<float>(as_double()); }
  std::string as_text() const;  // numbers in their shortest general form
  const Bytes& as_bytes() const;  // empty for anything but bytes

  bool operator==(const Value& other) const = default;

  const std::variant<std::monostate, std::int64_t, double, std::string, Bytes>& raw() const {
    return v_;
  }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Bytes> v_;
};

}  // namespace veldar::db
