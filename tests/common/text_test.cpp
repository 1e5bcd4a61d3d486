#include "common/text.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace veldar {
namespace {

struct TokenCase {
  std::string text;
  std::string token;
  std::string rest;
};

TEST(NextToken, TakesFirstTokenAndLeavesTrimmedRest) {
  const std::vector<TokenCase> cases = {
      {"", "", ""},
      {"    ", "", ""},
      {"abc", "abc", ""},
      {"  abc   def  ", "abc", "def"},
      {"a,b", "a", "b"},
      {"a;b", "a", "b"},
      {"a'b c", "a", "b c"},
      {"a\tb", "a", "b"},
      // A comma written after blanks belongs to the blank: no empty token follows.
      {"a ,b", "a", "b"},
      {"a , b", "a", "b"},
      {"a   ,   b", "a", "b"},
      {"a ,", "a", ""},
      // Two commas are an empty field, with or without blanks before them.
      {"a,,b", "a", ",b"},
      {"a ,,b", "a", ",b"},
      {",b", "", "b"},
      {"a,", "a", ""},
      // Only a blank delimiter swallows the comma.
      {"a\t,b", "a", ",b"},
      {"a;,b", "a", ",b"},
      // Tabs are separators, not blanks: a leading tab ends an empty token.
      {"\tb", "", "b"},
      {"1.5E-03  -2.75E+01 X", "1.5E-03", "-2.75E+01 X"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(next_token(text), c.token) << "text: [" << c.text << "]";
    EXPECT_EQ(text, c.rest) << "text: [" << c.text << "]";
  }
}

TEST(NextToken, ExtraDelimitersSplitKeywordPairs) {
  const std::string amira = std::string(kTokenDelimiters) + ":=";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"LINE=10200", {"LINE", "10200"}},
      {"LINE:10200", {"LINE", "10200"}},
      {"LINE 10200", {"LINE", "10200"}},
      // Only a comma after blanks is absorbed; an equals sign after a blank is a field of its own.
      {"LINE = 10200", {"LINE", "", "10200"}},
  };
  for (const auto& [line, tokens] : cases) {
    EXPECT_EQ(split_tokens(line, kMaxTokens, amira), tokens) << line;
  }
}

TEST(SplitTokens, AppliesNextTokenUntilEmpty) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      // A blank text is not an empty one: next_token runs once and gives one empty token.
      {"   ", {""}},
      {"1 , 2,3", {"1", "2", "3"}},
      {"1,,3", {"1", "", "3"}},
      {"1 ,", {"1"}},
      {"x 'y' z", {"x", "", "y", "z"}},
      {"  10.5\t20;30  ", {"10.5", "20", "30"}},
  };
  for (const auto& [text, tokens] : cases) {
    EXPECT_EQ(split_tokens(text), tokens) << "text: [" << text << "]";
  }
}

TEST(SplitTokens, StopsAtThirtyTwoTokens) {
  std::string line;
  for (int i = 1; i <= 33; ++i) line += std::to_string(i) + " ";
  const auto tokens = split_tokens(line);
  ASSERT_EQ(tokens.size(), 32u);
  EXPECT_EQ(tokens.front(), "1");
  EXPECT_EQ(tokens.back(), "32");

  // Exactly 32 give all 32, the last one included.
  std::string exact;
  for (int i = 1; i <= 32; ++i) exact += std::to_string(i) + ",";
  const auto all = split_tokens(exact);
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all.back(), "32");
}

TEST(TextTrim, RemovesBlanksOnly) {
  struct Case {
    std::string text, left, right, both;
  };
  const std::vector<Case> cases = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
      {" x", "x", " x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ltrim(c.text), c.left) << "[" << c.text << "]";
    EXPECT_EQ(rtrim(c.text), c.right) << "[" << c.text << "]";
    EXPECT_EQ(trim(c.text), c.both) << "[" << c.text << "]";
  }
}

TEST(TextBlankToSpace, GivesTrimmedTextOrOneBlank) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", " "}, {"     ", " "}, {"  L100  ", "L100"}, {"a b", "a b"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(blank_to_space(in), out) << "[" << in << "]";
}

TEST(TextWidth, WidthRules) {
  EXPECT_EQ(pad_right("L100", 32), "L100" + std::string(28, ' '));
  EXPECT_EQ(pad_right("", 4), "    ");
  const std::string long_name(40, 'x');
  EXPECT_EQ(pad_right(long_name, 32), long_name);  // never cut silently

  EXPECT_EQ(fit_width("RAW", 4), "RAW ");
  EXPECT_EQ(fit_width("SKPF", 4), "SKPF");
  EXPECT_EQ(fit_width("SKIPPED", 4), "SKIP");
  EXPECT_EQ(fit_width("", 4), "    ");
}

TEST(TextCase, AsciiOnly) {
  EXPECT_EQ(to_upper("Merged ch1 µ"), "MERGED CH1 µ");
  EXPECT_EQ(to_lower("MDB"), "mdb");
  EXPECT_TRUE(equals_ignore_case("mdb", "MDB"));
  EXPECT_FALSE(equals_ignore_case("mdb", "mdbx"));
  EXPECT_TRUE(contains_ignore_case("Z_merged_1", "MERGED"));
  EXPECT_FALSE(contains_ignore_case("MERGE", "MERGED"));
  EXPECT_TRUE(contains_ignore_case("anything", ""));
}

TEST(ReadLine, TellsEmptyLinesFromEndOfFile) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n\r\nc", {"a", "b", "", "c"}},
      {"a\n\n\nb\n", {"a", "", "", "b"}},
      {"x\r", {"x"}},
      {"mid\rline\n", {"mid\rline"}},  // only a CR before the line end belongs to it
  };
  for (const auto& c : cases) {
    std::istringstream in(c.content);
    std::vector<std::string> got;
    std::string line = "stale";
    while (read_line(in, line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << "content: [" << c.content << "]";
    EXPECT_EQ(line, "");
    EXPECT_FALSE(read_line(in, line));  // stays at the end
  }
}

TEST(ReadLine, TextFormGivesEmptyAtEnd) {
  std::istringstream in("first\r\nsecond");
  EXPECT_EQ(read_line(in), "first");
  EXPECT_EQ(read_line(in), "second");
  EXPECT_EQ(read_line(in), "");
  EXPECT_EQ(read_line(in), "");
}

}  // namespace
}  // namespace veldar
