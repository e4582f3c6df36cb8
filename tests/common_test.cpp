#include "common.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageLines, ShowControlsAsQuestionMarks) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"\xC2\x80z\xC2\x9Fz", "?z?z"},  // the first and the last C1 control
      {"\xC2\x7F", "\xC2?"},           // no C1 control: DEL after a lone C2
      {"a\xC2", "a\xC2"},              // a lone C2 at the end, before the LF
      {"\x1F ", "? "},  // the last C0 control, and a space, which stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    char line[LINE_SIZE];
    FormatLine(line, "Cannot open %s\n", c.path.c_str());
    EXPECT_EQ(line, "Cannot open " + c.shown + "\n");
  }
}

}  // namespace
