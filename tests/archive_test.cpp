/*
 * Checks the archive readers against archives that MakePack and MakeZip build in memory. Read
 * writes the bytes to a temporary file and opens it, and ReadOpen runs the PACK or zip directory
 * reader with Visit as its callback. Visit records each name it is handed in visited and flags any
 * entry whose data lies outside the file. It uses archive_length and reading, which ReadOpen and
 * Read set before each read, so these globals hold the state of one read at a time. The cases
 * compare the reason string, the visited names, the budget left and the first bytes of an entry's
 * data. Through reads_counted and fail_read they also check the reason given when each read of a
 * clean run fails in turn.
 */
#include "archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "platform.h"
#include "test_util.h"

namespace {

// Short names for the two kinds, so each case in the tables below fits on one line.
constexpr auto PACK = ArchiveKind::kPack;
constexpr auto ZIP = ArchiveKind::kZip;

std::vector<std::string> visited;  // the names handed to Visit, in turn
std::string reading;               // the path of the archive being read
// Set by ReadOpen from the file's length. Visit checks each entry's data against it, and writes
// this many bytes when it spoils the file.
std::uint64_t archive_length;      // of the archive being read
// Cleared by ReadOpen and only ever raised by Visit, so one entry outside the file marks the whole
// read.
bool data_outside;                 // an entry's data past its end

// A name on whose visit every byte of the archive turns to 0xFF, so that a
// reader that reads again bytes its window holds shows it.
const std::string SPOILER = "maps/spoiler.bsp";

// The callback handed to every directory reader, whose context must be the address of visited. A
// name is taken as entry.length bytes, not up to a NUL, so a reader must hand on a length from 0
// to MAX_ENTRY_NAME. A failing ASSERT here returns from Visit only, and googletest still records
// the failure.
void Visit(const ArchiveEntry& entry, void* context) {
  ASSERT_EQ(context, &visited);
  ASSERT_GE(entry.length, 0);
  ASSERT_LE(entry.length, MAX_ENTRY_NAME);
  visited.emplace_back(entry.name, static_cast<std::size_t>(entry.length));
  // The marker lets the expected lists check the compressed flag along with the name, as deflated
  // does below.
  if (entry.compressed) visited.back() += " (compressed)";
  // Size is compared with what lies after offset, so no sum can overflow. For example, length 100,
  // offset 90 and size 20 give 20 > 10, which is outside. An offset past the length is caught by
  // the first test, before the subtraction could wrap.
  data_outside = data_outside || entry.offset > archive_length ||
                 entry.size > archive_length - entry.offset;
  // Only the entry named SPOILER changes the file. Any name the reader hands on after it must come
  // from bytes it already holds, because reading them again would give 0xFF.
  if (visited.back() != SPOILER) return;
  std::FILE* stream = std::fopen(reading.c_str(), "r+b");
  ASSERT_NE(stream, nullptr);
  // The spoilt string is archive_length bytes long, so the file keeps its size and only its
  // contents change.
  const std::string spoilt(archive_length, '\xFF');
  ASSERT_EQ(std::fwrite(spoilt.data(), 1, spoilt.size(), stream),
            spoilt.size());
  ASSERT_EQ(std::fclose(stream), 0);
}

// What a PACK's header says, as a note names it; "" for a sound one.
std::string Shape(PackShape shape, std::uint64_t length) {
  // Maps a PackShape to the note ReadOpen returns. kShort splits on length, so a file of 0 bytes
  // reads as empty rather than short. kSound and kNoEntries fall through to the empty note.
  switch (shape) {
    case PackShape::kShort:
      return length == 0 ? "it is empty" : "it is too short for a PACK archive";
    case PackShape::kNotPack:
      return "it is no PACK archive";
    case PackShape::kNegative:
      return "its directory's offset or length is negative";
    case PackShape::kRagged:
      return "its directory's length is no multiple of 64";
    case PackShape::kPastEnd:
      return "its directory lies past the end of the file";
    case PackShape::kUnreadable:
      return "it cannot be read";
    case PackShape::kSound:
    case PackShape::kNoEntries:
      break;
  }
  return "";
}

// Reads the directory of the archive in file, as kind says, and the entries
// of a PACK whose directory a server reads for all its faults; returns the
// reason, or "" when it read it all. Takes the bytes it reads from budget.
std::string ReadOpen(const InputFile& file, ArchiveKind kind,
                     std::uint64_t& budget) {
  // Clears what Visit accumulates, so each call starts with no names and no data outside the file.
  visited.clear();
  data_outside = false;
  archive_length = file.length;
  // A zip reader gives its own reason. data_outside is never turned into a note on this path.
  if (kind == ArchiveKind::kZip) {
    const char* reason = ReadZipDirectory(file, budget, Visit, &visited);
    return reason != nullptr ? reason : "";
  }
  const PackHead head = ReadPackHead(file);
  // The header's note is kept even when the entries are read, as for a ragged directory or one
  // running past the end, whose whole entries are still visited.
  std::string shape = Shape(head.shape, file.length);
  bool nameless = true;  // the reader must clear it
  const bool read = HasDirectory(head.shape);
  const char* reason =
      read ? ReadPackEntries(file, head, budget, Visit, &visited, nameless)
           : nullptr;
  // Checked together with read, because a directory that was not read leaves nameless at its
  // starting value of true.
  if (read && nameless) shape = "an entry's name holds no NUL";
  if (data_outside) shape = "an entry's data lies past the end of the file";
  // The order of precedence is the reader's own reason, then data outside the file, then a name
  // without NUL, then the header's note. The result is "" only when all of them are clear.
  return reason != nullptr ? reason : shape;
}

// Read copies the budget here after ReadOpen has taken its bytes, so the budget cases can compare
// it.
std::uint64_t budget_left;  // of the last Read's budget

// Reads the directory of an archive of bytes through a temporary file, with
// a budget of 1 GiB or budget, and leaves what is left of it in budget_left.
std::string Read(const std::string& bytes, ArchiveKind kind,
                 std::uint64_t budget = 1ULL << 30) {
  // Every call uses the same temporary path, writing, reading and removing it in turn, so calls
  // must not overlap. reading also tells Visit which file to spoil.
  reading = testing::TempDir() + "archive_test_archive";
  WriteFile(reading, bytes);
  InputFile file = {};
  // EXPECT rather than ASSERT, so a failed open still goes on to the reader and to the removal.
  EXPECT_EQ(OpenInput(reading.c_str(), file), FileType::kFile);
  // budget is this call's own copy. ReadOpen takes its bytes from it by reference.
  const std::string reason = ReadOpen(file, kind, budget);
  budget_left = budget;
  CloseInput(file);
  // Removed whatever the reader returned, so the next case writes a new file.
  std::remove(reading.c_str());
  return reason;
}

// bytes with value written as size little-endian bytes at pos; a pos past
// the end counts back from the end.
std::string Put(std::string bytes, std::int64_t pos, std::uint64_t value,
                int size) {
  // A negative pos counts back from the end. For 100 bytes, pos -6 writes at 94, which is where a
  // comment-free zip's end record keeps the directory's offset.
  const auto at = static_cast<std::size_t>(
      pos < 0 ? static_cast<std::int64_t>(bytes.size()) + pos : pos);
  PutNumber(bytes, at, value, size);
  return bytes;
}

// bytes with the number of size bytes at pos (counted as Put counts) raised
// by one in its top byte, so that a read of one byte less sees no change.
std::string TopByte(const std::string& bytes, std::int64_t pos, int size) {
  const auto at = static_cast<std::size_t>(
      pos < 0 ? static_cast<std::int64_t>(bytes.size()) + pos : pos);
  // The lowest value of the top byte: size 4 gives 1 << 24 (16 MiB), size 2 gives 256 and size 8
  // gives 2^56, as the case names say. Adding it alters only the top byte, since Put keeps size
  // bytes, so a reader that reads size - 1 bytes sees no change.
  const std::uint64_t top = 1ULL << 8 * (size - 1);
  return Put(bytes, pos, GetNumber(bytes, at, size) + top, size);
}

// A made ZIP64 zip whose end record says "in ZIP64" only in the fields that
// marked names (1 the count, 2 the directory's size, 4 its offset), and the
// ZIP64 end's values in the others.
std::string EndMarks(std::string zip64, int marked) {
  // 98 bytes are the ZIP64 end record (56), its locator (20) and the end record (22). This holds
  // only when the zip has no comment.
  const std::size_t record = zip64.size() - 98;  // before locator and end
  const struct {
    // -12, -10 and -6 are the end record's entry count, directory size and directory offset,
    // counted back from an end with no comment.
    std::int64_t at;  // in the end record, from the end
    int size;
    // Where the matching 8-byte value lies in the ZIP64 end: 32 for the entry count, 40 for the
    // directory's size and 48 for its offset.
    std::size_t from;  // in the ZIP64 end
  } fields[] = {{-12, 2, 32}, {-10, 4, 40}, {-6, 4, 48}};
  for (int i = 0; i < 3; ++i) {
    // A field whose bit is set in marked keeps the mark MakeZip wrote. The others take the ZIP64
    // end's value, cut by Put to 2 or 4 bytes. With marked 0, all three carry real values.
    if ((marked & 1 << i) != 0) continue;
    zip64 = Put(zip64, fields[i].at,
                GetNumber(zip64, record + fields[i].from, 8), fields[i].size);
  }
  return zip64;
}

// "maps/" and a name of length bytes in all, unlike any other one's.
std::string Name(std::size_t n, std::size_t length) {
  // The number keeps names apart. A length below the prefix's size is raised to it: Name(3, 12) is
  // "maps/3_xxxxx", and Name(1234, 3) keeps all 10 bytes of "maps/1234_".
  std::string name = "maps/" + std::to_string(n) + "_";
  name.resize(length < name.size() ? name.size() : length, 'x');
  return name;
}

// 5,000 names whose lengths run up to longest in turn, so that the pieces
// the reader takes end within headers and names at every place.
std::vector<std::string> ManyNames(std::size_t longest) {
  std::vector<std::string> names;
  for (std::size_t n = 0; n < 5000; ++n) {
    // Lengths cycle from 1 to longest, with the short ones raised to their prefix's size as Name
    // does.
    names.push_back(Name(n, n % longest + 1));
  }
  return names;
}

// count names of 12 bytes.
std::vector<std::string> Many(std::size_t count) {
  std::vector<std::string> names;
  // Many(65537) is one entry more than a 16-bit count can hold, so that count wraps to 1.
  for (std::size_t n = 0; n < count; ++n) names.push_back(Name(n, 12));
  return names;
}

// The names that a reader hands on: those of at most MAX_ENTRY_NAME bytes.
std::vector<std::string> Kept(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    // Keeps the order, so the result compares directly with visited.
    if (name.size() <= MAX_ENTRY_NAME) kept.push_back(name);
  }
  return kept;
}

