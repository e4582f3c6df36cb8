#include "common.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageLines, ShowOddBytesAsHex) {
  const std::string opening = "Cannot open ";
  std::string long_shown;  // as many \x9B as fit before the LF and the NUL
  for (std::size_t i = 0; i < (LINE_SIZE - 2 - opening.size()) / 4; ++i) {
    long_shown += "\\x9B";
  }
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"\xC2\x80z\xC2\x9Fz", "\\xC2\\x80z\\xC2\\x9Fz"},  // first, last C1
      {"\xC2\x7F", "\\xC2\\x7F"},  // no C1 control: DEL after a lone C2
      {"a\xC2", "a\\xC2"},         // a lone C2 at the end, before the LF
      {"\x1F ", "\\x1F "},      // the last C0 control, and a space, which stays
      {"\x9B[2J", "\\x9B[2J"},  // a C1 control as one byte: CSI
      {"\x85\xFF\xFE", "\\x85\\xFF\\xFE"},  // NEL as one byte; never UTF-8
      // Letters of two, three and four bytes, and U+00A0 after the C1s.
      {"é地图\xF0\x9F\x97\xBA\xC2\xA0", "é地图\xF0\x9F\x97\xBA\xC2\xA0"},
      // U+10FFFF, the last of all, and U+D7FF, the last before surrogates.
      {"\xF4\x8F\xBF\xBF\xED\x9F\xBF", "\xF4\x8F\xBF\xBF\xED\x9F\xBF"},
      // Overlong forms of '/', U+07FF and U+FFFF; a surrogate; U+110000.
      {"\xC0\xAF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
       "\\xC0\\xAF\\xE0\\x9F\\xBF\\xF0\\x8F\\xBF\\xBF"},
      {"\xED\xA0\x80\xF4\x90\x80\x80", "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
      {"\xE5\x9C!", "\\xE5\\x9C!"},  // a letter of three bytes cut short
      {std::string(LINE_SIZE, '\x9B'), long_shown},  // no \xHH cut in two
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path.substr(0, 20)));
    char line[LINE_SIZE];
    FormatLine(line, "Cannot open %s\n", c.path.c_str());
    EXPECT_EQ(line, opening + c.shown + "\n");
  }
}

}  // namespace
