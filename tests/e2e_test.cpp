// The end-to-end tests: each runs the built programs on crafted files
// (see e2e_util.h) and checks what they print, their exit status, and the
// bytes of progs.dat afterwards.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "driver.h"
#include "e2e_util.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

// Whom a run is started as: the test's user, or nobody, whom permissions
// refuse where they refuse no root.
constexpr bool AS_NOBODY = true;
// RunBpmaps takes these as its second argument and Run as its as_nobody field; false starts the
// tool as the user who runs the tests.
constexpr bool AS_OWNER = false;

// Each constant adds the next progress line to the one before, so a failing run expects the prefix
// up to the step that failed: a missing progs.dat stops after BANNER, an unreadable one after
// READ_PROGS, and a bad list after READ_BOTH.
const std::string BANNER = "Brawlpit Admin Tool v1.0\n";
const std::string READ_PROGS = BANNER + "Reading progs.dat...\n";
const std::string READ_BOTH = READ_PROGS + "Reading bpmaps.cfg...\n";
const std::string WRITING = READ_BOTH + "Writing progs.dat...\n";
// The whole stdout of a bpadmin run that stores the names.
const std::string DONE = WRITING + "Done.\n";

// Mixes CRLF and LF line ends, a comment line, two assignments on one line with a trailing
// comment, escaped quotes and a 15-letter name, so one list covers each form the parser must take.
const std::string CONFIG =
    "// test rotation\r\n"
    "LOCALMAP0 = \"stonecourt\";\r\n"
    "LOCALMAP3 = \"tower2\"; LOCALMAP5 = \"map5\"; // a comment\n"
    "LOCALMAP7 = \"the_\\\"pit\\\"\";\n"
    "LOCALMAP9 = \"abcdefghijklmno\";\n";
// The names the parser should take from CONFIG, by slot, with escapes resolved. Slots the list
// leaves out are emptied on writing, as the empty after column of CHECK_TABLE shows.
const std::vector<std::pair<int, std::string>> CONFIG_NAMES = {
    {0, "stonecourt"},  {3, "tower2"},          {5, "map5"},
    {7, "the_\"pit\""}, {9, "abcdefghijklmno"},
};

// CONFIG after as many blanks as make a list of size bytes.
std::string LongList(std::size_t size) {
  // size must be at least CONFIG.size(), or the subtraction wraps around. LongList(IMAGE_SIZE - 1)
  // gives a list of 16,383 bytes, which bpadmin takes, while LongList(IMAGE_SIZE) is one byte over
  // and fails as longer than 16383 bytes.
  return std::string(size - CONFIG.size(), ' ') + CONFIG;
}

// bpmaps check adds this line after the error that bpadmin prints for the same list, and bpadmin
// prints the error alone.
const std::string UTF16_NOTE =
    "Note: bpmaps.cfg is saved as UTF-16 or starts with a byte order mark; "
    "save it as ANSI, or as UTF-8 without the mark\n";

// Lines of what bpmaps check says of CONFIG on MakeProgs(): slot 5 keeps its
// name.
const std::string CHECK_TABLE =
    "*    4  \"map4\"             \"\"\n"
    "     5  \"map5\"             \"map5\"\n"
    "*    6  \"map6\"             \"\"\n"
    "*    7  \"map7\"             \"the_\\\"pit\\\"\"\n";

// The slots whose 16 bytes differ between two progs.dat images.
int ChangedSlots(const std::string& before, const std::string& after) {
  int changed = 0;
  // Each of slots 0 to 9 is compared over all 16 of its bytes, so a change anywhere in a slot
  // counts, even in bytes after the name's NUL.
  for (int n = 0; n < 10; ++n)
    changed += after.compare(SlotStart(n), 16, before, SlotStart(n), 16) != 0;
  return changed;
}