// Each case gives an archive, the kind to read it as, the names Visit must receive in order, and
// the note expected, "" when there is none.
TEST(ArchiveDirectory, VisitsEveryName) {
  const std::vector<std::string> one = {"maps/e1m1.bsp"};
  const std::vector<std::string> long_names = {
      Name(1, 55), Name(2, 56), Name(3, 57), Name(4, 300), "", "maps/x.bsp"};
  const std::vector<std::string> spoils = {SPOILER, "maps/b.bsp"};
  const std::vector<std::string> three = {"maps/a.bsp", "maps/b.bsp",
                                          "maps/c.bsp"};
  const std::string pack3 = MakePack(three);  // directory: 192 bytes at 16
  const std::string zip = MakeZip(one);
  // The directory's offset, taken from the end record 6 bytes from the end, since MakeZip(one) has
  // no comment. Later cases patch fields of the first central header at offsets from it.
  const auto zip_directory =
      static_cast<std::int64_t>(GetNumber(zip, zip.size() - 6, 4));
  const std::vector<std::string> deflated = {one[0] + " (compressed)"};
  struct Case {
    std::string name;
    std::string bytes;
    ArchiveKind kind;
    std::vector<std::string> expected;
    std::string reason = "";
  };
  // Offset 10 of a central header is its method: 8 and 256 both come back marked compressed. A
  // PACK directory length of 202 still covers three whole 64-byte entries. A length of 320 reads
  // the three entries in the file and still gives its note. An offset 64 past the end reads none.
  std::vector<Case> cases = {
      {"an empty PACK", MakePack({}), PACK, {}},
      {"a PACK of one", MakePack(one), PACK, one},
      {"a PACK of 5,000", MakePack(ManyNames(55)), PACK, ManyNames(55)},
      {"a PACK name of 55 bytes, then its NUL",
       MakePack({Name(1, 55)}),
       PACK,
       {Name(1, 55)}},
      {"a PACK name padded with NUL, then other bytes",
       MakePack({std::string("maps/a.bsp\0\0old", 16)}),
       PACK,
       {"maps/a.bsp"}},
      {"an empty zip", MakeZip({}), ZIP, {}},
      {"a zip of one", MakeZip(one), ZIP, one},
      {"a zip after a stub, its offsets from the zip's start",
       "MZ" + std::string(5000, '\0') + MakeZip(one), ZIP, one},
      {"a zip of 65,537, its 16-bit count 1", MakeZip(Many(65537)), ZIP,
       Many(65537)},
      {"a zip of 5,000, names across pieces", MakeZip(ManyNames(70)), ZIP,
       Kept(ManyNames(70))},
      {"zip names past 56 bytes passed over", MakeZip(long_names), ZIP,
       Kept(long_names)},
      {"a zip with a comment", MakeZip(one, {"a comment"}), ZIP, one},
      {"a zip with the longest comment, ending in no end of a zip",
       MakeZip(one, {std::string(0xFFFF - 22, 'c') + "PK\5\6" +
                     std::string(18, '\xFF')}),
       ZIP, one},
      {"a ZIP64 zip", MakeZip(long_names, {"", true}), ZIP, Kept(long_names)},
      {"an empty ZIP64 zip", MakeZip({}, {"", true}), ZIP, {}},
      {"a zip whose last entry is its 46 bytes alone",
       MakeZip({"maps/x.bsp", ""}),
       ZIP,
       {"maps/x.bsp", ""}},
      {"a PACK's last entry ending its piece, not read again", MakePack(spoils),
       PACK, spoils},
      {"a zip's last name ending its piece, not read again", MakeZip(spoils),
       ZIP, spoils},
      // An end record that stays in the window just past where the next,
      // shorter zip ends, where its search for its end must not look.
      {"an empty zip with a comment, after other bytes",
       std::string(MakeZip(one, {"c"}).size() + 5, 'x') + MakeZip({}, {"c"}),
       ZIP,
       {}},
      {"a zip with a comment of one byte", MakeZip(one, {"c"}), ZIP, one},
      {"a zip after an empty one", MakeZip({}) + MakeZip(one), ZIP, one},
      {"a zip entry with a comment",
       MakeZip(three, {"", false, 0, "", "", "data", "", "comment"}), ZIP,
       three},
      {"a deflated entry", Put(zip, zip_directory + 10, 8, 2), ZIP, deflated},
      {"an entry of method 256", Put(zip, zip_directory + 10, 256, 2), ZIP,
       deflated},
      {"a ZIP64 entry of more data than its directory holds",
       MakeZip(one, {"", true, 7, "", "", std::string(1000, 'd')}), ZIP, one},
      {"a ragged PACK directory, its whole entries", Put(pack3, 8, 192 + 10, 4),
       PACK, three, "its directory's length is no multiple of 64"},
      {"a PACK directory running past the end, its entries in the file",
       Put(pack3, 8, 5 * 64, 4), PACK, three,
       "its directory lies past the end of the file"},
      {"a PACK directory past the end",
       Put(pack3, 4, pack3.size() + 64, 4),
       PACK,
       {},
       "its directory lies past the end of the file"},
  };
  // Each set of values that a ZIP64 extra field may hold, with other extra
  // fields (an extended time "UT" and a Unix owner "ux") around it.
  const std::string ut("UT\5\0\1\0\0\0\0", 9);
  // The ZIP64 field sits among these other extra fields, so a reader must step over fields by
  // their own lengths to find it.
  const std::string ux("ux\13\0\1\4\xE8\3\0\0\4\xE8\3\0\0", 15);
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } arounds[] = {{"alone", "", ""},
                 {"a UT after", "", ut},
                 {"a ux before", ux, ""},
                 {"a UT and a ux before, a UT after", ut + ux, ut}};
  // in_zip64 runs as bits through every subset of the three ZIP64 values, each with every
  // arrangement of other fields: 8 times 4 gives 32 cases.
  for (int in_zip64 = 0; in_zip64 < 8; ++in_zip64) {
    for (const auto& around : arounds) {
      cases.push_back(
          {"ZIP64 values " + std::to_string(in_zip64) +
               " (1 full size, 2 data size, 4 offset), " + around.name,
           MakeZip(long_names,
                   {"", true, in_zip64, around.before, around.after}),
           ZIP, Kept(long_names)});
    }
  }
  // The end record's three ZIP64 marks, each alone and together.
  for (int marked = 1; marked < 8; ++marked) {
    // marked 0 is left out here. The zip it gives, whose end record carries only real values, is
    // used by a damaged case instead.
    cases.push_back({"end record's ZIP64 marks " + std::to_string(marked) +
                         " (1 count, 2 size, 4 offset)",
                     EndMarks(MakeZip(one, {"", true}), marked), ZIP, one});
  }
  // A case fails on a wrong note or on a wrong list of names. SCOPED_TRACE adds the case's name to
  // any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes, c.kind), c.reason);
    EXPECT_EQ(visited, c.expected);
  }
}

