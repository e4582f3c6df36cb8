/*
 * Checks JudgeMapHeader's verdict on crafted map files under both MapVersions kinds: kOwn, which
 * fails the other games' versions shown, and kOthersToo, which checks their lumps and lets them
 * through with a note. Judge gives the check at most MAP_HEADER_READ bytes together with the
 * file's full size, then folds the outcome and the why buffer into one string, so each case
 * compares one expected line per kind. A second loop then makes each lump of the three
 * record-checked kinds one byte longer, and then a whole record longer.
 */
#include "bsp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using std::string_literals::operator""s;

constexpr auto OWN = MapVersions::kOwn;
constexpr auto OTHERS = MapVersions::kOthersToo;

// The four bytes that open the maps the cases call version 29 and version 30, built with the s
// literal because the NUL bytes would end a plain C string.
const std::string V29 = "\x1d\0\0\0"s;
const std::string V30 = "\x1e\0\0\0"s;
// The size of one record in each of the 15 lumps, in lump order, so that as lump lengths they give
// a map with one record in each. BSP2 and 2PSB differ only in lumps 5 and 10, 44 against 32 bytes,
// and the cases that swap them rely on this.
const std::vector<std::int64_t> BSP2_RECORDS = {1, 20, 1,  12, 1, 44, 40, 28,
                                                1, 12, 44, 4,  8, 4,  64};
const std::vector<std::int64_t> PSB2_RECORDS = {1, 20, 1,  12, 1, 32, 40, 28,
                                                1, 12, 32, 4,  8, 4,  64};

// lengths with lump i set to length.
std::vector<std::int64_t> With(std::vector<std::int64_t> lengths, int i,
                               std::int64_t length) {
  // lengths is taken by value, so the shared record tables stay as they are; i must lie within 0
  // to size - 1.
  lengths[static_cast<std::size_t>(i)] = length;
  return lengths;
}

// A map's bytes with value as a 4-byte number at pos.
std::string Put(std::string bytes, std::size_t pos, std::uint64_t value) {
  // The cases write at 4 + 8 * n for lump n's offset and 4 bytes further for its length, after the
  // 4-byte version.
  PutNumber(bytes, pos, value, 4);
  return bytes;
}

// "" when the map loads, else what the check says.
std::string Judge(const std::string& bytes, MapVersions versions) {
  char why[MAP_VERDICT_SIZE];
  // A map longer than MAP_HEADER_READ is judged on its first bytes and its size alone, so lumps
  // past those bytes are checked only against the size.
  const std::size_t got =
      bytes.size() < MAP_HEADER_READ ? bytes.size() : MAP_HEADER_READ;
  const MapLoad load =
      JudgeMapHeader({bytes.data(), got, bytes.size()}, versions, why);
  // The why text must be empty exactly when the map loads, under either kind.
  EXPECT_EQ(load == MapLoad::kLoads, why[0] == '\0');
  // An outcome that neither loads nor fails returns the note alone, as the version 30 and IBSP
  // cases expect under OTHERS.
  return (load == MapLoad::kFails ? "fails: " : "") + std::string(why);
}

