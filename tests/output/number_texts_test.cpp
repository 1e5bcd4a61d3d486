/*
 * Checks the number texts of the output files: number_text writes a value by a pattern of zeros,
 * an optional decimal point and an optional exponent part, and the field helpers pad, right-align
 * or cut a text to a column width. Each table row pairs a value and pattern with the exact text
 * wanted, covering half-up rounding, carries into a new digit or exponent, and signs on zero and
 * tiny values.
 */
#include "output/number_texts.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace veldar::output {
namespace {

// One table row: the value, the pattern it is written with and the exact text expected.
struct Case {
  double value;
  const char* pattern;
  const char* text;
};

// Every number form of the output files, with the roundings and carries that trip formatters.
TEST(NumberTexts, EveryFormOfTheOutputFiles) {
  const Case cases[] = {
      {2.675, "0.00", "2.68"},
      {-0.004, "0.00", "0.00"},
      {1234.56789, "0.0000", "1234.5679"},
      {0.05, "0.0", "0.1"},
      {12.5, "0", "13"},
      {12, "0000", "0012"},
      {7, "000", "007"},
      {7, "00", "07"},
      {31, "00", "31"},
      {12345, "000", "12345"},
      {0.0012345, "0.0000E+00", "1.2345E-03"},
      {0.0012345, "0.0000E+0", "1.2345E-3"},
      {0.0012345, "0.0000e+00", "1.2345e-03"},
      {0.0012345, "0.0000e+0", "1.2345e-3"},
      {0.001234, ".0000e+0", ".1234e-2"},
      {0.0012345, ".0000e+0", ".1235e-2"},
      {123456.0, "0.0000E+00", "1.2346E+05"},
      {9.99995, "0.0000E+00", "1.0000E+01"},
      {0.99995, ".0000e+0", ".1000e+1"},
      {-3.2e-7, "0.0000E+00", "-3.2000E-07"},
      {-3.2e-7, ".0000e+0", "-.3200e-6"},
      {1e-100, "0.0000e+00", "1.0000e-100"},
      {0.0, "0.0000E+00", "0.0000E+00"},
      {0.0, ".0000e+0", ".0000e+0"},
      {-1e32, "0.0000e+00", "-1.0000e+32"},
      {5.0, "0.0000E+0", "5.0000E+0"},
  };
  // All rows share one assertion, so the streamed value and pattern name the row that failed.
  for (const Case& c : cases) {
    EXPECT_EQ(number_text(c.value, c.pattern), c.text) << c.value << " as " << c.pattern;
  }
}

TEST(NumberTexts, FieldsPadOnTheLeftAndNeverCut) {
  EXPECT_EQ(number_field(1.5, "0.0", 7), "    1.5");
  // A text wider than its field comes back whole: ten characters in a field of eight.
  EXPECT_EQ(number_field(0.0012345, "0.0000E+00", 8), "1.2345E-03");
  EXPECT_EQ(right_aligned("CH7", 12), "         CH7");
  EXPECT_EQ(cut_text("L1200N-extra", 8), "L1200N-e");
  // This text is already ten characters, yet one space is still put ahead, so spaced_field gives
  // eleven characters rather than letting the number run into the previous column.
  EXPECT_EQ(spaced_field("-.1234e-12", 10), " -.1234e-12");  // never touches the column before
  EXPECT_EQ(spaced_field(".1234e-2", 10), "  .1234e-2");
  // A pattern with '#' and a grouping comma is outside these forms and throws
  // std::invalid_argument.
  EXPECT_THROW(number_text(1.0, "#,##0"), std::invalid_argument);
}

}  // namespace
}  // namespace veldar::output