TEST(ArchiveDirectory, GivesAReasonForADamagedOne) {
  const std::string pack = MakePack({"maps/e1m1.bsp"});  // directory at 16
  const std::string zip = MakeZip({"maps/e1m1.bsp"});
  const auto zip_directory =
      static_cast<std::int64_t>(GetNumber(zip, zip.size() - 6, 4));
  const std::string zip64 = MakeZip({"maps/e1m1.bsp"}, {"", true});
  // The 8 bytes at offset 48 in the ZIP64 end, 98 bytes from the end, hold the directory's offset.
  const auto zip64_directory =
      static_cast<std::int64_t>(GetNumber(zip64, zip64.size() - 98 + 48, 8));
  const std::string lies = "its directory lies past the end of the file";
  const std::string negative = "its directory's offset or length is negative";
  const std::string zip_lies =
      "its zip directory lies past the end of the file";
  const std::string damaged = "its zip directory is damaged";
  // A claimed comment that runs past the file's end, or an end record further back than the
  // longest comment of 0xFFFF bytes could place it, gives this reason.
  const std::string no_end = "no zip directory's end in its last 64 KiB";
  // An entry's local header, name and data must end before the central directory begins.
  // Overflowing sizes and offsets also end up with this reason.
  const std::string runs_in = "an entry's data runs into its zip directory";
  const std::string pack_data_lies =
      "an entry's data lies past the end of the file";
  const std::string zip64_lies =
      "its zip64 directory's end lies past the end of the file";
  const std::string zip64_damaged = "its zip64 directory's end is damaged";
  // The first entry's extra field, after its central header's 46 fixed bytes and the 13-byte name.
  // Within the ZIP64 field, its length is at 2, and the full size, data size and offset are at 4,
  // 12 and 20.
  const std::int64_t zip64_extra = zip64_directory + 46 + 13;
  // In the ZIP64 cases, the locator lies 42 bytes from the end with its offset 8 bytes in, hence
  // -34. The offset 2^64 - 43, plus the 30-byte local header and the 13-byte name, wraps to 0, so
  // the entry's extent must be checked without overflow.
  struct Case {
    std::string name;
    std::string bytes;
    ArchiveKind kind;
    std::string reason;
  };
  // Some cases pin an order among the checks. A length of 0x7FFFFFFF is reported ragged before
  // past the end. 0xFFFFFFC0, which is -64 as signed and a multiple of 64, must still read as
  // negative. 64 * 4,000,000 is 256,000,000, positive as signed, so it lies past the end.
  std::vector<Case> cases = {
      {"an empty file as a PACK", "", PACK, "it is empty"},
      {"an empty file as a zip", "", ZIP, "it is empty"},
      {"shorter than a PACK header", pack.substr(0, 11), PACK,
       "it is too short for a PACK archive"},
      {"not PACK", "PACX" + pack.substr(4), PACK, "it is no PACK archive"},
      {"a zip as a PACK", zip, PACK, "it is no PACK archive"},
      {"directory offset at the end", Put(pack, 4, pack.size(), 4), PACK, lies},
      {"directory one entry too long", Put(pack, 8, 128, 4), PACK, lies},
      {"directory offset and length overflow 32 bits",
       Put(pack, 4, 0x7FFFFFF0, 4), PACK, lies},
      {"directory offset negative as signed", Put(pack, 4, 0x80000000, 4), PACK,
       negative},
      {"directory offset the largest signed", Put(pack, 4, 0x7FFFFFFF, 4), PACK,
       lies},
      {"directory length the largest signed", Put(pack, 8, 0x7FFFFFFF, 4), PACK,
       "its directory's length is no multiple of 64"},
      {"directory length negative as signed", Put(pack, 8, 0xFFFFFFC0, 4), PACK,
       negative},
      {"millions of entries", Put(pack, 8, 64 * 4'000'000, 4), PACK, lies},
      {"directory length no multiple of 64", Put(pack, 8, 65, 4), PACK,
       "its directory's length is no multiple of 64"},
      {"a name of 56 bytes without NUL", MakePack({Name(1, 56)}), PACK,
       "an entry's name holds no NUL"},
      {"an entry's data past the end", Put(pack, -8, pack.size() - 3, 4), PACK,
       "an entry's data lies past the end of the file"},
      {"an entry's data overflowing 32 bits", Put(pack, -8, 0xFFFFFFFF, 4),
       PACK, "an entry's data lies past the end of the file"},
      {"shorter than a zip's end", zip.substr(zip.size() - 21), ZIP, no_end},
      {"no zip's end", pack, ZIP, no_end},
      {"a comment past the end", Put(zip, -2, 1, 2), ZIP, no_end},
      {"an end 64 KiB and 23 bytes back, beyond any comment",
       zip + std::string(0x10000, 'c'), ZIP, no_end},
      {"10 bytes after the last entry, in the directory",
       Put(zip.substr(0, zip.size() - 22) + std::string(10, 'x') +
               zip.substr(zip.size() - 22),
           -10, GetNumber(zip, zip.size() - 10, 4) + 10, 4),
       ZIP, damaged},
      {"zip directory offset at its end", Put(zip, -6, zip.size() - 22, 4), ZIP,
       zip_lies},
      {"zip directory running into its end",
       Put(zip, -10, GetNumber(zip, zip.size() - 10, 4) + 1, 4), ZIP, zip_lies},
      {"zip directory too long", Put(zip, -10, 1000, 4), ZIP, zip_lies},
      {"zip directory offset and size overflow 32 bits",
       Put(zip, -6, 0xFFFFFFF0, 4), ZIP, zip_lies},
      {"a zip entry's signature wrong", Put(zip, zip_directory, 0, 1), ZIP,
       damaged},
      {"a zip's count of 0 for one entry", Put(zip, -12, 0, 2), ZIP, damaged},
      {"a zip's count of 2 for one entry", Put(zip, -12, 2, 2), ZIP, damaged},
      {"a count of 65,535 without ZIP64", Put(zip, -12, 0xFFFF, 2), ZIP,
       damaged},
      {"a name past the directory", Put(zip, zip_directory + 28, 14, 2), ZIP,
       damaged},
      {"an extra field past the directory", Put(zip, zip_directory + 30, 1, 2),
       ZIP, damaged},
      {"a comment past the directory", Put(zip, zip_directory + 32, 1, 2), ZIP,
       damaged},
      {"an entry's header at the directory",
       Put(zip, zip_directory + 42, static_cast<std::uint64_t>(zip_directory),
           4),
       ZIP, runs_in},
      {"an entry's data running into the directory",
       Put(zip, zip_directory + 20, 5, 4), ZIP, runs_in},
      {"a ZIP64 locator pointing past the end",
       Put(zip64, -42 + 8, zip64.size(), 8), ZIP,
       "its zip64 directory's end lies past the end of the file"},
      {"a ZIP64 locator pointing at its own end",
       Put(zip64, -42 + 8, zip64.size() - 98 + 1, 8), ZIP,
       "its zip64 directory's end lies past the end of the file"},
      {"a ZIP64 end's signature wrong", Put(zip64, -98, 0, 1), ZIP,
       "its zip64 directory's end is damaged"},
      {"a ZIP64 locator's signature wrong", Put(zip64, -42, 0, 1), ZIP,
       zip_lies},
      {"a ZIP64 directory past its end", Put(zip64, -98 + 40, 1000, 8), ZIP,
       zip_lies},
      {"a ZIP64 count in the billions", Put(zip64, -98 + 32, 1ULL << 40, 8),
       ZIP, damaged},
      {"a ZIP64 count of 1 for 65,537 entries, all of its bits read",
       Put(MakeZip(Many(65537), {"", true, 0}), -98 + 32, 1, 8), ZIP, damaged},
      {"a ZIP64 extra field without the offset",
       Put(zip64, zip64_directory + 46 + 13 + 2, 16, 2), ZIP, damaged},
      {"a ZIP64 extra field of another id",
       Put(zip64, zip64_directory + 46 + 13, 7, 2), ZIP, damaged},
      {"a ZIP64 extra field longer than the extras",
       Put(zip64, zip64_directory + 46 + 13 + 2, 25, 2), ZIP, damaged},
      {"a ZIP64 entry offset at the directory",
       Put(zip64, zip64_directory + 46 + 13 + 20,
           static_cast<std::uint64_t>(zip64_directory), 8),
       ZIP, runs_in},
      {"a ZIP64 entry's size of 2^64 - 1",
       Put(zip64, zip64_directory + 46 + 13 + 12, ~0ULL, 8), ZIP, runs_in},
      {"a ZIP64 entry offset wrapping past 2^64 to the file's start",
       Put(zip64, zip64_extra + 20, 0 - (30 + 13ULL), 8), ZIP, runs_in},
      {"a zip's end alone, its count saying ZIP64",
       Put(MakeZip({}), -12, 0xFFFF, 2), ZIP, damaged},
      {"a ZIP64 locator at the start, before a zip's end",
       "PK\6\7" + std::string(16, '\0') + Put(MakeZip({}), -12, 0xFFFF, 2), ZIP,
       zip64_lies},
      {"a ZIP64 extra field after another, longer than the extras",
       Put(MakeZip({"maps/e1m1.bsp"},
                   {"", true, 7, std::string("UT\1\0\1", 5)}),
           zip64_directory + 46 + 13 + 5 + 2, 25, 2),
       ZIP, damaged},
      {"a directory ending 10 bytes after its last entry",
       Put(EndMarks(zip64, 0), -10, GetNumber(zip64, zip64.size() - 58, 8) + 10,
           4),
       ZIP, damaged},
      {"a ZIP64 directory running into the ZIP64 end",
       Put(zip64, -58, GetNumber(zip64, zip64.size() - 58, 8) + 1, 8), ZIP,
       zip_lies},
      // Each number past what a read of one byte less can hold.
      {"PACK directory offset past 16 MiB", TopByte(pack, 4, 4), PACK, lies},
      {"PACK directory length past 16 MiB", TopByte(pack, 8, 4), PACK, lies},
      {"PACK entry's data offset past 16 MiB", TopByte(pack, -8, 4), PACK,
       pack_data_lies},
      {"PACK entry's data length past 16 MiB", TopByte(pack, -4, 4), PACK,
       pack_data_lies},
      {"zip count past 255", TopByte(zip, -12, 2), ZIP, damaged},
      {"zip directory size past 16 MiB", TopByte(zip, -10, 4), ZIP, zip_lies},
      {"zip directory offset past 16 MiB", TopByte(zip, -6, 4), ZIP, zip_lies},
      {"zip comment length past 255", TopByte(zip, -2, 2), ZIP, no_end},
      {"zip entry's data size past 16 MiB", TopByte(zip, zip_directory + 20, 4),
       ZIP, runs_in},
      {"zip entry's name length past 255", TopByte(zip, zip_directory + 28, 2),
       ZIP, damaged},
      {"zip entry's extra length past 255", TopByte(zip, zip_directory + 30, 2),
       ZIP, damaged},
      {"zip entry's comment length past 255",
       TopByte(zip, zip_directory + 32, 2), ZIP, damaged},
      {"zip entry's offset past 16 MiB", TopByte(zip, zip_directory + 42, 4),
       ZIP, runs_in},
      {"ZIP64 locator's offset past 2^56", TopByte(zip64, -34, 8), ZIP,
       zip64_lies},
      {"ZIP64 end's count past 2^56", TopByte(zip64, -66, 8), ZIP, damaged},
      {"ZIP64 end's directory size past 2^56", TopByte(zip64, -58, 8), ZIP,
       zip_lies},
      {"ZIP64 end's directory offset past 2^56", TopByte(zip64, -50, 8), ZIP,
       zip_lies},
      {"ZIP64 extra's id past 255", TopByte(zip64, zip64_extra, 2), ZIP,
       damaged},
      {"ZIP64 extra's length past 255", TopByte(zip64, zip64_extra + 2, 2), ZIP,
       damaged},
      {"ZIP64 data size past 2^56", TopByte(zip64, zip64_extra + 12, 8), ZIP,
       runs_in},
      {"ZIP64 offset past 2^56", TopByte(zip64, zip64_extra + 20, 8), ZIP,
       runs_in},
  };
  // Each byte of each signature, spoilt in turn.
  const struct {
    const char* name;
    std::string bytes;
    std::int64_t at;
    ArchiveKind kind;
    std::string reason;
  } signatures[] = {
      {"PACK", pack, 0, PACK, "it is no PACK archive"},
      {"zip end", zip, static_cast<std::int64_t>(zip.size()) - 22, ZIP, no_end},
      {"zip entry", zip, zip_directory, ZIP, damaged},
      {"ZIP64 locator", zip64, static_cast<std::int64_t>(zip64.size()) - 42,
       ZIP, zip_lies},
      {"ZIP64 end", zip64, static_cast<std::int64_t>(zip64.size()) - 98, ZIP,
       zip64_damaged},
  };
  // Flipping bit 5 of each signature byte in turn shows that all four bytes are compared.
  for (const auto& s : signatures) {
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t byte =
          GetNumber(s.bytes, static_cast<std::size_t>(s.at + i), 1);
      cases.push_back({std::string(s.name) + " signature's byte " +
                           std::to_string(i) + " spoilt",
                       Put(s.bytes, s.at + i, byte ^ 0x20, 1), s.kind,
                       s.reason});
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes, c.kind), c.reason);
  }
}

