#include "maps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_util.h"
#include "slots.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

using Files = std::vector<std::pair<std::string, std::string>>;

const std::string NOT_LOOKED_UP =
    "not looked up: its name could reach outside the folder";

std::string notes;  // what the last LookUp printed on stderr

// Stands for a sparse zip whose directory takes the whole budget of a run.
const std::string SPARSE_ZIP = "<a sparse zip>";

// The column of each of ten slots named names, looked up as archives says in
// a folder "game" that holds files (paths from the folder above it), with
// that folder's path written "game" in them.
std::vector<std::string> LookUp(const std::vector<std::string>& names,
                                const Files& files, Archives archives,
                                int fail = 0) {
  const fs::path root = fs::path(testing::TempDir()) / "maps_test";
  fs::remove_all(root);
  fs::create_directories(root / "game");
  for (const auto& [path, bytes] : files) {
    fs::create_directories((root / path).parent_path());
    WriteFile(root / path, bytes == SPARSE_ZIP ? "" : bytes);
    if (bytes != SPARSE_ZIP) continue;
    // 64 MiB of zeros, then an end that claims them all as its directory.
    std::string end = "PK\5\6" + std::string(18, '\0');
    PutNumber(end, 10, 1, 2);
    PutNumber(end, 12, 64 << 20, 4);
    fs::resize_file(root / path, 64 << 20);
    std::ofstream(root / path, std::ios::binary | std::ios::app) << end;
  }
  SetImage(MakeProgs());
  FindMapSlots();
  for (std::size_t n = 0; n < names.size(); ++n) {
    std::strcpy(progs_image + SlotPosition(static_cast<int>(n)),
                names[n].c_str());
  }
  const std::string game = (root / "game").string();
  const char* folders[] = {game.c_str()};
  testing::internal::CaptureStderr();
  reads_counted = 0;
  fail_read = fail;  // this read fails, if any
  LookUpMaps(folders, 1, archives);
  fail_read = 0;
  notes = testing::internal::GetCapturedStderr();
  std::vector<std::string> columns;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    std::string column = MapColumn(n);
    for (std::size_t at; (at = column.find(game)) != std::string::npos;) {
      column.replace(at, game.size(), "game");
    }
    columns.push_back(column);
  }
  for (std::size_t at; (at = notes.find(game)) != std::string::npos;) {
    notes.replace(at, game.size(), "game");
  }
  fs::remove_all(root);
  return columns;
}

TEST(MapLookup, LeavesOutNamesThatReachOutOfTheFolder) {
  const std::vector<std::string> names = {
      "../dm7", "a/../dm7", "a/..",   "/dm7",   "..dm7",
      "x./dm7", "./dm7",    ".x/dm7", "ab/dm7", "dm7.."};
  const std::vector<std::string> expected = {
      NOT_LOOKED_UP, NOT_LOOKED_UP, NOT_LOOKED_UP, NOT_LOOKED_UP, "not found",
      "not found",   "not found",   "not found",   "not found",   "not found"};
  for (Archives archives : {Archives::kNumbered, Archives::kAll}) {
    EXPECT_EQ(LookUp(names, {}, archives), expected);
  }
}

TEST(MapLookup, ReadsArchivesAsEachKindOfServer) {
  const std::string map = MakeMap();
  // A PACK header alone, claiming a directory of entries entries.
  auto claims = [](std::uint64_t entries) {
    std::string header = "PACK" + std::string(8, '\0');
    PutNumber(header, 4, 12, 4);
    PutNumber(header, 8, 64 * entries, 4);
    return header;
  };
  const std::string cannot = "Note: cannot read game/pak0.pak: ";
  const std::string past_end = "its directory lies past the end of the file: ";
  const std::string too_many = "it holds too many entries: ";
  const std::string skips = "the server skips it\n";
  const std::string stops = "the server stops at start-up\n";
  const std::string v30 = MakePack({"maps/dm7.bsp"}, MakeMap("\x1e\0\0\0"s));
  const auto numbered = Archives::kNumbered;
  const auto all = Archives::kAll;
  const struct {
    const char* name;
    Archives archives;
    Files files;
    std::string column;  // of slot 3, named "dm7"
    std::string notes;
    int fail = 0;  // the read that fails, if any
  } cases[] = {
      {"2,048 entries claimed, numbered",
       numbered,
       {{"game/pak0.pak", claims(2048)}},
       "not found",
       "Note: game/pak0.pak: " + past_end +
           "the server starts, and finds none "
           "of its entries\n"},
      {"2,049 entries claimed, numbered",
       numbered,
       {{"game/pak0.pak", claims(2049)}},
       "not found",
       cannot + too_many + stops},
      {"65,536 entries claimed, all",
       all,
       {{"game/pak0.pak", claims(65536)}},
       "not found",
       cannot + past_end + skips},
      {"65,537 entries claimed, all",
       all,
       {{"game/pak0.pak", claims(65537)}},
       "not found",
       cannot + too_many + skips},
      {"a short pak0.pak, noted once, all",
       all,
       {{"game/pak0.pak", "PACK"}},
       "not found",
       cannot + "it is too short for a PACK archive: " + skips},
      {"names ending in pak and pk3 without their dot, all",
       all,
       {{"game/dm7_pak", MakePack({"maps/dm7.bsp"}, map)},
        {"game/dm7pk3",
         MakeZip({"maps/dm7.bsp"}, {"", false, 0, "", "", map})}},
       "not found",
       ""},
      {"pak0.pak, last by name, over a.pak, all",
       all,
       {{"game/a.pak", MakePack({"maps/dm7.bsp"}, MakeMap("\x1e\0\0\0"s))},
        {"game/pak0.pak", MakePack({"maps/dm7.bsp"}, map)}},
       "game/pak0.pak",
       ""},
      {"the pak0.pak header cannot be read, numbered",
       numbered,
       {{"game/pak0.pak", MakePack({"maps/dm7.bsp"}, map)}},
       "not found",
       cannot + "it cannot be read: " + stops,
       1},
      {"the pak0.pak directory cannot be read, numbered",
       numbered,
       {{"game/pak0.pak", MakePack({"maps/dm7.bsp"}, map)}},
       "not found",
       cannot + "it cannot be read: " + stops,
       2},
      {"b.pak, last by name, a byte above the other names, all",
       all,
       {{"game/a1.pak", v30},
        {"game/a2.pak", v30},
        {"game/a3.pak", v30},
        {"game/b.pak", MakePack({"maps/dm7.bsp"}, map)},
        {"game/a4.pak", v30},
        {"game/a5.pak", v30}},
       "game/b.pak",
       ""},
      {"another first letter than maps/",
       all,
       {{"game/pak0.pak", MakePack({"xaps/dm7.bsp"}, map)}},
       "not found",
       ""},
      {"a directory of the whole budget",
       all,
       {{"game/a.pk3", SPARSE_ZIP}},
       "not found",
       "Note: cannot read game/a.pk3: its zip directory is damaged: " + skips},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> names = {"", "", "", "dm7", "",
                                            "", "", "", "",    ""};
    EXPECT_EQ(LookUp(names, c.files, c.archives, c.fail)[3], c.column);
    EXPECT_EQ(notes, c.notes);
  }
}

}  // namespace