TEST_F(EndToEnd, StoresTheNames) {
  // One assignment per slot that gives the name the slot already has; the cases cut this list
  // short or add to its end.
  std::string same;  // every slot keeps its name
  for (int n = 0; n < 10; ++n) {
    same += "LOCALMAP" + std::to_string(n) + " = \"map" + std::to_string(n) +
            "\";\n";
  }
  const std::string progs = MakeProgs();
  const std::string stored = WithNames(progs, CONFIG_NAMES);
  // All 16 bytes of slot 9 are filled and none is a NUL, so check shows the old name whole while
  // the list stores its first 15 bytes over it.
  std::string sixteen = MakeProgs();  // the last slot, 9, holds no NUL
  PutPlaceholder(sixteen, SlotStart(9), '9', "sixteen bytes!!!");
  // A tab, DEL and a high byte, which check shows as \xHH; the tab is also a byte the server's
  // console splits on, as the case's check_err says.
  std::string odd = MakeProgs();  // control and high bytes in slot 4
  PutPlaceholder(odd, SlotStart(4), '4', "a\tb\x7F\x80");
  // One byte longer than the 16,383-byte head, so the Z at byte 16,383 lies past the head and must
  // survive the write-back unchanged.
  std::string ends_in_z = MakeProgs(16384);
  ends_in_z.back() = 'Z';
  // The shipped example, stored once with its own line ends.
  const std::string example = ReadFile(EXAMPLES_DIR "/progs.dat");
  std::string example_list = ReadFile(EXAMPLES_DIR "/bpmaps.cfg");
  // The first run's result becomes the expected image of the last case, so this run must succeed
  // before any case starts.
  Prepare(example, example_list);
  ASSERT_TRUE(Succeeded(Run())) << "storing the example";
  const std::string example_stored = ReadFile(Progs());
  // The example list's LF line ends become lone CRs, so the last case checks that a list with
  // CR-only line ends stores the same bytes as the original.
  std::replace(example_list.begin(), example_list.end(), '\n', '\r');
  // An empty after skips the byte comparison, and an empty check skips the run of bpmaps check. In
  // "a name again, after a longer one", slot 0 ends as map0, yet check marks it as changing and
  // ChangedSlots must agree, so the longer name's bytes past the new NUL have to stay in the slot.
  const struct {
    const char* name;
    std::string progs, config;
    std::string after;  // progs.dat after bpadmin, unless empty
    std::string check;  // bpmaps check prints these lines, unless empty
    Console console = Console::kFiles;
    std::vector<std::string> args = {};
    std::string check_err = "";  // a name the server's console splits
  } cases[] = {
      {"stdout and stderr files", progs, CONFIG, stored, CHECK_TABLE},
      {"stdout closed: no text lands in progs.dat", progs, CONFIG, stored, "",
       Console::kStdoutClosed},
      {"at most five descriptors: only the two files are opened", progs, CONFIG,
       stored, "", Console::kFiveDescriptors},
      {"arguments are ignored", progs, CONFIG, stored, "", Console::kFiles,
       std::vector<std::string>{"--help", "other.dat"}},
      {"shorter than the head: keeps its length", MakeProgs(1000), CONFIG,
       WithNames(MakeProgs(1000), CONFIG_NAMES), ""},
      {"one byte more: keeps its last byte", ends_in_z, CONFIG,
       WithNames(ends_in_z, CONFIG_NAMES), ""},
      {"a list as long as the head", progs, LongList(IMAGE_SIZE - 1), stored,
       CHECK_TABLE},
      {"a list of comments empties every slot", progs, "// no maps\n",
       WithNames(progs, {}), "Slots that change: 10 of 10."},
      {"so does an empty file", progs, "", WithNames(progs, {}),
       "Slots that change: 10 of 10."},
      {"and a blank, then NUL bytes", progs, " \0\0\0"s, WithNames(progs, {}),
       "Slots that change: 10 of 10."},
      {"its own output: the same slots, the first names' tails remain", stored,
       "LOCALMAP7 = \"x\";LOCALMAP9=\"y\";",
       WithNames(stored, {{7, "x"}, {9, "y"}}), ""},
      {"a name again, after a longer one", progs,
       same + "LOCALMAP0 = \"map0XXXX\"; LOCALMAP0 = \"map0\";", "",
       "*    0  \"map0\"             \"map0\""},
      {"16 bytes without a NUL, then their first 15",
       sixteen,
       same.substr(0, same.rfind("LOCALMAP9")) +
           "LOCALMAP9 = \"sixteen bytes!!\";",
       "",
       "*    9  \"sixteen bytes!!!\" \"sixteen bytes!!\"",
       Console::kFiles,
       {},
       "Note: the server's console does not pass slot 9's name \"sixteen "
       "bytes!!\" whole: a space: the console splits the name, and the "
       "rotation stays on the map before it\n"},
      {"control and high bytes, now and after",
       odd,
       "LOCALMAP4 = \"a\tb\x7F\x80\";",
       "",
       "     4  \"a\\x09b\\x7F\\x80\"   \"a\\x09b\\x7F\\x80\"",
       Console::kFiles,
       {},
       "Note: the server's console does not pass slot 4's name "
       "\"a\\x09b\\x7F\\x80\" whole: a tab: the console splits the name, and "
       "the rotation stays on the map before it\n"},
      {"the example with CR-only line ends", example, example_list,
       example_stored, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case whose console RunnerReproduces turns down is skipped, not failed.
    if (!RunnerReproduces(c.console)) continue;
    Prepare(c.progs, c.config);
    // Stays -1 unless check runs and prints its "Slots that change" count; only then is that count
    // compared with the bytes bpadmin changed.
    int check_changes = -1;
    // Only cases that give check lines run bpmaps check first, on the same files that bpadmin then
    // takes.
    if (!c.check.empty()) {
      // A day old, so that any write, even of the same bytes, would show.
      const auto old =
          fs::file_time_type::clock::now() - std::chrono::hours(24);
      fs::last_write_time(Progs(), old);
      fs::last_write_time(Config(), old);
      // With no paths, check reads bpmaps.cfg and progs.dat in the work folder, the files bpadmin
      // reads.
      const Result check = RunBpmaps({"check"});
      EXPECT_TRUE(Succeeded(check));
      EXPECT_TRUE(Shows(check.out, c.check)) << check.out;
      EXPECT_EQ(check.err, c.check_err);
      // Unchanged times and bytes show that check wrote neither file, not even its own bytes back.
      EXPECT_EQ(fs::last_write_time(Progs()), old);
      EXPECT_EQ(fs::last_write_time(Config()), old);
      EXPECT_EQ(ReadFile(Progs()), c.progs);
      const std::size_t slots = check.out.rfind("Slots");  // none if it failed
      if (slots != std::string::npos) {
        // If the text after "Slots" does not match the format, sscanf assigns nothing and
        // check_changes stays -1.
        std::sscanf(check.out.c_str() + slots, "Slots that change: %d",
                    &check_changes);
      }
    }
    // bpadmin itself, with the case's arguments, which it must ignore, and its console.
    const Result r = Run({.args = c.args, .console = c.console});
    EXPECT_TRUE(Succeeded(r));
    // With stdout closed bpadmin prints nothing, and the after comparison shows that no text
    // landed in progs.dat instead.
    EXPECT_EQ(r.out, c.console == Console::kStdoutClosed ? "" : DONE);
    EXPECT_EQ(r.err, "");
    const std::string after = ReadFile(Progs());
    // An empty after leaves the bytes unchecked here; the check count below still compares them
    // where check ran.
    if (!c.after.empty()) {
      EXPECT_EQ(after, c.after);
    }
    // check counts exactly the slots whose bytes bpadmin changes.
    if (check_changes >= 0) {
      EXPECT_EQ(ChangedSlots(c.progs, after), check_changes);
    }
  }
}

TEST_F(EndToEnd, LeavesAHugeFileAsItWas) {
  // Past 2 GiB, which a 32-bit build opens only with 64-bit offsets.
  constexpr std::streamoff SIZE = std::streamoff{3} << 30;
  const std::string head = MakeProgs(20000);
  {
    std::ofstream out(Progs(), std::ios::binary);
    out << head;
    out.seekp(SIZE / 2) << 'M';
    out.seekp(SIZE - 1) << 'E';
  }
  WriteFile(Config(), CONFIG);
  struct stat before = {};
  // The block count before the run is the measure that the write-back must not exceed.
  ASSERT_EQ(stat(Progs().c_str(), &before), 0);

  const Result r = Run();
  EXPECT_TRUE(Succeeded(r));
  EXPECT_EQ(r.out, DONE);
  struct stat after = {};
  ASSERT_EQ(stat(Progs().c_str(), &after), 0);
  EXPECT_EQ(after.st_size, SIZE);
  EXPECT_LE(after.st_blocks, before.st_blocks);  // not rewritten as a whole
  // Only the head takes the names; the bytes at the middle and the end must come back as they were
  // written.
  EXPECT_EQ(ReadAt(Progs(), 0, head.size()), WithNames(head, CONFIG_NAMES));
  EXPECT_EQ(ReadAt(Progs(), SIZE / 2, 1), "M");
  EXPECT_EQ(ReadAt(Progs(), SIZE - 1, 1), "E");
}

TEST_F(EndToEnd, RefusesAFileSizeLimitBelowTheWriteBack) {
  // Names for the refused field, so that each case row reads as its outcome.
  constexpr bool REFUSED = true;
  constexpr bool DONE_OK = false;
  const struct {
    std::string progs;
    rlim_t limit;
    bool refused;
  } cases[] = {
      {MakeProgs(), WRITE_BACK_SIZE - 1, REFUSED},
      {MakeProgs(), WRITE_BACK_SIZE, DONE_OK},
      {MakeProgs(), WRITE_BACK_SIZE + 1, DONE_OK},
      {MakeProgs(1000), 999, REFUSED},  // only the bytes there are written
      {MakeProgs(1000), 1000, DONE_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progs.size() << " " << c.limit);
    // The whole of stderr when the run is refused, naming path.
    auto refusal = [&](const std::string& path) {
      // A run that is not refused prints nothing to stderr.
      if (!c.refused) return std::string();
      std::ostringstream err;
      // The note gives the limit and the size of the write-back, which is the smaller of the file
      // and WRITE_BACK_SIZE: a 1000-byte progs.dat under a 999-byte limit is refused for its 1000
      // bytes.
      err << "Error: Cannot write " << path
          << "\nNote: a file-size limit (ulimit -f) of " << c.limit
          << " bytes stops the write-back of "
          << std::min<std::size_t>(c.progs.size(), WRITE_BACK_SIZE)
          << " bytes\n";
      return err.str();
    };
    Prepare(c.progs, CONFIG);
    // Windows sets no such limit: under wine it only makes the write fail,
    // which neither tool can foresee.
    if (IsWindowsTool()) {
      // Under the Windows build only the exit status and the plain write error are checked, and
      // check is not run.
      const Result r = Run({.file_size_limit = c.limit});
      EXPECT_TRUE(Exited(r, c.refused ? 1 : 0));
      EXPECT_EQ(r.err, c.refused ? "Error: Cannot write progs.dat\n" : "");
      continue;
    }
    // check gets the path as ./progs.dat and its refusal names the path as given, while bpadmin's
    // names progs.dat.
    const Result check = Run({.program = Program::kBpmaps,
                              .args = {"check", "bpmaps.cfg", "./progs.dat"},
                              .file_size_limit = c.limit});
    // check foresees the limit and exits 1 with the same refusal, before any write.
    EXPECT_TRUE(Exited(check, c.refused ? 1 : 0));
    EXPECT_EQ(check.err, refusal("./progs.dat"));
    const Result r = Run({.file_size_limit = c.limit});
    EXPECT_TRUE(Exited(r, c.refused ? 1 : 0));
    // A refused run has read both files and stops before "Writing progs.dat...", so its stdout
    // ends at READ_BOTH.
    EXPECT_EQ(r.out, c.refused ? READ_BOTH : DONE);
    EXPECT_EQ(r.err, refusal("progs.dat"));
    // Compared as a bool, so that a failure does not print 20,000 bytes.
    EXPECT_TRUE(ReadFile(Progs()) ==
                (c.refused ? c.progs : WithNames(c.progs, CONFIG_NAMES)));
  }
}

TEST_F(EndToEnd, ShowThenBpadminLeavesProgsAsItWas) {
  // Slot 1 holds a quote, a backslash and //, slot 2 nothing, slot 3 a tab, a high byte and a
  // control byte, slot 4 a NUL with bytes after it, and slot 5 15 letters; show must write each so
  // that bpadmin stores the same bytes again.
  std::string odd = MakeProgs();
  PutPlaceholder(odd, SlotStart(1), '1', "a\"b\\c//d");
  PutPlaceholder(odd, SlotStart(2), '2', "");
  PutPlaceholder(odd, SlotStart(3), '3', "tab\t\xE9\x01end");
  PutPlaceholder(odd, SlotStart(4), '4', "ab\0tail bytes"s);
  PutPlaceholder(odd, SlotStart(5), '5', "abcdefghijklmno");
  std::string hostile = MakeProgs();  // sets a terminal's title, clears it
  PutPlaceholder(hostile, SlotStart(3), '3', "\x1B]0;pwned\x07\x1B[2J");
  // Slots 0 and 5 both fill all 16 bytes, and show's error names only the first of them.
  std::string slot0_faulty = MakeProgs();
  PutPlaceholder(slot0_faulty, SlotStart(0), '0', "sixteen bytes!!!");
  PutPlaceholder(slot0_faulty, SlotStart(5), '5', "sixteen bytes!!!");
  // Four slots that show cannot write back: a name that would spell a slot marker, a line feed, 16
  // bytes without a NUL, and a carriage return. show writes a comment line for each, still writes
  // the other slots, and exits 1.
  std::string faulty = MakeProgs();
  PutPlaceholder(faulty, SlotStart(2), '2', "lt!g7");  // slot 7's lies later
  PutPlaceholder(faulty, SlotStart(4), '4', "line\nfeed");
  PutPlaceholder(faulty, SlotStart(6), '6', "sixteen bytes!!!");
  PutPlaceholder(faulty, SlotStart(8), '8', "carriage\rreturn");
  const struct {
    const char* name;
    std::string progs;
    std::string lines;     // show prints them, whole and in a row, among others
    std::string err = "";  // of show; bpadmin then runs only without one
    As as = As::kFile;
  } cases[] = {
      {"the shipped example", ReadFile(EXAMPLES_DIR "/progs.dat"),
       "LOCALMAP0 = \"dm_start\";"},
      {"quotes, escapes, control bytes, an empty slot, tails, 15 bytes", odd,
       "// Map list of progs.dat, written by bpmaps show\n"
       "LOCALMAP0 = \"map0\";\nLOCALMAP1 = \"a\\\"b\\\\c//d\";\n"
       "LOCALMAP2 = \"\";\nLOCALMAP3 = \"tab\t\xE9\x01end\";\n"
       "LOCALMAP4 = \"ab\";"},
      {"a read-only progs.dat", MakeProgs(), "LOCALMAP9 = \"map9\";", "",
       As::kReadOnly},
      {"slots a map list cannot write back", faulty,
       "// LOCALMAP2 cannot be written back: its name would spell a slot "
       "marker\nLOCALMAP3 = \"map3\";\n"
       "// LOCALMAP4 cannot be written back: its name holds a line feed\n"
       "LOCALMAP5 = \"map5\";\n"
       "// LOCALMAP6 cannot be written back: its 16 bytes hold no NUL\n"
       "LOCALMAP7 = \"map7\";\n"
       "// LOCALMAP8 cannot be written back: its name holds a carriage return",
       "Error: Map slot 2 cannot be written back\n"},
      {"slots 0 and 5 cannot be written back: the first is named", slot0_faulty,
       "LOCALMAP1 = \"map1\";", "Error: Map slot 0 cannot be written back\n"},
      {"a hostile name, to a file: its very bytes", hostile,
       "LOCALMAP3 = \"\x1B]0;pwned\x07\x1B[2J\";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty work folder, so no file of an earlier case remains.
    ClearWork();
    Make(Progs(), c.as, c.progs);
    // The read-only case runs show as nobody, so that the file's read-only permission holds even
    // when the tests run as root.
    const Result show = RunBpmaps({"show"}, c.as == As::kReadOnly);
    EXPECT_TRUE(Exited(show, c.err.empty() ? 0 : 1));
    EXPECT_EQ(show.err, c.err);
    EXPECT_TRUE(Shows(show.out, c.lines)) << show.out;
    // Into a file, no byte is made visible, so no comment says so.
    EXPECT_EQ(show.out.find("\\xHH"), std::string::npos);
    // show only reads progs.dat.
    EXPECT_EQ(ReadFile(Progs()), c.progs);
    // bpadmin runs only when show succeeded and progs.dat is writable.
    if (!c.err.empty() || c.as != As::kFile) continue;
    WriteFile(Config(), show.raw_out);  // the platform's own line ends
    const Result r = Run();
    EXPECT_TRUE(Succeeded(r));
    EXPECT_EQ(r.out, DONE);
    // Feeding show's list back to bpadmin must leave progs.dat as it was, byte for byte, the bytes
    // after a NUL in slot 4 included.
    EXPECT_EQ(ReadFile(Progs()), c.progs);
  }
}

TEST_F(EndToEnd, OnATerminal) {
  // script runs true under a pseudo-terminal, and a nonzero status means it could not make one
  // here.
  if (std::system("script -qec true /dev/null </dev/null >/dev/null 2>&1")) {
    GTEST_SKIP() << "script(1) cannot make a pseudo-terminal here";
  }
  std::string hostile = MakeProgs();  // sets a terminal's title, clears it
  PutPlaceholder(hostile, SlotStart(8), '8', "\x1B]0;pwned\x07\x1B[2J");
  WriteFile(Progs(), hostile);
  // A folder with a non-ASCII name, so the second case's path holds UTF-8 letters, which reach the
  // terminal as they are, unlike slot 8's escape bytes, which are shown as \xHH.
  fs::create_directory(work_ / "Папка");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string lines;  // the terminal shows them, among others
  } cases[] = {
      {{"show"},
       0,
       "LOCALMAP8 = \"\\x1B]0;pwned\\x07\\x1B[2J\";\nLOCALMAP9 = \"map9\";\n"
       "// Each \\xHH above is a byte made visible for the terminal, not map "
       "list syntax:\n// redirected to a file, the list keeps the real bytes."},
      {{"show", "Папка/нет.dat"}, 1, "Error: Cannot open Папка/нет.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // On kTerminal, show prints slot 8's escape bytes as \xHH and ends with two comment lines that
    // say so.
    const Result r = RunBpmaps(c.args, AS_OWNER, Console::kTerminal);
    EXPECT_TRUE(Exited(r, c.status));
    EXPECT_TRUE(Shows(r.out, c.lines)) << r.out;
  }
}

TEST_F(EndToEnd, BpmapsUsage) {
  // Paths in other scripts reach the Windows build too.
  fs::create_directory(work_ / "Папка");
  fs::create_directory(work_ / "地图");
  // Files under the two non-ASCII folders, which the cases with status 0 reach by their UTF-8
  // paths.
  WriteFile(work_ / "Папка" / "progs.dat", MakeProgs());
  WriteFile(work_ / "地图" / "bpmaps.cfg", CONFIG);
  // other.dat holds no slots, so show fails on it with "Bad other.dat".
  WriteFile(work_ / "other.dat", "no slots");
  // 622 NUL bytes, which check refuses as a list that holds only NUL bytes.
  WriteFile(work_ / "zeroed.cfg", std::string(622, '\0'));
  // Printed to stdout for -h and --help, and for /? under the Windows build, and to stderr after
  // each usage error.
  const std::string usage =
      "Usage: bpmaps show [PROGS] | check [--maps DIR]... [--all-archives] "
      "[LIST [PROGS]] | -h | --help | --version";
  const std::string progs = "Папка/progs.dat", list = "地图/bpmaps.cfg";
  std::string long_progs = progs;
  // progs is 20 bytes, each Cyrillic letter taking two, so long_progs is 20 + 2 * 1940 = 3,900
  // bytes, a path that still names the same file.
  for (int i = 0; i < 1940; ++i) long_progs = "./" + long_progs;
  // The single stderr line of a run whose writes to stdout fail.
  const std::string lost = "Error: Cannot write standard output";
  // One folder more than --maps takes; "." is one, so only the count fails.
  std::vector<std::string> seventeen_folders = {"check"};
  // 17 copies of --maps=. give one folder more than the 16 allowed.
  for (int i = 0; i < 17; ++i) seventeen_folders.push_back("--maps=.");
  using enum Console;
  // "Cannot open " is 12 bytes and the line keeps room for its LF and a NUL, so a path is cut to
  // LINE_SIZE - 14 bytes: paths of LINE_SIZE - 13 bytes and of 5000 bytes both show that many.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string first_line;  // of stdout with status 0, else of stderr
    Console console = kFiles;
  } cases[] = {
      {{}, 2, usage},
      {{""}, 2, "bpmaps: unknown command ''"},
      {{"show", "a", "b"}, 2, "bpmaps: too many arguments for show"},
      {{"check", "a", "b", "c"}, 2, "bpmaps: too many arguments for check"},
      {{"-x"}, 2, "bpmaps: unknown option '-x'"},
      {{"check", "", "progs.dat"}, 2, "bpmaps: an empty path names no file"},
      {{"check", "--maps", "nowhere"}, 2, "bpmaps: no folder nowhere"},
      {{"check", "--maps=other.dat"}, 2, "bpmaps: no folder other.dat"},
      {{"check", "--maps"}, 2, "bpmaps: option '--maps' needs a folder"},
      {{"check", "--maps", ""},
       2,
       "bpmaps: the folder name of --maps is empty"},
      {{"check", "--maps="}, 2, "bpmaps: the folder name of --maps is empty"},
      {{"check", "--all-archives"}, 2, "bpmaps: --all-archives needs --maps"},
      {seventeen_folders, 2, "bpmaps: at most 16 folders with --maps"},
      {{"show", "--maps", "."}, 2, "bpmaps: --maps is an option of check"},
      {{"show", "-"},
       2,
       "bpmaps: '-' is no file: bpmaps reads named files, as bpadmin does"},
      {{"--help"}, 0, usage},
      {{"/?"},
       IsWindowsTool() ? 0 : 2,
       IsWindowsTool() ? usage : "bpmaps: unknown command '/?'"},
      {{"show", "-h"}, 0, usage},
      {{"check", "x", "--version"}, 0, "bpmaps 1.6"},
      // After "--", options, "-" and "--" itself are paths; PROGS opens first.
      {{"check", "--", "--help", "-"}, 1, "Error: Cannot open -"},
      {{"check", "--", "--version", "--"}, 1, "Error: Cannot open --"},
      {{"show", "a\x1B[2J\n.dat"}, 1, "Error: Cannot open a\\x1B[2J\\x0A.dat"},
      {{"show",
        "a\xC2\x9B"
        "2J\x7FЯ\xC2\xA0.dat"},
       1,
       "Error: Cannot open a\\xC2\\x9B2J\\x7FЯ\xC2\xA0.dat"},
      // wine makes each byte of a word that is no UTF-8 U+FFFD.
      {{"check", "--maps", "地图\x9B[2J\x85\xFF\xFE"},
       2,
       IsWindowsTool() ? "bpmaps: no folder 地图\uFFFD[2J\uFFFD\uFFFD\uFFFD"
                       : "bpmaps: no folder 地图\\x9B[2J\\x85\\xFF\\xFE"},
      {{"show", "other.dat"}, 1, "Error: Bad other.dat"},
      {{"check", "cfg"}, 1, "Error: Cannot open progs.dat"},
      {{"check", "zeroed.cfg", progs},
       1,
       "Error: zeroed.cfg holds only NUL bytes"},
      {{"show", progs},
       0,
       "// Map list of " + progs + ", written by bpmaps show"},
      {{"check", list, progs}, 0, "  slot  now                after"},
      {{"--version"}, 1, lost, kStdoutClosed},
      {{"--version"}, 1, "", kBothClosed},
      {{"--version"}, 1, lost, kStdoutFull},
      {{"check", list, progs}, 1, lost, kStdoutFull},
      {{"show", progs}, 1, lost, kStdoutNoReader},
      {{"show", progs}, 1, lost, kStdoutOverLimit},
      // The header fits the stdout buffer, the list runs past it, and the
      // failed write leaves nothing for the last flush to fail on.
      {{"show", long_progs}, 1, lost, kStdoutFull},
      {{"check", list, progs},
       0,
       "  slot  now                after",
       kFiveDescriptors},
      // The null device takes the closed stderr's place, not progs.dat.
      {{"check", "nothing.cfg", progs}, 1, "", kStderrClosed},
      // "Cannot open PATH\n" of exactly LINE_SIZE bytes, and a longer one.
      {{"show", std::string(LINE_SIZE - 12 - 1, 'a')},
       1,
       "Error: Cannot open " + std::string(LINE_SIZE - 12 - 2, 'a')},
      {{"show", std::string(5000, 'a')},
       1,
       "Error: Cannot open " + std::string(LINE_SIZE - 12 - 2, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line.substr(0, 60));
    if (!RunnerReproduces(c.console)) continue;
    // Every case runs as the owner; only the console varies.
    const Result r = RunBpmaps(c.args, AS_OWNER, c.console);
    EXPECT_TRUE(Exited(r, c.status));
    // A success shows its first line on stdout, and any failure on stderr.
    const std::string& shown = c.status == 0 ? r.out : r.err;
    EXPECT_EQ(shown.substr(0, shown.find('\n')), c.first_line);
    // A usage error is its line, if any, then the usage; a failure is one
    // line, and prints nothing else.
    if (c.status == 2) {
      // A usage error prints its own line, unless that line is the usage itself, then the usage:
      // no arguments give the usage alone, while '-x' gives its line and then the usage.
      EXPECT_EQ(r.err, (c.first_line == usage ? "" : c.first_line + "\n") +
                           usage + "\n");
    }
    if (c.status == 1) {
      // A failure prints one line at most, and none at all where both streams, or stderr alone,
      // are closed.
      EXPECT_EQ(r.err, c.first_line.empty() ? "" : c.first_line + "\n");
    }
    // Apart from kStdoutOverLimit, a failing run prints nothing to stdout, not even the header of
    // show.
    if (c.status != 0 && c.console != kStdoutOverLimit) {
      EXPECT_EQ(r.out, "");
    }
    // No use of bpmaps writes to progs.dat, not even --version or a check of that file.
    EXPECT_EQ(ReadFile(work_ / progs), MakeProgs());
  }
}

TEST_F(EndToEnd, LooksUpMaps) {
  const std::string map = MakeMap();
  // pack holds maps/dm7.bsp after another entry, other lacks it, and cased holds it only as Dm7,
  // so each case can tell which archive answered.
  const std::string pack = MakePack({"maps/other.bsp", "maps/dm7.bsp"}, map);
  const std::string other = MakePack({"maps/other.bsp"}, map);
  const std::string cased = MakePack({"maps/Dm7.bsp"}, map);
  const std::string map30 = MakeMap("\x1e\0\0\0"s);  // another game's
  // A pak whose dm7 is version 30: the numbered kind fails that copy and the every-archive kind
  // notes it, so a case can tell when that copy is the one read.
  const std::string v30 = MakePack({"maps/dm7.bsp"}, map30);
  const std::string zip =
      MakeZip({"maps/", "maps/dm7.bsp"}, {.comment = "", .data = map});
  // A PACK with no entries, which ends the numbered kind's chain of paks.
  const std::string empty = MakePack({});
  // 2,049 entries, one more than the 2,048 the numbered kind takes; names2048 holds exactly 2,048,
  // and names65537 one more than the 65,536 that the every-archive kind reads.
  std::vector<std::string> names(2048, "maps/x.bsp");
  names.push_back("maps/dm7.bsp");
  const std::string many = MakePack(names, map);
  std::vector<std::string> names2048(2047, "maps/x.bsp");
  names2048.push_back("maps/dm7.bsp");
  std::vector<std::string> names65537(65536, "maps/x.bsp");
  names65537.push_back("maps/dm7.bsp");
  // A good map first, then another game's, under one name.
  std::string twice = MakePack({"maps/dm7.bsp", "maps/dm7.bsp"}, map);
  // Entries lie 64 bytes apart from the directory offset at byte 4: 56 bytes of name, the offset
  // at 56 and the length at 60. The second entry's offset becomes the file's end, where map30 is
  // appended.
  PutNumber(twice, GetNumber(twice, 4, 4) + 64 + 56, twice.size(), 4);
  twice += map30;
  // The second entry's length becomes map30's size, so two entries named maps/dm7.bsp point to
  // different maps, and the good one comes first.
  PutNumber(twice, GetNumber(twice, 4, 4) + 64 + 60, map30.size(), 4);
  const std::string zip30 =
      MakeZip({"maps/dm7.bsp"}, {.comment = "", .data = map30});
  const std::string stop = ": the server stops at start-up\n";
  // Ten of eleven short archives, as many as are noted, then their count;
  // which ten hangs on the order the system lists them in.
  const std::string TEN_NOTES = "<ten notes>";
  // A zip of 64 MiB and 100 bytes, all zeros but for an end that claims a
  // directory of one byte more than 64 MiB before it.
  const std::string SPARSE_ZIP = "<a sparse zip>";
  const std::string FIFO = "<a FIFO>", DEVICE = "<a link to /dev/zero>";
  const std::string stops = "The server stops at start-up on an archive.";
  const std::vector<std::string> game = {"--maps", "game"};
  const std::vector<std::string> all = {"--maps", "game", "--all-archives"};
  // Arguments of check: game reads the numbered paks, all adds --all-archives to read every
  // archive, and two adds a folder that is searched after the first.
  const std::vector<std::string> two = {"--maps", "game", "--maps", "base"};
  // A PACK of pack's entries whose header says otherwise.
  auto header = [&](std::uint64_t offset, std::uint64_t length) {
    std::string bytes = pack;
    // Bytes 4 and 8 of a PACK header hold its directory's offset and length: 64 * 2049 claims one
    // entry past the numbered limit, 64 * 2 + 10 a length that is no multiple of 64, and
    // 0x80000000 a length that is negative as a signed 32-bit number.
    PutNumber(bytes, 4, offset, 4);
    PutNumber(bytes, 8, length, 4);
    return bytes;
  };
  // pack's directory offset, read from byte 4; its entries follow 64 bytes apart.
  const std::size_t directory = GetNumber(pack, 4, 4);
  // Its second entry's method: above 255, so that the whole field says it
  // is not stored.
  std::string compressed = zip;
  // Counting back from the end over the 22-byte end record, then over a 46-byte central header and
  // the 12-byte name maps/dm7.bsp, reaches that header's compression method field, 10 bytes in.
  PutNumber(compressed, zip.size() - 22 - 46 - 12 + 10, 0x100, 2);
  std::string cut = pack + map.substr(0, 24);  // the last bytes: a map's
  // dm7's entry, the second, now starts at those 24 bytes at the file's end, so the check sees a
  // map of 24 bytes, short of its 124-byte header.
  PutNumber(cut, directory + 64 + 56, pack.size(), 4);
  std::string unnamed = pack;  // its first name fills all 56 bytes
  unnamed.replace(directory, 56, std::string(56, 'x'));
  const bool windows = IsWindowsTool();
  using Files = std::vector<std::pair<std::string, std::string>>;
  // map is compared with the row from its byte 46 on, after the slot, now and after columns, and
  // last is the summary line; only "Every named map was found." goes with exit status 0.
  const struct {
    const char* name;
    Files files;                    // paths in the work folder, and their bytes
    std::vector<std::string> args;  // of check, before the list's path
    std::string map;                // what slot 3's map column says
    std::string err = "";
    std::string last = "Every named map was found.";
    // Slot 3 names dm7 unless a case gives another list.
    std::string list = "LOCALMAP3 = \"dm7\";";
  } cases[] = {
      {"a file", {{"game/maps/dm7.bsp", map}}, game, "game/maps/dm7.bsp"},
      {"in pak0.pak",
       {{"game/pak0.pak", pack}},
       {"--maps=game"},
       "game/pak0.pak"},
      {"the highest pak before the file, numbered",
       {{"game/maps/dm7.bsp", map},
        {"game/pak0.pak", pack},
        {"game/pak1.pak", pack},
        {"game/pak2.pak", other}},
       {"--maps", "game/"},
       "game/pak1.pak"},
      {"pak0.pak before the file, numbered",
       {{"game/maps/dm7.bsp", map30}, {"game/pak0.pak", pack}},
       game,
       "game/pak0.pak"},
      {"the file before a pk3, all archives",
       {{"game/maps/dm7.bsp", map}, {"game/z.pk3", zip30}},
       all,
       "game/maps/dm7.bsp"},
      {"the loaded copy is the one checked",
       {{"game/pak1.pak", v30}, {"game/pak0.pak", pack}},
       game,
       "game/pak1.pak: version 30: another game's map",
       "",
       "Maps that cannot load: 1 (slot 3)."},
      {"the file, then the last pk3, then the last pak, all archives",
       {{"game/b.pak", pack},
        {"game/a.PAK", v30},
        {"game/maps/dm7.bsp", map30}},
       all,
       "game/maps/dm7.bsp (version 30: not checked beyond its lumps)"},
      {"a pk3 before a pak, all archives",
       {{"game/z.pak", v30}, {"game/a.pk3", zip}},
       all,
       "game/a.pk3"},
      {"the last pak by name, all archives",
       {{"game/d.pak", pack}, {"game/c.pak", v30}, {"game/b.pak", v30}},
       all,
       "game/d.pak"},
      {"in the second folder only",
       {{"game/pak0.pak", other}, {"base/pak0.pak", pack}},
       two,
       "base/pak0.pak"},
      {"the first folder that holds it, even a bad copy",
       {{"game/maps/dm7.bsp", "<html>"}, {"base/pak0.pak", pack}},
       two,
       "game/maps/dm7.bsp: it holds text, not a map",
       "",
       "Maps that cannot load: 1 (slot 3)."},
      {"in no folder",
       {{"game/pak0.pak", other}, {"base/maps/dm8.bsp", map}},
       two,
       "not found",
       "",
       "Maps not found: 1 (slot 3)."},
      {"pak2.pak without pak1.pak",
       {{"game/pak0.pak", other}, {"game/pak2.pak", pack}},
       game,
       "only in game/pak2.pak, which the server does not read",
       "",
       "Maps not found: 1 (slot 3)."},
      {"pak2.pak, all archives",
       {{"game/pak0.pak", other}, {"game/pak2.pak", pack}},
       all,
       "game/pak2.pak"},
      {"an empty pak1.pak ends the chain",
       {{"game/pak2.pak", pack},
        {"game/pak1.pak", empty},
        {"game/pak0.pak", other}},
       game,
       "only in game/pak2.pak, after the empty pak1.pak",
       "Note: game/pak1.pak: it holds no entries: the server ignores it and "
       "every numbered pak after it\n",
       "Maps not found: 1 (slot 3)."},
      {"an empty pak1.pak, all archives",
       {{"game/pak2.pak", pack}, {"game/pak1.pak", empty}},
       all,
       "game/pak2.pak"},
      {"the first by name of three extra archives",
       {{"game/f.pak", pack}, {"game/c.pak", pack}, {"game/b.pak", pack}},
       game,
       "only in game/b.pak, which the server does not read",
       "",
       "Maps not found: 1 (slot 3)."},
      {"a zip",
       {{"game/maps.pk3", zip}},
       game,
       "only in game/maps.pk3, which the server does not read",
       "",
       "Maps not found: 1 (slot 3)."},
      {"a zip after a stub, all archives",
       {{"game/MAPS.Pk3", "MZ stub" + zip}},
       all,
       "game/MAPS.Pk3"},
      {"an entry's own header longer than its directory entry, all archives",
       {{"game/maps.pk3",
         MakeZip({"maps/dm7.bsp"}, {.comment = "",
                                    .data = map,
                                    .local_extra = "UT\5\0\1\0\0\0\0"s})}},
       all,
       "game/maps.pk3"},
      {"a compressed entry, all archives",
       {{"game/maps.pk3", compressed}},
       all,
       "game/maps.pk3 (compressed: counted by its name alone)"},
      {"names in archives are case-sensitive",
       {{"game/pak0.pak", cased}},
       game,
       "found only as maps/Dm7.bsp, in game/pak0.pak: names are "
       "case-sensitive",
       "",
       "Maps not found: 1 (slot 3)."},
      {"names in archives in any case, all archives",
       {{"game/pak0.pak", cased}},
       all,
       "game/pak0.pak"},
      {"A to Z in any case, all archives",
       {{"game/pak0.pak", MakePack({"maps/AZaz.bsp"}, map)}},
       all,
       "game/pak0.pak",
       "",
       "Every named map was found.",
       "LOCALMAP3 = \"azAZ\";"},
      {"a file in another case: found where the system ignores case",
       {{"game/maps/DM7.bsp", map}},
       game,
       windows ? "game/maps/dm7.bsp"
               : "found only as maps/DM7.bsp, in game: names are "
                 "case-sensitive",
       "",
       windows ? "Every named map was found." : "Maps not found: 1 (slot 3)."},
      {"a maps folder in another case",
       {{"game/MAPS/dm7.bsp", map}},
       game,
       windows ? "game/maps/dm7.bsp"
               : "found only as MAPS/dm7.bsp, in game: names are "
                 "case-sensitive",
       "",
       windows ? "Every named map was found." : "Maps not found: 1 (slot 3)."},
      {"the maps folder given for the game folder",
       {{"game/maps/dm7.bsp", map}},
       {"--maps", "game/maps"},
       "found as game/maps/dm7.bsp: give the game folder, the one that holds "
       "maps/",
       "",
       "Maps not found: 1 (slot 3)."},
      {"the first of two entries of a name, numbered",
       {{"game/pak0.pak", MakePack({"maps/dm7.bsp", "maps/dm7.bsp"}, map)},
        {"game/pak1.pak", twice}},
       game,
       "game/pak1.pak"},
      {"the first of two entries of a name, all archives",
       {{"game/pak0.pak", twice}},
       all,
       "game/pak0.pak"},
      {"the highest pak of the second folder",
       {{"game/pak0.pak", other},
        {"base/pak0.pak", v30},
        {"base/pak1.pak", pack}},
       two,
       "base/pak1.pak"},
      {"another name of the same length is no other case",
       {{"game/pak0.pak", MakePack({"maps/dx7.bsp"}, map)}},
       game,
       "not found",
       "",
       "Maps not found: 1 (slot 3)."},
      {"the check reads at most 64 MiB of directories",
       {{"game/maps/dm7.bsp", map}, {"game/a.pk3", SPARSE_ZIP}},
       all,
       "game/maps/dm7.bsp",
       "Note: the check read no more archives after 64 MiB of their "
       "directories, from game/a.pk3 on: maps not found by then count as not "
       "found\n"},
      {"a folder named pak1.pak ends the chain",
       {{"game/pak0.pak", pack}, {"game/pak1.pak/x", ""}},
       game,
       "game/pak0.pak"},
      {"pak01.pak is no numbered pak",
       {{"game/pak0.pak", other},
        {"game/pak1.pak", other},
        {"game/pak01.pak", pack}},
       game,
       "only in game/pak01.pak, which the server does not read",
       "",
       "Maps not found: 1 (slot 3)."},
      {"pak0.pk3 is no numbered pak",
       {{"game/pak0.pak", other}, {"game/pak0.pk3", zip}},
       game,
       "only in game/pak0.pk3, which the server does not read",
       "",
       "Maps not found: 1 (slot 3)."},
      {"an extra archive without the map gives no hint",
       {{"game/pak0.pak", other}, {"game/extra.pak", other}},
       game,
       "not found",
       "",
       "Maps not found: 1 (slot 3)."},
      {"an empty pak0.pak ends the chain",
       {{"game/pak1.pak", pack}, {"game/pak0.pak", empty}},
       game,
       "only in game/pak1.pak, after the empty pak0.pak",
       "Note: game/pak0.pak: it holds no entries: the server ignores it and "
       "every numbered pak after it\n",
       "Maps not found: 1 (slot 3)."},
      {"pat0.pak is no numbered pak",
       {{"game/pak0.pak", other}, {"game/pat0.pak", pack}},
       game,
       "only in game/pat0.pak, which the server does not read",
       "",
       "Maps not found: 1 (slot 3)."},
      {"a map file that cannot be opened",
       {{"game/maps/dm7.bsp/x", map}},
       game,
       "game/maps/dm7.bsp is there, but cannot be opened",
       "",
       "Maps not found: 1 (slot 3)."},
      {"the first hint stays",
       {{"game/pak0.pak", cased}, {"game/maps/DM7.bsp", map}},
       game,
       windows ? "game/maps/dm7.bsp"
               : "found only as maps/Dm7.bsp, in game/pak0.pak: names are "
                 "case-sensitive",
       "",
       windows ? "Every named map was found." : "Maps not found: 1 (slot 3)."},
      {"pak10.pak after pak9.pak",
       {{"game/pak0.pak", other},
        {"game/pak1.pak", other},
        {"game/pak2.pak", other},
        {"game/pak3.pak", other},
        {"game/pak4.pak", other},
        {"game/pak5.pak", other},
        {"game/pak6.pak", other},
        {"game/pak7.pak", other},
        {"game/pak8.pak", other},
        {"game/pak9.pak", v30},
        {"game/pak10.pak", pack}},
       game,
       "game/pak10.pak"},
      {"a name with a folder",
       {{"game/maps/sub/dm7.bsp", map}},
       game,
       "game/maps/sub/dm7.bsp",
       "",
       "Every named map was found.",
       "LOCALMAP3 = \"sub/dm7\";"},
      {"a name with .. after a folder",
       {{"game/maps/dm7.bsp", map}},
       game,
       "not looked up: its name could reach outside the folder",
       "",
       "Maps not found: 1 (slot 3).",
       "LOCALMAP3 = \"x/../dm7\";"},
      {"a name with a leading /",
       {{"game/maps/dm7.bsp", map}},
       game,
       "not looked up: its name could reach outside the folder",
       "",
       "Maps not found: 1 (slot 3).",
       "LOCALMAP3 = \"/dm7\";"},
      {"an archive named .pak alone, all archives",
       {{"game/.pak", pack}},
       all,
       "game/.pak"},
      {"a name with ..",
       {{"game/pak0.pak", MakePack({"maps/../maps/dm7.bsp"}, map)}},
       game,
       "not looked up: its name could reach outside the folder",
       "",
       "Maps not found: 1 (slot 3).",
       "LOCALMAP3 = \"../maps/dm7\";"},
      {"a short pak0.pak stops the numbered kind",
       {{"game/maps/dm7.bsp", map}, {"game/pak0.pak", "PACK"}},
       game,
       "game/maps/dm7.bsp",
       "Note: cannot read game/pak0.pak: it is too short for a PACK "
       "archive" +
           stop,
       stops},
      {"a short pak0.pak is skipped by the other kind",
       {{"game/maps/dm7.bsp", map}, {"game/pak0.pak", "PACK"}},
       all,
       "game/maps/dm7.bsp",
       "Note: cannot read game/pak0.pak: it is too short for a PACK archive: "
       "the server skips it\n"},
      {"no PACK",
       {{"game/pak0.pak", "PACX" + pack.substr(4)}},
       game,
       "not found",
       "Note: cannot read game/pak0.pak: it is no PACK archive" + stop,
       "Maps not found: 1 (slot 3). " + stops},
      {"a negative directory length",
       {{"game/pak0.pak", header(directory, 0x80000000)}},
       game,
       "not found",
       "Note: cannot read game/pak0.pak: its directory's offset or length is "
       "negative" +
           stop,
       "Maps not found: 1 (slot 3). " + stops},
      {"2,049 entries stop the numbered kind from the header",
       {{"game/pak0.pak", header(directory, 64 * 2049)}},
       game,
       "not found",
       "Note: cannot read game/pak0.pak: it holds too many entries" + stop,
       "Maps not found: 1 (slot 3). " + stops},
      {"2,049 whole entries stop the numbered kind",
       {{"game/pak0.pak", many}},
       game,
       "not found",
       "Note: cannot read game/pak0.pak: it holds too many entries" + stop,
       "Maps not found: 1 (slot 3). " + stops},
      {"2,049 entries, all archives",
       {{"game/pak0.pak", many}},
       all,
       "game/pak0.pak"},
      {"2,048 entries, numbered",
       {{"game/pak0.pak", MakePack(names2048, map)}},
       game,
       "game/pak0.pak"},
      {"65,537 entries, all archives: skipped",
       {{"game/pak0.pak", MakePack(names65537)}},
       all,
       "not found",
       "Note: cannot read game/pak0.pak: it holds too many entries: the "
       "server skips it\n",
       "Maps not found: 1 (slot 3)."},
      {"ten notes on archives, then their count",
       {{"game/a.pak", "PACK"},
        {"game/b.pak", "PACK"},
        {"game/c.pak", "PACK"},
        {"game/d.pak", "PACK"},
        {"game/e.pak", "PACK"},
        {"game/f.pak", "PACK"},
        {"game/g.pak", "PACK"},
        {"game/h.pak", "PACK"},
        {"game/i.pak", "PACK"},
        {"game/j.pak", "PACK"},
        {"game/k.pak", "PACK"},
        {"game/maps/dm7.bsp", map}},
       all,
       "game/maps/dm7.bsp",
       TEN_NOTES},
      {"a ragged directory: whole entries read by the numbered kind",
       {{"game/pak0.pak", header(directory, 64 * 2 + 10)}},
       game,
       "game/pak0.pak",
       "Note: game/pak0.pak: its directory's length is no multiple of 64: "
       "the server reads the rest of it\n"},
      {"a ragged directory, all archives: skipped",
       {{"game/pak0.pak", header(directory, 64 * 2 + 10)}},
       all,
       "not found",
       "Note: cannot read game/pak0.pak: its directory's length is no "
       "multiple of 64: the server skips it\n",
       "Maps not found: 1 (slot 3)."},
      {"a directory past the end: the numbered kind starts blind",
       {{"game/pak0.pak", header(directory, 64 * 3)}},
       game,
       "not found",
       "Note: game/pak0.pak: its directory lies past the end of the file: "
       "the server starts, and finds none of its entries\n",
       "Maps not found: 1 (slot 3)."},
      {"a name without a NUL: the rest read",
       {{"game/pak0.pak", unnamed}},
       all,
       "game/pak0.pak",
       "Note: game/pak0.pak: an entry's name holds no NUL: the server reads "
       "the rest of it\n"},
      {"an entry cut short",
       {{"game/pak0.pak", cut}},
       game,
       "game/pak0.pak: cut short: its header ends at byte 124 of 24",
       "",
       "Maps that cannot load: 1 (slot 3)."},
      {"a damaged zip, all archives: skipped",
       {{"game/maps.pk3", zip.substr(0, zip.size() - 2)}},
       all,
       "not found",
       "Note: cannot read game/maps.pk3: no zip directory's end in its last "
       "64 KiB: the server skips it\n",
       "Maps not found: 1 (slot 3)."},
      {"folders in other scripts",
       {{"Папка/карты.pk3", zip}},
       {"--maps", "Папка", "--all-archives"},
       "Папка/карты.pk3"},
      {"a folder given with backslashes, on Windows",
       {{"game/sub/maps/dm7.bsp", map}},
       {"--maps", windows ? "game\\sub" : "game/sub"},
       windows ? "game\\sub\\maps\\dm7.bsp" : "game/sub/maps/dm7.bsp"},
      {"a FIFO in the chain hangs the numbered kind",
       {{"game/pak2.pak", pack},
        {"game/pak0.pak", other},
        {"game/pak1.pak", FIFO}},
       game,
       "only in game/pak2.pak, which the server does not read",
       "Note: cannot read game/pak1.pak: it is a FIFO: the server hangs at "
       "start-up\n",
       "Maps not found: 1 (slot 3). " + stops},
      {"a device in the chain stops it",
       {{"game/pak0.pak", DEVICE}, {"game/maps/dm7.bsp", map}},
       game,
       "game/maps/dm7.bsp",
       "Note: cannot read game/pak0.pak: it is a device" + stop,
       stops},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWork();
    // progs.dat and the list are written before any skip, and the map files after it.
    Prepare(MakeProgs(), c.list);
    // The cases put the FIFO last and the device first, so these two entries are enough to find
    // both.
    if (windows &&
        (c.files.back().second == FIFO || c.files.front().second == DEVICE)) {
      continue;  // Windows has neither
    }
    for (const auto& [path, bytes] : c.files) {
      fs::create_directories((work_ / path).parent_path());
      if (bytes == FIFO) {
        // Where a case's bytes equal FIFO, a FIFO is made instead of a file; opening one to read
        // waits for a writer, so check has to note it without such a wait.
        mkfifo((work_ / path).c_str(), 0666);
      } else if (bytes == DEVICE) {
        // A link to /dev/zero, which reads as zeros without end.
        fs::create_symlink("/dev/zero", work_ / path);
      } else if (bytes == SPARSE_ZIP) {
        // The last argument, 67,108,865 bytes, is the directory the zip's end claims, one byte
        // past the 64 MiB of directories the check reads.
        WriteSparseZip(work_ / path, (64 << 20) + 78, (64 << 20) + 1);
      } else {
        WriteFile(work_ / path, bytes);
      }
    }
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunBpmaps(args);
    // Cases that end in a note that the server stops, or in misses, exit 1; only a full find exits
    // 0.
    const bool plays = c.last == "Every named map was found.";
    ASSERT_TRUE(Exited(r, plays ? 0 : 1));
    // Which archives get the ten notes depends on the order of the listing, so only the count of
    // eleven lines, ten notes and the count line, and the last two lines are checked.
    if (c.err == TEN_NOTES) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 11) << r.err;
      EXPECT_TRUE(r.err.ends_with(
          "is too short for a PACK archive: the server skips it\n"
          "Note: and 1 more archives could not be read\n"))
          << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    // A list that names only slot 3 empties slot 0, so its map column shows -.
    EXPECT_TRUE(Shows(r.out,
                      "  slot  now                after              map\n"
                      "*    0  \"map0\"             \"\"                 -"))
        << r.out;
    const std::size_t row = r.out.find("*    3  ");
    ASSERT_NE(row, std::string::npos) << r.out;
    // The row's first 46 bytes are "*    3  " and two 19-byte columns for now and after, so the
    // map column runs from byte 46 to the end of the line.
    EXPECT_EQ(r.out.substr(row + 46, r.out.find('\n', row) - row - 46), c.map);
    EXPECT_TRUE(Shows(r.out, c.last)) << r.out;
  }
}

TEST_F(EndToEnd, LooksUpEverySlot) {
  // Every slot names the same map, so each loop over the slots must reach
  // slot 0 and slot 9 as it reaches the others.
  std::string list;
  for (int n = 0; n < 10; ++n) {
    list += "LOCALMAP" + std::to_string(n) + " = \"dm7\";\n";
  }
  const std::string map = MakeMap();
  const bool windows = IsWindowsTool();
  const struct {
    const char* name;
    std::pair<std::string, std::string> file;
    std::vector<std::string> args;  // of check
    std::string map;                // what each slot's map column says
    std::string last;
  } cases[] = {
      {"a file",
       {"game/maps/dm7.bsp", map},
       {"--maps", "game"},
       "game/maps/dm7.bsp",
       "Every named map was found."},
      {"in a pak, all archives",
       {"game/x.pak", MakePack({"maps/DM7.bsp"}, map)},
       {"--maps", "game", "--all-archives"},
       "game/x.pak",
       "Every named map was found."},
      {"another case",
       {"game/maps/DM7.bsp", map},
       {"--maps", "game"},
       windows ? "game/maps/dm7.bsp"
               : "found only as maps/DM7.bsp, in game: names are "
                 "case-sensitive",
       windows ? "Every named map was found."
               : "Maps not found: 10 (slots 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)."},
      {"in a pak the server does not read",
       {"game/x.pak", MakePack({"maps/dm7.bsp"}, map)},
       {"--maps", "game"},
       "only in game/x.pak, which the server does not read",
       "Maps not found: 10 (slots 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)."},
      {"in a pak, in another case",
       {"game/pak0.pak", MakePack({"maps/DM7.bsp"}, map)},
       {"--maps", "game"},
       "found only as maps/DM7.bsp, in game/pak0.pak: names are "
       "case-sensitive",
       "Maps not found: 10 (slots 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)."},
      {"the maps folder given",
       {"game/maps/dm7.bsp", map},
       {"--maps", "game/maps"},
       "found as game/maps/dm7.bsp: give the game folder, the one that holds "
       "maps/",
       "Maps not found: 10 (slots 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWork();
    Prepare(MakeProgs(), list);
    fs::create_directories((work_ / c.file.first).parent_path());
    WriteFile(work_ / c.file.first, c.file.second);
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunBpmaps(args);
    ASSERT_TRUE(Exited(r, c.last == "Every named map was found." ? 0 : 1));
    for (int n = 0; n < 10; ++n) {
      // Slot 0's row up to the point where the map column begins; bytes 5 and 12 hold the slot's
      // digit and the digit of its old name, mapN.
      std::string row = "*    0  \"map0\"             \"dm7\"              ";
      row[5] = row[12] = static_cast<char>('0' + n);
      EXPECT_TRUE(Shows(r.out, row + c.map)) << r.out;
    }
    EXPECT_TRUE(Shows(r.out, c.last)) << r.out;
  }
}

TEST_F(EndToEnd, FlagsNamesTheConsoleSplits) {
  const std::string splits =
      ": the console splits the name, and the rotation stays on the map "
      "before it";
  // Added to a reason that holds only on one kind of server.
  const std::string numbered = " (on a server that reads numbered paks)";
  const std::string every = " (on a server that reads every archive)";
  const struct {
    std::string name;    // as the map list writes it
    std::string quoted;  // as check shows it
    std::string why;     // "" for a name every console passes
  } cases[] = {
      {"dm 1", "\"dm 1\"", "a space" + splits},
      {"dm\t1", "\"dm\\x091\"", "a tab" + splits},
      {"dm\x01", "\"dm\\x01\"", "the byte \\x01" + splits + numbered},
      {"dm\xC3\xA9", "\"dm\\xC3\\xA9\"", "the byte \\xC3" + splits + numbered},
      {"dm'1", "\"dm'1\"", "an apostrophe" + splits + numbered},
      {"dm(1", "\"dm(1\"", "a '('" + splits + numbered},
      {"dm)1", "\"dm)1\"", "a ')'" + splits + numbered},
      {"dm{1", "\"dm{1\"", "a '{'" + splits + numbered},
      {"dm}1", "\"dm}1\"", "a '}'" + splits + numbered},
      {"dm:1", "\"dm:1\"", "a ':'" + splits + every},
      {"dm\\\\1", "\"dm\\\\1\"", "a '\\'" + splits + every},
      {"dm1;quit", "\"dm1;quit\"",
       "a ';': the console ends the command there: the server switches to "
       "\"dm1\" and runs \"quit\" as a command"},
      {"\\\"dm1", "\"\\\"dm1\"",
       "a '\"' at its start: the console reads a quoted word, and the server "
       "looks for another map and stops"},
      {"//dm1", "\"//dm1\"",
       "'//' at its start: the console takes the command for a comment, and "
       "the rotation stays on the map before it"},
      {"dm//1", "\"dm//1\"",
       "'//': the console takes the rest for a comment, and the server looks "
       "for \"dm\"" +
           every},
      {"dm\x7F", "", ""},
      {"d\\\"m!#$%&*+,-.", "", ""},
      {"<=>?@[]^_`|~/a", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWork();
    // Slot 3 takes the name as the list writes it, backslash escapes included.
    Prepare(MakeProgs(), "LOCALMAP3 = \"" + c.name + "\";");
    // An empty game folder, so with --maps the map is found nowhere and slot 3's row carries the
    // split's reason.
    fs::create_directories(work_ / "game");
    // Without --maps a name the console splits is only a note, and check still exits 0.
    const Result plain = RunBpmaps({"check"});
    ASSERT_TRUE(Exited(plain, 0));
    EXPECT_EQ(plain.err, c.why.empty()
                             ? ""
                             : "Note: the server's console does not "
                               "pass slot 3's name " +
                                   c.quoted + " whole: " + c.why + "\n");
    // A name that every console passes prints no note and needs no second run.
    if (c.why.empty()) continue;
    const Result r = RunBpmaps({"check", "--maps", "game"});
    ASSERT_TRUE(Exited(r, 1));
    // With --maps the note stays the same, while the exit status becomes 1.
    EXPECT_EQ(r.err, plain.err);
    const std::size_t row = r.out.find("*    3  ");
    ASSERT_NE(row, std::string::npos) << r.out;
    // The reason that the note gives also ends slot 3's row.
    EXPECT_NE(r.out.find(c.why + "\n", row), std::string::npos) << r.out;
    EXPECT_TRUE(Shows(r.out, "Names the console splits: 1 (slot 3).")) << r.out;
  }
}

TEST_F(EndToEnd, FailuresLeaveProgsUnchanged) {
  using enum As;
  using enum Console;
  const std::string progs = MakeProgs();
  // A copy of progs with bytes overwritten at pos, which the cases use to break slot markers.
  auto progs_with = [&](std::size_t pos, const std::string& bytes) {
    std::string changed = progs;
    changed.replace(pos, bytes.size(), bytes);
    return changed;
  };
  const std::string short_progs = MakeProgs(4000);
  std::string long_progs = MakeProgs(40000);
  // The placeholder starts 20 bytes before the head's end, so its marker runs across the
  // 16,383-byte head and ends past it.
  PutPlaceholder(long_progs, 16383 - 20, '9');  // its digit at 16,383
  PutPlaceholder(long_progs, SlotStart(9), '8');
  const std::string NUL_ONLY = "Error: bpmaps.cfg holds only NUL bytes\n";
  // as_nobody runs both tools as nobody, and where the list is the file that must fail to open,
  // progs.dat is made open to all so that it opens first.
  const struct {
    const char* name;
    std::string progs;
    std::string config;
    As progs_as, config_as;
    std::string out;
    std::string err;
    bool as_nobody;
    Console console = kFiles;
    std::string check_note = "";  // what bpmaps check adds to bpadmin's
  } cases[] = {
      {"progs.dat missing", "", CONFIG, kMissing, kFile, BANNER,
       "Error: Cannot open progs.dat\n", AS_OWNER},
      {"progs.dat read-only", progs, CONFIG, kReadOnly, kFile, BANNER,
       "Error: Cannot open progs.dat\n", AS_NOBODY},
      {"progs.dat append-only", progs, CONFIG, kAppendOnly, kFile, BANNER,
       "Error: Cannot open progs.dat\n", AS_OWNER},
      {"progs.dat unreadable", "", CONFIG, kUnreadable, kFile, READ_PROGS,
       "Error: Cannot read progs.dat\n", AS_OWNER},
      {"bpmaps.cfg missing", progs, "", kFile, kMissing, READ_PROGS,
       "Error: Cannot open bpmaps.cfg\n", AS_OWNER},
      {"bpmaps.cfg read-only", progs, CONFIG, kOpenToAll, kReadOnly, READ_PROGS,
       "Error: Cannot open bpmaps.cfg\n", AS_NOBODY},
      {"bpmaps.cfg unreadable", progs, "", kFile, kUnreadable, READ_BOTH,
       "Error: Cannot read bpmaps.cfg\n", AS_OWNER},
      {"a slot missing, bpmaps.cfg not opened",
       progs_with(SlotStart(4) + 16, "xt!g4"), "", kFile, kMissing, READ_PROGS,
       "Error: Bad progs.dat\n", AS_OWNER},
      {"a marker across the end of the head", long_progs, CONFIG, kFile, kFile,
       READ_PROGS, "Error: Bad progs.dat\n", AS_OWNER},
      {"placeholders overlapping", progs_with(SlotStart(5) + 4, "lt!g0"),
       CONFIG, kFile, kFile, READ_PROGS, "Error: Bad progs.dat\n", AS_OWNER},
      {"a list that goes on past the head", progs, LongList(IMAGE_SIZE), kFile,
       kFile, READ_BOTH, "Error: bpmaps.cfg is longer than 16383 bytes\n",
       AS_OWNER},
      {"a list of one NUL byte", progs, "\0"s, kFile, kFile, READ_BOTH,
       NUL_ONLY, AS_OWNER},
      {"a list zeroed by a crash", progs, std::string(622, '\0'), kFile, kFile,
       READ_BOTH, NUL_ONLY, AS_OWNER},
      {"16,383 NUL bytes", progs, std::string(IMAGE_SIZE - 1, '\0'), kFile,
       kFile, READ_BOTH, NUL_ONLY, AS_OWNER},
      {"16,384 NUL bytes: the length first", progs,
       std::string(IMAGE_SIZE, '\0'), kFile, kFile, READ_BOTH,
       "Error: bpmaps.cfg is longer than 16383 bytes\n", AS_OWNER},
      {"a list saved as UTF-16", progs, "\xFF\xFEL\0O\0C\0"s, kFile, kFile,
       READ_BOTH, "Error: Unknown user var at line 1\n", AS_OWNER, kFiles,
       UTF16_NOTE},
      {"a list saved as UTF-16 without a mark, after a blank", progs,
       " \0L\0O\0C\0"s, kFile, kFile, READ_BOTH,
       "Error: Unexpected NUL byte at line 1\n", AS_OWNER, kFiles, UTF16_NOTE},
      {"a syntax error, both streams one file: progress first", progs,
       CONFIG + "LOCALMAP1 = \"x\" ;\n", kFile, kFile,
       READ_BOTH + "Error: Expected ';' at line 6\n", "", AS_OWNER,
       kSharedFile},
      {"progs.dat a FIFO", "", CONFIG, kFifo, kFile, BANNER,
       "Error: Cannot open progs.dat\n", AS_OWNER},
      {"stdout closed: no text lands in progs.dat", short_progs,
       CONFIG + "LOCALMAP1 = \"x\" ;\n", kFile, kFile, "",
       "Error: Expected ';' at line 6\n", AS_OWNER, kStdoutClosed},
      {"stderr closed: no text lands in progs.dat", short_progs, "", kFile,
       kMissing, READ_PROGS, "", AS_OWNER, kStderrClosed},
      {"stdout full", progs, CONFIG, kFile, kFile, "",
       "Error: Cannot write standard output\n", AS_OWNER, kStdoutFull},
      {"stdout a pipe without a reader", progs, CONFIG, kFile, kFile, "",
       "Error: Cannot write standard output\n", AS_OWNER, kStdoutNoReader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!RunnerReproduces(c.console)) continue;
    ClearWork();
    // Each file is made as its As value says, so one run can meet a missing, read-only, unreadable
    // or FIFO file.
    Make(Progs(), c.progs_as, c.progs);
    Make(Config(), c.config_as, c.config);
    // The append-only attribute is set after the file is made; where that cannot be done, the case
    // is skipped.
    if (c.progs_as == kAppendOnly && !SetAppendOnly(Progs(), true)) {
      continue;  // not root, or a file system without the attribute
    }
    // check runs only with plain output files, and it must fail as bpadmin does, with nothing on
    // stdout and bpadmin's error plus any check_note on stderr.
    if (c.console == kFiles) {
      const Result check = RunBpmaps({"check"}, c.as_nobody);
      EXPECT_TRUE(Exited(check, 1)) << "from bpmaps check";
      EXPECT_EQ(check.out, "");
      EXPECT_EQ(check.err, c.err + c.check_note) << "from bpmaps check";
    }
    // bpadmin must exit 1 with the progress lines up to its failed step and its single error line.
    const Result r = Run({.as_nobody = c.as_nobody, .console = c.console});
    EXPECT_TRUE(Exited(r, 1));
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // symlink_status judges the path itself, so a missing progs.dat or a FIFO, which have no bytes
    // to compare, are passed over.
    if (fs::is_regular_file(fs::symlink_status(Progs()))) {
      EXPECT_EQ(ReadFile(Progs()), c.progs);
    }
  }
}

}  // namespace