TEST(ArchiveDirectory, TakesTheBytesItReadsFromItsBudget) {
  const std::vector<std::string> three = {"maps/a.bsp", "maps/b.bsp",
                                          "maps/c.bsp"};
  const std::string pack = MakePack(three);  // directory: 192 bytes at 16
  const std::string zip = MakeZip(three);
  // The zip's directory size, read from its end record 10 bytes from the end.
  const std::uint64_t zip_size = GetNumber(zip, zip.size() - 10, 4);
  const std::string over = OVER_BUDGET;
  const struct {
    const char* name;
    std::string bytes;
    ArchiveKind kind;
    std::uint64_t budget;
    std::string reason;
    // The budget after the read. An over-budget read leaves it untouched. A directory running past
    // the end is charged only for the 192 bytes the file holds: 200 - 192 = 8.
    std::uint64_t left;
  } cases[] = {
      {"a PACK's directory, its budget exactly", pack, PACK, 192, "", 0},
      {"a PACK's directory, one byte over", pack, PACK, 191, over, 191},
      {"a PACK's directory running past the end: what lies in the file",
       Put(pack, 8, 5 * 64, 4), PACK, 200,
       "its directory lies past the end of the file", 8},
      {"a zip's directory, its budget exactly", zip, ZIP, zip_size, "", 0},
      {"a zip's directory, one byte over", zip, ZIP, zip_size - 1, over,
       zip_size - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes, c.kind, c.budget), c.reason);
    EXPECT_EQ(budget_left, c.left);
    // A directory over budget is refused before any entry is visited.
    EXPECT_EQ(visited.size(), c.reason == over ? 0 : 3);
  }
}