TEST(MapHeader, SaysWhetherAServerLoadsIt) {
  const std::string map = MakeMap();
  const std::string ibsp38 =
      MakeMap("IBSP\x26\0\0\0"s, std::vector<std::int64_t>(19, 3));
  const std::string ibsp46 =
      MakeMap("IBSP\x2e\0\0\0"s, std::vector<std::int64_t>(17, 3));
  const struct {
    const char* name;
    std::string bytes;
    std::string own;     // what the numbered kind's check says
    std::string others;  // and the every-archive kind's
  } cases[] = {
      {"version 29", map, "", ""},
      {"BSP2, one record each", MakeMap("BSP2", BSP2_RECORDS), "", ""},
      {"2PSB, one record each", MakeMap("2PSB", PSB2_RECORDS), "", ""},
      {"BSP2 with version 29's nodes",
       MakeMap("BSP2", With(BSP2_RECORDS, 5, 24)),
       "fails: lump 5 holds 24 bytes, no whole number of 44-byte records",
       "fails: lump 5 holds 24 bytes, no whole number of 44-byte records"},
      {"2PSB with BSP2's leafs", MakeMap("2PSB", With(PSB2_RECORDS, 10, 44)),
       "fails: lump 10 holds 44 bytes, no whole number of 32-byte records",
       "fails: lump 10 holds 44 bytes, no whole number of 32-byte records"},
      {"a lump of 0 bytes anywhere",
       Put(MakeMap(V29, With(MAP_29_RECORDS, 2, 0)), 4 + 8 * 2, 0x7FFFFFFF), "",
       ""},
      {"version 30", MakeMap(V30), "fails: version 30: another game's map",
       "version 30: not checked beyond its lumps"},
      {"version 30 with records of any size",
       MakeMap(V30, With(MAP_29_RECORDS, 1, 7)),
       "fails: version 30: another game's map",
       "version 30: not checked beyond its lumps"},
      {"IBSP 38", ibsp38, "fails: IBSP version 38: another game's map",
       "IBSP version 38: not checked beyond its lumps"},
      {"IBSP 46", ibsp46, "fails: IBSP version 46: another game's map",
       "IBSP version 46: not checked beyond its lumps"},
      {"IBSP 46 cut short", ibsp46.substr(0, ibsp46.size() - 1),
       "fails: IBSP version 46: another game's map",
       "fails: cut short: lump 16 ends at byte 195 of 194"},
      {"IBSP of another version", Put(ibsp38, 4, 39),
       "fails: IBSP version 39: no map a server loads",
       "fails: IBSP version 39: no map a server loads"},
      {"empty", "", "fails: it is empty", "fails: it is empty"},
      {"three bytes", V29.substr(0, 3), "fails: cut short: it ends at byte 3",
       "fails: cut short: it ends at byte 3"},
      {"an error page", "<!DOCTYPE html><html>not found</html>",
       "fails: it holds text, not a map", "fails: it holds text, not a map"},
      {"another version", Put(map, 0, 28),
       "fails: version 28: no map a server loads",
       "fails: version 28: no map a server loads"},
      {"a header cut short", map.substr(0, 123),
       "fails: cut short: its header ends at byte 124 of 123",
       "fails: cut short: its header ends at byte 124 of 123"},
      {"a negative length", Put(map, 4 + 8 * 3 + 4, 0xFFFFFFF4),
       "fails: lump 3 has a negative length, -12",
       "fails: lump 3 has a negative length, -12"},
      {"a negative offset", Put(map, 4 + 8 * 3, 0xFFFFFFF8),
       "fails: lump 3 starts before the file, at -8",
       "fails: lump 3 starts before the file, at -8"},
      {"the last lump one byte past the end", map.substr(0, map.size() - 1),
       "fails: cut short: lump 14 ends at byte 354 of 353",
       "fails: cut short: lump 14 ends at byte 354 of 353"},
      {"a lump past the end, in thousands", Put(map, 4 + 8 * 4, 100'000),
       "fails: cut short: lump 4 ends at byte 100,001 of 354",
       "fails: cut short: lump 4 ends at byte 100,001 of 354"},
  };
  // These headers take 4 bytes of version and 8 per lump, 4 + 8 * 15 = 124, hence "ends at byte
  // 124 of 123". IBSP 46 cut short fails on its version under OWN before any lump is read, while
  // OTHERS finds lump 16 ending at 8 + 17 * 8 + 17 * 3 = 195 of 194.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Judge(c.bytes, OWN), c.own);
    EXPECT_EQ(Judge(c.bytes, OTHERS), c.others);
  }
  // Each lump one byte longer than its records stops the server.
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    for (const auto& [version, records] :
         {std::pair{V29, MAP_29_RECORDS}, std::pair{"BSP2"s, BSP2_RECORDS},
          std::pair{"2PSB"s, PSB2_RECORDS}}) {
      // A one-byte record makes every length a whole number of records, so only then does a lump
      // one byte longer still load, while twice the record always loads.
      const std::int64_t record = records[static_cast<std::size_t>(i)];
      const std::string longer = MakeMap(version, With(records, i, record + 1));
      EXPECT_EQ(Judge(longer, OWN).empty(), record == 1);
      EXPECT_EQ(Judge(MakeMap(version, With(records, i, 2 * record)), OWN), "");
    }
  }
}

}  // namespace
