/*
 * Tests LookUpMaps, which fills in, for each map slot, where a map of that name was found among a
 * game folder's loose files and pak and pk3 archives, or why it was not. LookUp builds a throwaway
 * folder tree from a list of files and fills a fresh progs image's slots with names. It runs the
 * lookup with stderr captured, optionally failing one read, and returns each slot's MapColumn text
 * with the tree's own path removed. The notes the lookup printed go into notes. Each test compares
 * slot columns and those notes with what its cases expect.
 */
#include "maps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

// The column for a name that is absolute or has ".." as a whole path part. The cases show that
// "..dm7" and "dm7.." are still looked up.
const std::string NOT_LOOKED_UP =
    "not looked up: its name could reach outside the folder";

// Overwritten by every LookUp call, so a test must read it before calling LookUp again.
std::string notes;  // what the last LookUp printed on stderr

// Stands for a sparse zip whose directory takes the whole budget of a run.
const std::string SPARSE_ZIP = "<a sparse zip>";

// The column of each of ten slots named names, looked up as archives says in
// the folders "game", "base" and "more", which hold files (paths from the
// folder above them), with the path of that folder written "" in them. Fails
// the fail-th read, if any, and checks that the lookup closes all it opens.
std::vector<std::string> LookUp(const std::vector<std::string>& names,
                                const Files& files, Archives archives,
                                int fail = 0) {
  // Removed first, so files left by an earlier call or case cannot take part in this lookup.
  const fs::path root = fs::path(testing::TempDir()) / "maps_test";
  fs::remove_all(root);
  fs::create_directories(root / "game");
  fs::create_directories(root / "base");
  fs::create_directories(root / "more");
  for (const auto& [path, bytes] : files) {
    fs::create_directories((root / path).parent_path());
    if (bytes == SPARSE_ZIP) {
      // 64 << 20 is 67,108,864 bytes, 64 MiB, both as zeros and as the claimed directory size. The
      // expected notes show this uses up the whole directory budget of one run.
      WriteSparseZip(root / path, 64 << 20, 64 << 20);
    } else {
      WriteFile(root / path, bytes);
    }
  }
  SetImage(MakeProgs());
  FindMapSlots();
  for (std::size_t n = 0; n < names.size(); ++n) {
    // Only names.size() slots are written. The check below reads names[n] for every slot, so
    // callers pass at least MAP_SLOT_COUNT names.
    std::strcpy(progs_image + SlotPosition(static_cast<int>(n)),
                names[n].c_str());
  }
  // Kept in named strings because folders holds their c_str pointers for the length of the lookup.
  const std::string game = (root / "game").string();
  const std::string base = (root / "base").string();
  const std::string more = (root / "more").string();
  const char* folders[] = {game.c_str(), base.c_str(), more.c_str()};
  testing::internal::CaptureStderr();
  // The iterator's own descriptor for /proc/self/fd is open during both counts, so it cancels out.
  auto open_files = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), {});
  };
  const auto open_before = open_files();
  reads_counted = 0;
  // The fail-th read fails, counted from the reset above; 0 fails none. It is put back to 0
  // straight after, so later reads in the test are not affected.
  fail_read = fail;
  LookUpMaps(folders, 3, archives);
  fail_read = 0;
  // Counted before GetCapturedStderr ends the capture, so the capture's own descriptors appear in
  // both counts.
  const auto open_after = open_files();
  notes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(open_after, open_before) << "the lookup left a file open";
  const std::string above = root.string() + "/";
  // Erases every occurrence of the tree's path plus "/", so columns and notes read as
  // "game/pak0.pak" whatever the temporary folder is.
  auto shorten = [&](std::string text) {
    for (std::size_t at; (at = text.find(above)) != std::string::npos;) {
      text.erase(at, above.size());
    }
    return text;
  };
  notes = shorten(notes);
  std::vector<std::string> columns;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    columns.push_back(shorten(MapColumn(n)));
    // An empty name must also leave its slot in the kNoName state, not only produce a column text.
    if (names[static_cast<std::size_t>(n)].empty()) {
      EXPECT_EQ(MapStateOf(n), MapState::kNoName) << n;
    }
  }
  fs::remove_all(root);
  return columns;
}

// Both archive modes must refuse the same four names. "./dm7", ".x/dm7" and "x./dm7" have no ".."
// part, so they are looked up and reported as not found.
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