TEST(ArchiveEntry, ReadsTheStartOfItsData) {
  // 300 bytes that differ from any header's, so a wrong start shows.
  std::string data;
  // Byte i is '0' + i % 75, so data read from a wrong start shows up as a shifted sequence.
  for (int i = 0; i < 300; ++i) data += static_cast<char>('0' + i % 75);
  // A zip of one entry, its own header at 0: its data after an own name and
  // extra field of these sizes.
  auto zip = [&](std::size_t name, std::size_t extra) {
    return MakeZip({std::string(name, 'n')},
                   {"", false, 0, "", "", data, std::string(extra, 'e')});
  };
  // A 30-byte local header: its signature and 26 zero bytes, so no name, extra field or data
  // follows it.
  const std::string header_only = "PK\3\4" + std::string(26, '\0');
  struct Case {
    std::string name;
    std::string bytes;
    ArchiveKind kind;
    std::uint64_t offset;  // of the entry, as its directory gives it
    std::uint64_t size;
    std::string reason;
    std::size_t got;  // of data's first bytes, 160 asked
    // The bytes of the entry's data that the file holds, which may be fewer than its size.
    std::uint64_t present;
  };
  // PACK data is read straight at its offset. "PACK" plus 300 bytes makes a 304-byte file, so
  // offset 200 with size 1000 has 104 bytes present. On the 30-byte header alone, offset 30 gives
  // a failed read, while 31 is past the end.
  std::vector<Case> cases = {
      {"own header, then data", zip(10, 0), ZIP, 0, 300, "", 160, 300},
      {"an own name of 300 bytes", zip(300, 0), ZIP, 0, 300, "", 160, 300},
      {"an own extra of 300 bytes", zip(10, 300), ZIP, 0, 300, "", 160, 300},
      {"data partly in the header's read", zip(10, 900), ZIP, 0, 300, "", 160,
       300},
      {"data past the header's read", zip(10, 1100), ZIP, 0, 300, "", 160, 300},
      {"data of 1 byte past the header's read", zip(10, 1100), ZIP, 0, 1, "", 1,
       1},
      {"an own header alone, ending the file", header_only, ZIP, 0, 0, "", 0,
       0},
      {"an own header cut short", header_only.substr(0, 29), ZIP, 0, 0,
       "it cannot be read", 0, 0},
      {"an own header past the end", header_only, ZIP, 31, 0,
       "its entry lies past the end of the file", 0, 0},
      {"an own header at the end", header_only, ZIP, 30, 0, "it cannot be read",
       0, 0},
      {"PACK data", "PACK" + data, PACK, 4, 300, "", 160, 300},
      {"PACK data running past the end", "PACK" + data, PACK, 200, 1000, "",
       104, 104},
      {"PACK data past the end", "PACK" + data, PACK, 400, 10, "", 0, 0},
      {"PACK data of 1 byte", "PACK" + data, PACK, 4, 1, "", 1, 1},
  };
  for (int i = 0; i < 4; ++i) {
    std::string bytes = zip(10, 0);
    bytes[static_cast<std::size_t>(i)] ^= 0x20;
    // Spoils one byte of the local header's signature by flipping bit 5.
    cases.push_back({"own signature's byte " + std::to_string(i) + " spoilt",
                     bytes, ZIP, 0, 300, "its entry's own header is damaged", 0,
                     0});
  }
  const std::string path = testing::TempDir() + "archive_test_entry";
  auto read = [&](const std::string& bytes, ArchiveKind kind,
                  std::uint64_t offset, std::uint64_t size, std::size_t& got,
                  std::uint64_t& present, char* buffer) {
    WriteFile(path, bytes);
    InputFile file = {};
    EXPECT_EQ(OpenInput(path.c_str(), file), FileType::kFile);
    const char* reason = ReadEntryStart(file, {"x", 1, offset, size, false},
                                        kind, buffer, 160, got, present);
    CloseInput(file);
    std::remove(path.c_str());
    return std::string(reason != nullptr ? reason : "");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[160];
    // Both start at 7, so a reader that leaves either of them unset shows it.
    std::size_t got = 7;  // the reader sets both
    std::uint64_t present = 7;
    reads_counted = 0;
    EXPECT_EQ(read(c.bytes, c.kind, c.offset, c.size, got, present, buffer),
              c.reason);
    // The number of reads the clean run took, so that each one can be made to fail below.
    const int reads = reads_counted;
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(present, c.present);
    // A PACK entry's data sits at its offset, 4 bytes after the start of data in the file. The zip
    // entries here always sit at 0 with data first. A skip past 300 happens only when got is 0.
    const std::size_t skip = c.kind == PACK ? c.offset - 4 : 0;
    EXPECT_EQ(std::string(buffer, got),
              data.substr(skip < 300 ? skip : 0, got));
    // Each of its reads failing in turn leaves no bytes.
    for (fail_read = 1; fail_read <= reads; ++fail_read) {
      reads_counted = 0;
      EXPECT_EQ(read(c.bytes, c.kind, c.offset, c.size, got, present, buffer),
                "it cannot be read");
      EXPECT_EQ(got, 0);
    }
    // Reset so that later reads run without a failure.
    fail_read = 0;
  }
}

