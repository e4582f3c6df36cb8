#include "common.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageLines, ShowC1ControlsAsOneQuestionMark) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"a\xC2\x80"
       "b\xC2\x9F"
       "c",
       "a?b?c"},              // the first and the last C1 control
      {"\xC2\x7F", "\xC2?"},  // no C1 control: DEL after a lone C2
      {"a\xC2", "a\xC2"},     // a lone C2 at the end, before the LF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    char line[LINE_SIZE];
    FormatLine(line, "Cannot open %s\n", c.path.c_str());
    EXPECT_EQ(line, "Cannot open " + c.shown + "\n");
  }
}

}  // namespace
