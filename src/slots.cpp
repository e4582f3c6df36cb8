#include "slots.h"

#include <bit>
#include <cstdint>

// SSE2 where the compiler targets it; BPADMIN_NO_SIMD builds the plain
// loops of every other target instead, so that tests can run them here.
#if defined(__SSE2__) && !defined(BPADMIN_NO_SIMD)
#define BPADMIN_SCAN_SSE2
#include <emmintrin.h>
#endif

namespace {

int slot_table[MAP_SLOT_COUNT];  // position of each map slot, or NO_SLOT

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The five bytes at m, a position in the image, read l, t, !, g, digit.
// The test stops at the first byte that differs, and the image's final NUL
// differs from all five, so it never reads past the image.
bool IsMarkerAt(int m) {
  const char* marker = progs_image + m;
  return marker[0] == 'l' && marker[1] == 't' && marker[2] == '!' &&
         marker[3] == 'g' && IsDigit(marker[4]);
}

// The scanner skips whole blocks of SCAN_BLOCK bytes that hold no '!'. In
// the others it takes the '!'s a part of PART bytes at a time, one bit for
// each byte, and looks at the bytes beside each. The image is a whole
// number of blocks, so no read reaches past it.
constexpr int SCAN_BLOCK = 128;
constexpr int PART = 64;
static_assert(IMAGE_SIZE % SCAN_BLOCK == 0 && SCAN_BLOCK % PART == 0);

#if defined(BPADMIN_SCAN_SSE2)
// Every x86-64 has SSE2: it compares a lane of 16 bytes in one instruction
// and gathers a lane's results into 16 bits in another.
constexpr int LANE = 16;

// The lane at lane compared with '!': 0xFF where a byte matches, else 0.
__m128i BangLane(const char* lane) {
  return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lane)),
                        _mm_set1_epi8('!'));
}

// True when the SCAN_BLOCK bytes at block hold a '!'.
bool BlockHasBang(const char* block) {
  __m128i any = BangLane(block);
  for (int i = LANE; i < SCAN_BLOCK; i += LANE) {
    any = _mm_or_si128(any, BangLane(block + i));
  }
  return _mm_movemask_epi8(any) != 0;
}

// Bit i is set when byte i of the PART bytes at part is a '!'.
std::uint64_t BangBits(const char* part) {
  std::uint64_t bits = 0;
  for (int i = 0; i < PART; i += LANE) {
    const auto lane_bits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(BangLane(part + i)));
    bits |= std::uint64_t{lane_bits} << i;
  }
  return bits;
}
#else
// Without SSE2, or with BPADMIN_NO_SIMD, plain loops that find the same
// '!'s. This one has no early exit, so a compiler may still test many bytes
// at once.

// True when the SCAN_BLOCK bytes at block hold a '!'.
bool BlockHasBang(const char* block) {
  unsigned char any = 0;
  for (int i = 0; i < SCAN_BLOCK; ++i) any |= block[i] == '!';
  return any != 0;
}

// Bit i is set when byte i of the PART bytes at part is a '!'.
std::uint64_t BangBits(const char* part) {
  std::uint64_t bits = 0;
  for (int i = 0; i < PART; ++i) bits |= std::uint64_t{part[i] == '!'} << i;
  return bits;
}
#endif

// The scan: the part of the image it has reached, and the '!'s of that part
// it has not looked at yet. FindMarker starts one; FindMapSlots runs one
// through the whole image.
int scan_part = IMAGE_SIZE;
std::uint64_t scan_bangs = 0;

// Starts a scan whose first "t!g" is the first one at or after start.
void StartScan(int start) {
  const int first = start + 1;  // where the '!' of a "t!g" at start lies
  scan_part = IMAGE_SIZE;
  scan_bangs = 0;
  if (first >= IMAGE_SIZE) return;
  scan_part = first - first % PART;
  const int dropped = first - scan_part;  // the '!'s of the part before first
  scan_bangs = BangBits(progs_image + scan_part) >> dropped << dropped;
}

// Position of the scan's next "t!g", or NOT_FOUND when none is left.
int ScanNext() {
  const char* const end = progs_image + IMAGE_SIZE;
  const char* part = progs_image + scan_part;
  std::uint64_t bangs = scan_bangs;
  while (part != end) {
    while (bangs != 0) {
      const char* bang = part + std::countr_zero(bangs);
      bangs &= bangs - 1;
      // The first '!' looked at lies at 1 or later, and the last byte is
      // NUL, so both neighbours lie in the image.
      if (bang[-1] == 't' && bang[1] == 'g') {
        scan_part = static_cast<int>(part - progs_image);
        scan_bangs = bangs;
        return static_cast<int>(bang - 1 - progs_image);
      }
    }
    part += PART;
    if ((part - progs_image) % SCAN_BLOCK == 0) {
      while (part != end && !BlockHasBang(part)) part += SCAN_BLOCK;
    }
    if (part != end) bangs = BangBits(part);
  }
  scan_part = IMAGE_SIZE;
  scan_bangs = 0;
  return NOT_FOUND;
}

}  // namespace

int FindMarker(int start) {
  StartScan(start);
  return ScanNext();
}

void FindMapSlots() {
  for (int& entry : slot_table) entry = NO_SLOT;
  // One scan finds what FindMarker(0), then FindMarker(p + 3) after each
  // p, finds: no "t!g" starts at p + 1 or p + 2, which hold '!' and 'g'.
  StartScan(0);
  for (int p = ScanNext(); p != NOT_FOUND; p = ScanNext()) {
    // A "t!g" closer to the start than SLOT_OFFSET would put its slot
    // before the image: it is passed over like one without its 'l'.
    if (p >= SLOT_OFFSET && IsMarkerAt(p - 1)) {
      slot_table[progs_image[p + 3] - '0'] = p - SLOT_OFFSET;
    }
  }
}

bool AllSlotsFound() {
  for (int entry : slot_table) {
    if (entry == NO_SLOT) return false;
  }
  return true;
}

bool PlaceholdersOverlap() {
  for (int i = 0; i < MAP_SLOT_COUNT; ++i) {
    for (int j = i + 1; j < MAP_SLOT_COUNT; ++j) {
      const int gap = slot_table[i] - slot_table[j];
      if (gap < PLACEHOLDER_SIZE && -gap < PLACEHOLDER_SIZE) return true;
    }
  }
  return false;
}

bool MarkerCovers(int first, int last) {
  const int from = first - (MARKER_SIZE - 1);
  for (int m = from < 0 ? 0 : from; m <= last; ++m) {
    if (IsMarkerAt(m)) return true;
  }
  return false;
}

void ClearMapSlots() {
  for (int entry : slot_table) progs_image[entry] = '\0';
}

int SlotPosition(int n) { return slot_table[n]; }