// For each archive, a clean run counts its reads. Then each read in turn is made to fail, and the
// reason must be the read failure, not a parse error from a half-read buffer.
TEST(ArchiveDirectory, GivesAReasonWhenAnyOfItsReadsFails) {
  // Archives that take reads of each kind: the tail of a zip that has a
  // comment; the ZIP64 locator and end; and directories of many pieces,
  // which end within headers, names and extra fields.
  const std::vector<std::pair<std::string, ArchiveKind>> archives = {
      {MakePack(ManyNames(55)), PACK},
      {MakeZip({"maps/a.bsp"}, {"a comment"}), ZIP},
      {MakeZip({"maps/a.bsp"}, {"", true}), ZIP},
      {MakeZip(ManyNames(70), {"", true}), ZIP},
      {MakeZip(ManyNames(70), {"", true, 4}), ZIP},
  };
  for (const auto& [bytes, kind] : archives) {
    reads_counted = 0;
    EXPECT_EQ(Read(bytes, kind), "");
    const int reads = reads_counted;
    for (fail_read = 1; fail_read <= reads; ++fail_read) {
      SCOPED_TRACE("read " + std::to_string(fail_read) + " of " +
                   std::to_string(reads) + " fails");
      reads_counted = 0;
      EXPECT_EQ(Read(bytes, kind), "it cannot be read");
    }
    // Reset so that the next archive's clean run has no failing read.
    fail_read = 0;
  }
}

}  // namespace