// Only slot 3 is named dm7, and each case checks that slot's column and the notes.
TEST(MapLookup, ReadsArchivesAsEachKindOfServer) {
  const std::string map = MakeMap();
  // A PACK header alone, claiming a directory of entries entries.
  auto claims = [](std::uint64_t entries) {
    // A 12-byte PACK header with its directory at offset 12 and 64 bytes per entry. claims(2048)
    // claims 131,072 bytes that the file does not hold. In numbered mode 2,048 entries gives only
    // a note, while 2,049 is too many and stops the server. In all mode the limits are 65,536 and
    // 65,537.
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
  // dm7 inside a pak, with a map whose first four bytes differ from MakeMap's default. The
  // ordering cases use it beside a pak holding the default map.
  const std::string v30 = MakePack({"maps/dm7.bsp"}, MakeMap("\x1e\0\0\0"s));
  const std::string dm7 = MakePack({"maps/dm7.bsp"}, map);
  // pak0 to pak8 each hold only maps/x.bsp, and pak9 holds no entries. The dm7 in pak10 then lies
  // past the empty pak that ends the chain.
  Files chain10;  // pak0.pak to pak8.pak, an empty pak9.pak, then dm7
  for (int k = 0; k < 9; ++k) {
    chain10.push_back(
        {"game/pak" + std::to_string(k) + ".pak", MakePack({"maps/x.bsp"})});
  }
  chain10.push_back({"game/pak9.pak", MakePack({})});
  chain10.push_back({"game/pak10.pak", dm7});
  // chain10 without its last two paks, then a pak9 that is not empty, so the chain reaches pak10.
  Files chain11(chain10.begin(), chain10.end() - 2);  // then a ragged pak10
  chain11.push_back({"game/pak9.pak", MakePack({"maps/x.bsp"})});
  std::string ragged = MakePack({"maps/x.bsp"});
  // The directory length becomes 65, one byte past a multiple of 64, and one byte is appended to
  // the file. The only expected note is then the one about that length.
  PutNumber(ragged, 8, 64 + 1, 4);
  chain11.push_back({"game/pak10.pak", ragged + "x"});
  auto empty_note = [](int k) {
    return "Note: game/pak" + std::to_string(k) +
           ".pak: it holds no entries: the server ignores it and every "
           "numbered pak after it\n";
  };
  const std::string pak0_note = empty_note(0), pak9_note = empty_note(9);
  const auto numbered = Archives::kNumbered;
  const auto all = Archives::kAll;
  const struct {
    const char* name;
    Archives archives;
    Files files;
    std::string column;  // of slot 3, named "dm7"
    std::string notes;
    // 1 fails the first read, such as a pak0.pak or loose map header. 2 fails the second, the
    // pak0.pak directory.
    int fail = 0;  // the read that fails, if any
  } cases[] = {
      {"a map in a pk3, another entry after it, all",
       all,
       {{"game/a.pk3",
         MakeZip({"maps/dm7.bsp", "maps/x.bsp"}, {"", false, 0, "", "", map})}},
       "game/a.pk3",
       ""},
      {"a loose map whose header cannot be read, numbered",
       numbered,
       {{"game/maps/dm7.bsp", map}},
       "game/maps/dm7.bsp: it cannot be read",
       "",
       1},
      {"a folder named a.pk3, all",
       all,
       {{"game/a.pk3/x", "x"}},
       "not found",
       ""},
      {"dm7.bsp in another folder than maps",
       numbered,
       {{"game/textures/dm7.bsp", map}},
       "not found",
       ""},
      {"paq0.pak beside pak0.pak, numbered",
       numbered,
       {{"game/pak0.pak", MakePack({"maps/x.bsp"})}, {"game/paq0.pak", dm7}},
       "only in game/paq0.pak, which the server does not read",
       ""},
      {"a ragged pak10.pak ending the chain, noted once, numbered", numbered,
       chain11, "not found",
       "Note: game/pak10.pak: its directory's length is no multiple of 64: "
       "the server reads the rest of it\n"},
      {"pak10.pak after an empty pak9.pak, numbered", numbered, chain10,
       "only in game/pak10.pak, after the empty pak9.pak", pak9_note},
      {"a pak of six digits after an empty pak0.pak, numbered",
       numbered,
       {{"game/pak0.pak", MakePack({})}, {"game/pak999999.pak", dm7}},
       "only in game/pak999999.pak, after the empty pak0.pak",
       pak0_note},
      {"a pak of seven digits after an empty pak0.pak, numbered",
       numbered,
       {{"game/pak0.pak", MakePack({})}, {"game/pak1000000.pak", dm7}},
       "only in game/pak1000000.pak, which the server does not read",
       pak0_note},
      {"a loose map, numbered",
       numbered,
       {{"game/maps/dm7.bsp", map}},
       "game/maps/dm7.bsp",
       ""},
      {"a map beside the maps folder, all",
       all,
       {{"base/dm7.bsp", map}},
       "found as base/dm7.bsp: give the game folder, the one that holds maps/",
       ""},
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
      {"archives past the budget, one note",
       all,
       {{"game/a.pk3", SPARSE_ZIP}, {"base/a.pak", v30}, {"more/a.pak", v30}},
       "not found",
       "Note: cannot read game/a.pk3: its zip directory is damaged: " + skips +
           "Note: the check read no more archives after 64 MiB of their "
           "directories, from base/a.pak on: maps not found by then count as "
           "not found\n"},
      {"paks off the chain, read for a hint, numbered",
       numbered,
       {{"game/pak0.pak", MakePack({})},
        {"game/pak2.pak", "PACK"},
        {"game/pak3.pak", MakePack({})},
        {"game/pak4.pak", v30}},
       "only in game/pak4.pak, after the empty pak0.pak",
       "Note: game/pak0.pak: it holds no entries: the server ignores it and "
       "every numbered pak after it\nNote: cannot read game/pak2.pak: it is "
       "too short for a PACK archive\n"},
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
    // Ten names, one for each slot read back by LookUp, with dm7 at index 3, which the cases'
    // column fields describe.
    const std::vector<std::string> names = {"", "", "", "dm7", "",
                                            "", "", "", "",    ""};
    EXPECT_EQ(LookUp(names, c.files, c.archives, c.fail)[3], c.column);
    // Compared whole, so a note printed twice, or an extra note, fails the case.
    EXPECT_EQ(notes, c.notes);
  }
}

}  // namespace
