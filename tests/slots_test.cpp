#include "slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common.h"
#include "test_util.h"

namespace {

// An image of the ten slots of TenSlots() but those of the digits in
// placeholders, then placeholders in turn.
std::string Ten(const std::vector<Placeholder>& placeholders) {
  std::vector<Placeholder> slots;
  for (const Placeholder& p : TenSlots()) {
    bool kept = true;
    for (const Placeholder& q : placeholders) kept = kept && q.digit != p.digit;
    if (kept) slots.push_back(p);
  }
  slots.insert(slots.end(), placeholders.begin(), placeholders.end());
  return MakeProgs(IMAGE_SIZE, slots);
}

TEST(SlotFinder, FindsMarkers) {
  const int last = IMAGE_SIZE - 1 - PLACEHOLDER_SIZE;  // ends on the last byte
  const struct {
    const char* name;
    std::string image;
    int slot;          // slot number to look at
    int expected_pos;  // where its map slot starts
  } cases[] = {
      {"a t!g at 0, then all ten", "t!g" + MakeProgs().substr(3), 7, 380},
      {"the last of a digit wins", Ten({{SlotStart(4), '4'}, {2000, '4'}}), 4,
       2000},
      {"a slot at the very start of the image", Ten({{0, '0'}}), 0, 0},
      {"a marker ending on the last byte kept", Ten({{last, '9'}}), 9, last},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetImage(c.image);
    FindMapSlots();
    ASSERT_TRUE(AllSlotsFound());
    EXPECT_EQ(SlotPosition(c.slot), c.expected_pos);
  }
}

TEST(SlotFinder, FindMarkerFindsWhatAPlainSearchFinds) {
  // Into each filler, a "t!g" at every offset around every edge of 16
  // bytes, those of the scanner's blocks among them, in the first and the
  // last KiB: there every filler meets a block's edge at each of its phases.
  const struct {
    const char* name;
    std::string unit;  // repeated through the image
  } fillers[] = {
      {"no '!' anywhere", std::string(1, '\0')},
      {"a '!' in every third byte, no t!g", "g!t"},
      {"two t!g in every twelve bytes", "t!g!t!!gxt!g"},
      {"t and g around bytes that are no '!'", "txg"},
  };
  for (const auto& f : fillers) {
    SCOPED_TRACE(f.name);
    std::string filler;
    while (filler.size() < IMAGE_SIZE) filler += f.unit;
    SetImage(filler);
    const std::string_view image(progs_image, IMAGE_SIZE);
    for (int edge = 0; edge <= IMAGE_SIZE; edge += 16) {
      if (edge == 1024) edge = IMAGE_SIZE - 1024;
      for (int p = edge < 3 ? 0 : edge - 3; p <= edge + 2; ++p) {
        if (p + 3 >= IMAGE_SIZE) break;  // the last byte stays NUL
        std::memcpy(progs_image + p, "t!g", 3);
        // IMAGE_SIZE - 1 last: a scan that starts past every "t!g" keeps
        // nothing of the one before.
        for (int start : {0, p, p + 1, p + 3, IMAGE_SIZE - 1}) {
          const std::size_t plain =
              image.find("t!g", static_cast<std::size_t>(start));
          ASSERT_EQ(FindMarker(start), plain == std::string_view::npos
                                           ? NOT_FOUND
                                           : static_cast<int>(plain))
              << "t!g at " << p << ", from " << start;
        }
        std::memcpy(progs_image + p, filler.data() + p, 3);
      }
    }
  }
}

TEST(SlotFinder, PassesOverWhatIsNoMarker) {
  // Each image holds slots 0 to 8 and something that is not quite slot 9.
  auto nine = [](const std::string& tail, std::size_t at) {
    auto slots = TenSlots();
    slots.pop_back();
    std::string bytes = MakeProgs(IMAGE_SIZE, slots);
    bytes.replace(at, tail.size(), tail);
    return bytes;
  };
  const struct {
    const char* name;
    std::string image;
  } cases[] = {
      {"no marker for 9", nine("", 0)},
      {"another byte than l before t!g", nine("xt!g9", 1000)},
      {"a letter after lt!g", nine("lt!ga", 1000)},
      {"a byte of 0x80 and above after lt!g", nine("lt!g\xB9", 1000)},
      {"t!g at position 0", nine("t!g9", 0)},
      {"t!g at position 1, slot before the image", nine("lt!g9", 0)},
      {"t!g at position 16, slot before the image", nine("lt!g9", 15)},
      {"a digit twice, 9 missing", nine("lt!g3", 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetImage(c.image);
    FindMapSlots();
    EXPECT_FALSE(AllSlotsFound());
  }
}

TEST(SlotFinder, RescanOfItsOwnSlotsFindsTheSame) {
  SetImage(MakeProgs());
  FindMapSlots();
  ASSERT_TRUE(AllSlotsFound());
  ClearMapSlots();
  for (int n = 0; n < 10; ++n)
    EXPECT_EQ(SlotBytes(n), std::string(1, '\0') + "ap" + std::to_string(n) +
                                std::string(12, '\0'));
  FindMapSlots();
  for (int n = 0; n < 10; ++n)
    EXPECT_EQ(SlotPosition(n), static_cast<int>(SlotStart(n)));
}

TEST(SlotOverlap, PlaceholdersMustNotShareBytes) {
  // Slot 9 moved beside slot 8 (a higher digit after a lower one) or before
  // slot 0 (before a lower one), overlapping by a byte, touching, or a byte
  // apart.
  const int after_8 = static_cast<int>(SlotStart(8)) + PLACEHOLDER_SIZE;
  const int before_0 = static_cast<int>(SlotStart(0)) - PLACEHOLDER_SIZE;
  constexpr bool OVERLAP = true;
  constexpr bool APART = false;
  const struct {
    const char* name;
    int slot9_pos;
    std::string slot9_bytes;  // may repeat the bytes of 8's marker it covers
    bool overlap;
    int beaten9_pos = -1;  // an earlier marker of 9, which the last one beats
  } cases[] = {
      {"apart by a whole placeholder", 5000, "", APART},
      {"right after slot 8's marker", after_8, "", APART},
      {"slot 9 covers the digit of 8", after_8 - 1, "8", OVERLAP},
      {"right before slot 0", before_0, "", APART},
      {"9's digit on the first byte of slot 0", before_0 + 1, "", OVERLAP},
      {"a beaten marker of 9 in slot 0", 5000, "", APART, before_0 + 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Placeholder> nines = {
        {static_cast<std::size_t>(c.slot9_pos), '9', c.slot9_bytes}};
    if (c.beaten9_pos >= 0) {
      nines.insert(nines.begin(),
                   {static_cast<std::size_t>(c.beaten9_pos), '9'});
    }
    SetImage(Ten(nines));
    FindMapSlots();
    ASSERT_TRUE(AllSlotsFound());
    EXPECT_EQ(PlaceholdersOverlap(), c.overlap);
  }
}

TEST(MarkerCovers, SeesMarkersTouchingTheRange) {
  constexpr bool COVERED = true;
  constexpr bool CLEAR = false;
  const struct {
    const char* name;
    std::string bytes;  // written at at
    int first, last;
    bool covered;
    std::size_t at = 1000;
  } cases[] = {
      {"inside", "lt!g5", 1000, 1004, COVERED},
      {"starting four before", "lt!g5", 1004, 1010, COVERED},
      {"ending before the range", "lt!g5", 1005, 1010, CLEAR},
      {"starting on the last byte", "xxxlt!g5", 990, 1003, COVERED},
      {"starting after the range", "xxxlt!g5", 990, 1002, CLEAR},
      {"range below the image", "lt!g5", -10, 2, CLEAR},
      {"at the start of the image", "lt!g5", -3, 0, COVERED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = MakeProgs(IMAGE_SIZE, {});
    image.replace(c.at, c.bytes.size(), c.bytes);
    SetImage(image);
    EXPECT_EQ(MarkerCovers(c.first, c.last), c.covered);
  }
}

}  // namespace
