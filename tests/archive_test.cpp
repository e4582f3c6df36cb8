#include "archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform.h"
#include "e2e_util.h"
#include "test_util.h"

namespace {

// Which reader a case takes.
enum class ArchiveKind : std::uint8_t { kPack, kZip };

constexpr auto PACK = ArchiveKind::kPack;
constexpr auto ZIP = ArchiveKind::kZip;

std::vector<std::string> visited;  // the names handed to Visit, in turn
std::uint64_t archive_length;      // of the archive being read
bool data_outside;                 // an entry's data past its end

void Visit(const ArchiveEntry& entry, void* context) {
  ASSERT_EQ(context, &visited);
  ASSERT_GE(entry.length, 0);
  ASSERT_LE(entry.length, MAX_ENTRY_NAME);
  visited.emplace_back(entry.name, static_cast<std::size_t>(entry.length));
  data_outside = data_outside || entry.offset > archive_length ||
                 entry.size > archive_length - entry.offset;
}

// What a PACK's header says, as a note names it; "" for a sound one.
std::string Shape(PackShape shape, std::uint64_t length) {
  switch (shape) {
    case PackShape::kShort:
      return length == 0 ? "it is empty" : "it is too short for a PACK archive";
    case PackShape::kNotPack: return "it is no PACK archive";
    case PackShape::kNegative:
      return "its directory's offset or length is negative";
    case PackShape::kRagged:
      return "its directory's length is no multiple of 64";
    case PackShape::kPastEnd:
      return "its directory lies past the end of the file";
    case PackShape::kUnreadable: return "it cannot be read";
    case PackShape::kSound:
    case PackShape::kNoEntries: break;
  }
  return "";
}

// Reads the directory of the archive in the file at path; returns the
// reason, or "" when it read it all.
std::string ReadFileAt(const std::string& path, ArchiveKind kind) {
  visited.clear();
  data_outside = false;
  InputFile file = {};
  EXPECT_EQ(OpenInput(path.c_str(), file), FileType::kFile);
  archive_length = file.length;
  std::uint64_t budget = 1ULL << 30;
  const char* reason = nullptr;
  std::string shape;
  if (kind == ArchiveKind::kZip) {
    reason = ReadZipDirectory(file, budget, Visit, &visited);
  } else {
    const PackHead head = ReadPackHead(file);
    shape = Shape(head.shape, file.length);
    std::uint64_t nameless = 0;
    if (shape.empty()) {
      reason = ReadPackEntries(file, head, budget, nameless, Visit, &visited);
    }
    if (nameless > 0) shape = "an entry's name holds no NUL";
    if (data_outside) shape = "an entry's data lies past the end of the file";
  }
  CloseInput(file);
  return reason != nullptr ? reason : shape;
}

// Reads the directory of an archive of bytes through a temporary file.
std::string Read(const std::string& bytes, ArchiveKind kind) {
  const std::string path = testing::TempDir() + "archive_test_archive";
  WriteFile(path, bytes);
  const std::string reason = ReadFileAt(path, kind);
  std::remove(path.c_str());
  return reason;
}

// bytes with value written as size little-endian bytes at pos; a pos past
// the end counts back from the end.
std::string Put(std::string bytes, std::int64_t pos, std::uint64_t value,
                int size) {
  const auto at = static_cast<std::size_t>(
      pos < 0 ? static_cast<std::int64_t>(bytes.size()) + pos : pos);
  PutNumber(bytes, at, value, size);
  return bytes;
}

// "maps/" and a name of length bytes in all, unlike any other one's.
std::string Name(std::size_t n, std::size_t length) {
  std::string name = "maps/" + std::to_string(n) + "_";
  name.resize(length < name.size() ? name.size() : length, 'x');
  return name;
}

// 5,000 names whose lengths run up to longest in turn, so that the pieces
// the reader takes end within headers and names at every place.
std::vector<std::string> ManyNames(std::size_t longest) {
  std::vector<std::string> names;
  for (std::size_t n = 0; n < 5000; ++n) {
    names.push_back(Name(n, n % longest + 1));
  }
  return names;
}

// The names that a reader hands on: those of at most MAX_ENTRY_NAME bytes.
std::vector<std::string> Kept(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (name.size() <= MAX_ENTRY_NAME) kept.push_back(name);
  }
  return kept;
}

TEST(ArchiveDirectory, VisitsEveryName) {
  const std::vector<std::string> one = {"maps/e1m1.bsp"};
  const std::vector<std::string> long_names = {
      Name(1, 55), Name(2, 56), Name(3, 57), Name(4, 300), "", "maps/x.bsp"};
  const struct {
    const char* name;
    std::string bytes;
    ArchiveKind kind;
    std::vector<std::string> expected;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes, c.kind), "");
    EXPECT_EQ(visited, c.expected);
  }
}

TEST(ArchiveDirectory, GivesAReasonForADamagedOne) {
  const std::string pack = MakePack({"maps/e1m1.bsp"});  // directory at 16
  const std::string zip = MakeZip({"maps/e1m1.bsp"});
  const auto zip_directory =
      static_cast<std::int64_t>(GetNumber(zip, zip.size() - 6, 4));
  const std::string zip64 = MakeZip({"maps/e1m1.bsp"}, {"", true});
  const auto zip64_directory =
      static_cast<std::int64_t>(GetNumber(zip64, zip64.size() - 98 + 48, 8));
  const std::string lies = "its directory lies past the end of the file";
  const std::string negative = "its directory's offset or length is negative";
  const std::string zip_lies =
      "its zip directory lies past the end of the file";
  const std::string damaged = "its zip directory is damaged";
  const std::string no_end = "no zip directory's end in its last 64 KiB";
  const std::string runs_in = "an entry's data runs into its zip directory";
  const struct {
    const char* name;
    std::string bytes;
    ArchiveKind kind;
    std::string reason;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes, c.kind), c.reason);
  }
}

TEST(ArchiveDirectory, GivesAReasonWhenReadsFail) {
  // A folder opened as a file has a length but gives no bytes.
  const std::string path = testing::TempDir() + "archive_test_unreadable";
  for (const auto& bytes : {MakePack({"maps/a.bsp"}), MakeZip({"maps/a.bsp"})}) {
    WriteFile(path, bytes);
    InputFile file = {};
    ASSERT_EQ(OpenInput(path.c_str(), file), FileType::kFile);
    CloseInput(file);  // its handle now reads nothing
    std::uint64_t budget = 1ULL << 30;
    std::uint64_t nameless = 0;
    EXPECT_EQ(ReadPackHead(file).shape, PackShape::kUnreadable);
    EXPECT_STREQ(ReadZipDirectory(file, budget, Visit, &visited),
                 "it cannot be read");
    const PackHead head = {PackShape::kSound, 0, 1};
    EXPECT_STREQ(
        ReadPackEntries(file, head, budget, nameless, Visit, &visited),
        "it cannot be read");
  }
  std::remove(path.c_str());
}

}  // namespace
