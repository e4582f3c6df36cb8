/*
 * Unit-tests the map-list parser, its UTF-16 check and its name quoting against an in-memory progs
 * image. Each parsing case calls Prepare to load a fresh image and the list text, then Parse. A
 * valid list is checked by comparing one slot's 16 bytes with what Slot builds by storing the same
 * names through WithNames. An invalid list is checked with EXPECT_EXIT, which runs Parse in a
 * child process and requires exit code 1 and exactly one "Error: …" line on stderr. Prepare must
 * run before Parse, because config_size carries the length between them.
 */
#include "maplist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "slots.h"
#include "test_util.h"

namespace {

using std::string_literals::operator""s;

// Set only by Prepare and read only by Parse. Every case that parses calls Prepare first, so no
// length carries over from an earlier case.
std::size_t config_size;  // bytes of the text Prepare loaded

// Loads a progs image with ten slots, each holding "map<n>", and the text.
void Prepare(const std::string& config) {
  // A fresh image for each case, so names stored by the previous case cannot show through in this
  // case's slots.
  SetImage(MakeProgs());
  FindMapSlots();
  // The slot search runs before the text is loaded. If any slot is missing, a failure is recorded
  // for the case.
  ASSERT_TRUE(AllSlotsFound());
  config_size = SetConfig(config);
}

// One statement with no arguments, so EXPECT_EXIT can run it in its child process.
void Parse() { ParseMapConfig(config_size); }

// The 16 bytes of slot n once each of names was stored in it in turn.
std::string Slot(int n, const std::vector<std::string>& names = {}) {
  // Each name becomes one store into slot n, in order. This lets a case state what a later,
  // shorter name leaves behind after a longer one.
  std::vector<std::pair<int, std::string>> stored;
  for (const std::string& name : names) stored.emplace_back(n, name);
  // With no names, stored is empty. The slot is then whatever WithNames gives for no stores, which
  // the cases use for an emptied slot.
  return WithNames(MakeProgs(), stored).substr(SlotStart(n), 16);
}

// Each case states all 16 bytes of one slot. Fifteen characters plus the NUL is the longest name
// that fits. An escape counts as one byte, so "\"bcdefghijklmno" is 1 + 14 = 15 bytes and still
// fits.
TEST(MapListStrings, StoresNames) {
  const struct {
    const char* name;
    std::string config;
    int slot;
    std::string bytes;  // all 16 bytes of the slot afterwards
  } cases[] = {
      {"a plain entry", "LOCALMAP3 = \"tower2\";", 3, Slot(3, {"tower2"})},
      {"fifteen characters", "LOCALMAP0=\"abcdefghijklmno\";", 0,
       "abcdefghijklmno\0"s},
      {"an empty name", "LOCALMAP5=\"\";", 5, Slot(5)},
      {"an escaped quote", "LOCALMAP1=\"a\\\"b\";", 1, Slot(1, {"a\"b"})},
      {"an escaped backslash", "LOCALMAP1=\"a\\\\b\";", 1, Slot(1, {"a\\b"})},
      {"an escape counts as one", "LOCALMAP1=\"\\\"bcdefghijklmno\";", 1,
       "\"bcdefghijklmno\0"s},
      {"slashes inside a string", "LOCALMAP2=\"a//b\";", 2, Slot(2, {"a//b"})},
      {"bytes 0x80 and above", "LOCALMAP2=\"\xE9t\xE9\";", 2,
       Slot(2, {"\xE9t\xE9"})},
      {"NUL inside a string cuts the name", "LOCALMAP4=\"ab\0cd\";"s, 4,
       Slot(4, {"ab\0cd"s})},
      {"the last entry of a slot wins, over the rest of the first",
       "LOCALMAP6=\"longername\";\nLOCALMAP6=\"abc\";", 6,
       Slot(6, {"longername", "abc"})},
      {"blanks and comments between tokens",
       "// list\n  LOCALMAP7 // slot\n\t=\r\n // name next\n \"x\";\t", 7,
       Slot(7, {"x"})},
      {"a comment runs to the end of the text",
       "LOCALMAP8=\"a\"; // LOCALMAP8=\"b\";", 8, Slot(8, {"a"})},
      {"NUL bytes alone may follow the list", "LOCALMAP8=\"a\";\0\0\0"s, 8,
       Slot(8, {"a"})},
      {"a slot the list does not name is emptied", "LOCALMAP8=\"a\";", 1,
       Slot(1)},
      {"an empty list empties every slot", "", 9, Slot(9)},
      {"a list of comments only", "// nothing\n//", 0, Slot(0)},
      {"names that spell no marker", "LOCALMAP3=\"lx!g5ltxg5lt!x5\";", 3,
       Slot(3, {"lx!g5ltxg5lt!x5"})},
      {"no digit beside 0 or 9", "LOCALMAP3=\"lt!g/lt!g:\";", 3,
       Slot(3, {"lt!g/lt!g:"})},
      {"a CR ends a comment", "LOCALMAP1=\"a\";\r// c\rLOCALMAP1=\"b\";", 1,
       Slot(1, {"b"})},
      {"a CR-only list that starts with comments",
       "// list\r// more\rLOCALMAP1=\"a\";\rLOCALMAP2=\"b\";\r", 2,
       Slot(2, {"b"})},
      {"a stray CR after a comment in a CR LF list",
       "// old\rLOCALMAP0 = \"a\";\r\nLOCALMAP1 = \"b\";\r\n", 0,
       Slot(0, {"a"})},
  };
  for (const auto& c : cases) {
    // Names the case in any failure, since all the cases share one loop.
    SCOPED_TRACE(c.name);
    Prepare(c.config);
    Parse();
    EXPECT_EQ(SlotBytes(c.slot), c.bytes);
  }
}

// One parse that must fail: its list text, the single error line it must print, and bytes to plant
// in the image first.
struct ErrorCase {
  const char* name;
  std::string config;
  std::string message;  // the whole of stderr after "Error: ", less its LF
  // Bytes written into progs_image at a position: bytes before a slot, or
  // the image's first bytes, which a g++ build keeps right after
  // config_text, where a parse running off the list would meet them.
  std::pair<std::size_t, std::string> image_bytes = {0, ""};
};

void ExpectErrors(const ErrorCase* begin, const ErrorCase* end) {
  for (const ErrorCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    Prepare(c->config);
    const auto& [at, bytes] = c->image_bytes;
    // Copied after Prepare, so the planted bytes overwrite what MakeProgs laid out. The default of
    // offset 0 with no bytes copies nothing.
    std::copy(bytes.begin(), bytes.end(), progs_image + at);
    // The pattern is anchored by ^ and $, so stderr must hold this one line and nothing else.
    EXPECT_EXIT(Parse(), testing::ExitedWithCode(1),
                "^Error: " + c->message + "\n$");
  }
}

TEST(MapListErrors, Syntax) {
  const ErrorCase cases[] = {
      {"lower-case keyword", "localmap0 = \"x\";",
       "Unknown user var at line 1"},
      {"another word, a slash in it", "\n\nM/AP0 = \"x\";",
       "Unknown user var at line 3"},
      {"text ends inside the keyword", "LOCALMA", "Unknown user var at line 1"},
      {"a single slash", "/ comment", "Unknown user var at line 1"},
      {"a blank before the digit", "LOCALMAP 0 = \"x\";",
       "Bad LOCALMAP def at line 1"},
      {"the byte before '0'", "LOCALMAP/ = \"x\";",
       "Bad LOCALMAP def at line 1"},
      {"the byte after '9'", "LOCALMAP: = \"x\";",
       "Bad LOCALMAP def at line 1"},
      {"text ends after the keyword", "LOCALMAP", "Bad LOCALMAP def at line 1"},
      {"two digits", "LOCALMAP10 = \"x\";", "Expected '=' at line 1"},
      {"NUL after the digit", "LOCALMAP1\0 = \"x\";"s,
       "Expected '=' at line 1"},
      {"no quote", "LOCALMAP1 = x;", "Expected '\"' at line 1"},
      {"a blank before the semicolon", "LOCALMAP1 = \"x\" ;",
       "Expected ';' at line 1"},
      {"no semicolon at the end", "LOCALMAP1 = \"x\"",
       "Expected ';' at line 1"},
      {"lines counted through comments and blanks",
       "// one\nLOCALMAP1\n// three\n=\n\n\"x\"\n;", "Expected ';' at line 6"},
      {"lines of a CR-only list", "// one\rLOCALMAP1\r// three\r=\r\r\"x\"\r;",
       "Expected ';' at line 6"},
      {"CR CR LF ends two lines, CR LF one", "\r\r\n\r\nLOCALMAP2=x",
       "Expected '\"' at line 4"},
      // Text after the NUL that ends the list, as in UTF-16.
      {"an entry after a NUL", "LOCALMAP8=\"a\";\0LOCALMAP8=\"b\";"s,
       "Unexpected NUL byte at line 1"},
      {"a NUL inside a comment", "// x\n//x\0\nLOCALMAP8=\"b\";"s,
       "Unexpected NUL byte at line 2"},
      {"one byte right after the NUL", "LOCALMAP8=\"a\";\0x"s,
       "Unexpected NUL byte at line 1"},
      {"one byte in the last place", "\n\n\0"s + std::string(80, '\0') + "x",
       "Unexpected NUL byte at line 3"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// The message "String too long" covers both a name over fifteen bytes and a string the text ends
// inside.
TEST(MapListErrors, Strings) {
  // A list of 16,383 bytes whose last string opens 8 bytes before the final
  // NUL: the string takes them and the NUL, and stops at the buffer's end.
  const std::string open_at_end =
      std::string(IMAGE_SIZE - 1 - 8 - 13, ' ') + "LOCALMAP1 = \"abcdefgh";
  // The last two cases plant an LF, or a quote and ';', at the image's first byte, which lies just
  // past config_text. Still expecting "String too long" requires the parse to stop at the list
  // buffer's end rather than read those bytes.
  const ErrorCase cases[] = {
      {"LF inside a string", "\nLOCALMAP1 = \"ab\ncd\";",
       "Newline inside sting at line 2"},
      {"LF as a name's first byte", "LOCALMAP1 = \"\n\";",
       "Newline inside sting at line 1"},
      {"CR inside a string in an LF list", "\nLOCALMAP1 = \"ab\rcd\";\n",
       "Newline inside sting at line 2"},
      {"CR inside a string in a CR-only list", "// c\rLOCALMAP2=\"a\rb\";\r",
       "Newline inside sting at line 2"},
      {"a bad escape", "LOCALMAP1 = \"a\\nb\";",
       "Bad escape sequence at line 1"},
      {"backslash before LF", "LOCALMAP1 = \"a\\\n\";",
       "Bad escape sequence at line 1"},
      {"backslash before CR", "LOCALMAP1 = \"a\\\r\";",
       "Bad escape sequence at line 1"},
      {"sixteen characters", "LOCALMAP1 = \"abcdefghijklmnop\";",
       "String too long at line 1"},
      {"LF after fifteen characters", "LOCALMAP1 = \"abcdefghijklmno\n\";",
       "String too long at line 1"},
      {"CR after fifteen characters", "LOCALMAP1 = \"abcdefghijklmno\r\";",
       "String too long at line 1"},
      {"CR LF after fourteen: the CR is the fifteenth",
       "LOCALMAP1 = \"abcdefghijklmn\r\n\";", "String too long at line 1"},
      {"backslash after fifteen characters",
       "LOCALMAP1 = \"abcdefghijklmno\\\"\";", "String too long at line 1"},
      {"a string open at the end of the text", "LOCALMAP1 = \"abc",
       "String too long at line 1"},
      {"open at the buffer's end, LF beyond",
       open_at_end,
       "String too long at line 1",
       {0, "\n"}},
      {"open at the buffer's end, quote and ';' beyond",
       open_at_end,
       "String too long at line 1",
       {0, "\";"}},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// The last two cases plant one byte, then four bytes, just before slot 3. Only together with the
// name's first bytes do they spell a marker, so the check has to take in the bytes before the slot
// as well as the name.
TEST(MapListErrors, NamesThatSpellAMarker) {
  // The bytes before slot 3 are the filler's; two cases make a marker's.
  const ErrorCase cases[] = {
      {"a whole marker", "\n\nLOCALMAP3 = \"xlt!g7\";",
       "Bad map name at line 3"},
      {"a marker at the start", "LOCALMAP3 = \"lt!g0\";",
       "Bad map name at line 1"},
      {"a marker at the end", "LOCALMAP3 = \"abcdefghijlt!g9\";",
       "Bad map name at line 1"},
      {"reported before a missing semicolon", "LOCALMAP3 = \"lt!g0\"",
       "Bad map name at line 1"},
      {"a marker with the byte before the slot",
       "LOCALMAP3 = \"t!g2\";",
       "Bad map name at line 1",
       {SlotStart(3) - 1, "l"}},
      {"a marker whose digit is the name's first byte",
       "LOCALMAP3 = \"5\";",
       "Bad map name at line 1",
       {SlotStart(3) - 4, "lt!g"}},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// The cases show which texts count. A leading FF FE, FE FF or EF BB BF counts, and so does a NUL
// in alternate byte positions. FF FF, an EF BB cut short, "L\0\0", "\0\0L" and the empty text do
// not.
TEST(MapListUtf16, TellsUtf16AndByteOrderMarks) {
  constexpr bool UTF16 = true;  // or marked
  constexpr bool PLAIN = false;
  const struct {
    std::string text;
    bool utf16;
  } cases[] = {
      {"\xFF\xFEL\0"s, UTF16},   {"\xFE\xFF\0L"s, UTF16},
      {"\xEF\xBB\xBFL"s, UTF16}, {"L\0O\0"s, UTF16},
      {"\0L\0O"s, UTF16},        {"\xFF\xFF\0L"s, PLAIN},
      {"\xEF\xBBL"s, PLAIN},     {"L\0\0"s, PLAIN},
      {"LOCALMAP0"s, PLAIN},     {""s, PLAIN},
      {"\0\0L"s, PLAIN},         {"x\xBB\xBF"s, PLAIN},
      {"\xEFx\xBF"s, PLAIN},     {"x\xFE"s, PLAIN},
      {"\xFEx"s, PLAIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // Only the text is set, with no image or parse, so this check depends on the list bytes alone.
    SetConfig(c.text);
    EXPECT_EQ(MapListIsUtf16OrMarked(), c.utf16);
  }
}

// kExact copies bytes as they are. kVisible writes tab, CR, 0x7F and bytes from 0x80 up as \xNN.
// Both escape the quote and the backslash. A 16-byte slot without a NUL is quoted whole, and
// "tower2\0tail" stops at its NUL.
TEST(MapListWriter, QuotesNames) {
  const struct {
    std::string slot;  // all 16 bytes
    std::string plain, visible;
  } cases[] = {
      {"tower2\0tail"s, "\"tower2\"", "\"tower2\""},
      {"a\"b\\c"s, "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\t\r\x7F\xE9"s, "\"\t\r\x7F\xE9\"", "\"\\x09\\x0D\\x7F\\xE9\""},
      {"sixteen bytes!!!", "\"sixteen bytes!!!\"", "\"sixteen bytes!!!\""},
      {"a~b\0"s, "\"a~b\"", "\"a~b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    SetImage(MakeProgs());
    // The slot bytes are written before FindMapSlots, so the slot search runs over the changed
    // image.
    std::copy(c.slot.begin(), c.slot.end(), progs_image + SlotStart(4));
    FindMapSlots();
    // Sized by QUOTED_NAME_SIZE, which the longest case, all 16 bytes escaped under kVisible, must
    // fit.
    char quoted[QUOTED_NAME_SIZE];
    QuoteMapName(progs_image + SlotStart(4), Quoting::kExact, quoted);
    EXPECT_EQ(quoted, c.plain);
    QuoteMapName(progs_image + SlotStart(4), Quoting::kVisible, quoted);
    EXPECT_EQ(quoted, c.visible);
  }
}

}  // namespace
