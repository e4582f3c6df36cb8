#include "bsp.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LUMP_COUNT = 15;  // of the game's own maps, and version 30
constexpr int LUMP_SIZE = 8;    // a lump's offset and length
constexpr int VERSION_SIZE = 4;
constexpr int IBSP_PREFIX = 8;  // "IBSP" and a version
constexpr std::int64_t VERSION_29 = 29;
constexpr std::int64_t VERSION_30 = 30;

// One format's header: its version bytes, and the bytes of a record of each
// lump (1 where a lump is counted in bytes); 0 for a lump checked only for
// lying in the file.
struct Format {
  const char* name;  // as a message names it
  int prefix;        // bytes before the lumps
  int lumps;
  bool other_game;  // a map of another game, which only some servers load
  int record[LUMP_COUNT];
};

// entities, planes, textures, vertexes, visibility, nodes, texinfo, faces,
// lighting, clipnodes, leafs, marksurfaces, edges, surfedges, models
constexpr Format VERSION_29_FORMAT = {
    "version 29",
    VERSION_SIZE,
    LUMP_COUNT,
    false,
    {1, 20, 1, 12, 1, 24, 40, 20, 1, 8, 28, 2, 4, 4, 64}};
constexpr Format BSP2_FORMAT = {
    "BSP2",
    VERSION_SIZE,
    LUMP_COUNT,
    false,
    {1, 20, 1, 12, 1, 44, 40, 28, 1, 12, 44, 4, 8, 4, 64}};
constexpr Format PSB2_FORMAT = {
    "2PSB",
    VERSION_SIZE,
    LUMP_COUNT,
    false,
    {1, 20, 1, 12, 1, 32, 40, 28, 1, 12, 32, 4, 8, 4, 64}};
constexpr Format VERSION_30_FORMAT = {
    "version 30", VERSION_SIZE, LUMP_COUNT, true, {}};
constexpr Format IBSP_38_FORMAT = {
    "IBSP version 38", IBSP_PREFIX, 19, true, {}};
constexpr Format IBSP_46_FORMAT = {
    "IBSP version 46", IBSP_PREFIX, 17, true, {}};
constexpr std::int64_t IBSP_38 = 38;
constexpr std::int64_t IBSP_46 = 46;
constexpr std::int64_t TWO_TO_32 = 1LL << 32;
constexpr int NUMBER_SIZE = 32;         // a number with its commas, and a NUL
constexpr std::size_t TEXT_PROBE = 16;  // first bytes that tell a text

std::int64_t Int32At(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = VERSION_SIZE - 1; i >= 0; --i) {
    value = value << CHAR_BIT | static_cast<unsigned char>(bytes[i]);
  }
  return value > INT32_MAX ? static_cast<std::int64_t>(value) - TWO_TO_32
                           : static_cast<std::int64_t>(value);
}

// value with a comma between each group of three digits.
void Grouped(std::int64_t value, char (&out)[NUMBER_SIZE]) {
  constexpr int GROUP = 3;
  char digits[NUMBER_SIZE];
  std::snprintf(digits, sizeof digits, "%lld",
                static_cast<long long>(value < 0 ? -value : value));
  const int length = static_cast<int>(std::strlen(digits));
  int at = 0;
  if (value < 0) out[at++] = '-';
  for (int i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % GROUP == 0) out[at++] = ',';
    out[at++] = digits[i];
  }
  out[at] = '\0';
}

// True when the first bytes are those of a text: printable ASCII and blanks.
bool IsText(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c < ' ' || c > '~') && c != '\t' && c != '\n' && c != '\r') {
      return false;
    }
  }
  return true;
}

// The format the first bytes name, or nullptr.
const Format* FormatOf(const char* header, std::size_t got) {
  if (std::memcmp(header, "BSP2", VERSION_SIZE) == 0) return &BSP2_FORMAT;
  if (std::memcmp(header, "2PSB", VERSION_SIZE) == 0) return &PSB2_FORMAT;
  if (std::memcmp(header, "IBSP", VERSION_SIZE) == 0) {
    if (got < IBSP_PREFIX) return nullptr;
    const std::int64_t version = Int32At(header + VERSION_SIZE);
    if (version == IBSP_38) return &IBSP_38_FORMAT;
    if (version == IBSP_46) return &IBSP_46_FORMAT;
    return nullptr;
  }
  const std::int64_t version = Int32At(header);
  if (version == VERSION_29) return &VERSION_29_FORMAT;
  if (version == VERSION_30) return &VERSION_30_FORMAT;
  return nullptr;
}

// Says in why what a start of no known format holds.
void DescribeUnknown(const MapStart& map, char (&why)[MAP_VERDICT_SIZE]) {
  if (IsText(map.bytes, map.got < TEXT_PROBE ? map.got : TEXT_PROBE)) {
    std::snprintf(why, sizeof why, "it holds text, not a map");
  } else if (std::memcmp(map.bytes, "IBSP", VERSION_SIZE) == 0) {
    std::snprintf(
        why, sizeof why, "IBSP version %lld: no map a server loads",
        map.got < IBSP_PREFIX
            ? 0LL
            : static_cast<long long>(Int32At(map.bytes + VERSION_SIZE)));
  } else {
    std::snprintf(why, sizeof why, "version %lld: no map a server loads",
                  static_cast<long long>(Int32At(map.bytes)));
  }
}

// True when a lump of format breaks a map of size bytes; why says which.
bool LumpFault(const Format& format, const char* header, std::int64_t size,
               char (&why)[MAP_VERDICT_SIZE]) {
  char a[NUMBER_SIZE];
  char b[NUMBER_SIZE];
  for (int lump = 0; lump < format.lumps; ++lump) {
    const char* at =
        header + format.prefix + static_cast<std::ptrdiff_t>(lump) * LUMP_SIZE;
    const std::int64_t offset = Int32At(at);
    const std::int64_t length = Int32At(at + VERSION_SIZE);
    const int record = lump < LUMP_COUNT ? format.record[lump] : 0;
    if (length == 0) continue;  // holds nothing, wherever it points
    if (length < 0) {
      Grouped(length, a);
      std::snprintf(why, sizeof why, "lump %d has a negative length, %s", lump,
                    a);
    } else if (offset < 0) {
      Grouped(offset, a);
      std::snprintf(why, sizeof why, "lump %d starts before the file, at %s",
                    lump, a);
    } else if (offset + length > size) {
      Grouped(offset + length, a);
      Grouped(size, b);
      std::snprintf(why, sizeof why, "cut short: lump %d ends at byte %s of %s",
                    lump, a, b);
    } else if (record > 1 && length % record != 0) {
      Grouped(length, a);
      std::snprintf(why, sizeof why,
                    "lump %d holds %s bytes, no whole number of %d-byte "
                    "records",
                    lump, a, record);
    } else {
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace

MapLoad JudgeMapHeader(const MapStart& map, MapVersions versions,
                       char (&why)[MAP_VERDICT_SIZE]) {
  why[0] = '\0';
  char a[NUMBER_SIZE];
  if (map.present == 0) {
    std::snprintf(why, sizeof why, "it is empty");
    return MapLoad::kFails;
  }
  const auto size = static_cast<std::int64_t>(
      map.present < INT64_MAX / 2 ? map.present : INT64_MAX / 2);
  if (map.got < VERSION_SIZE) {
    Grouped(size, a);
    std::snprintf(why, sizeof why, "cut short: it ends at byte %s", a);
    return MapLoad::kFails;
  }
  const Format* format = FormatOf(map.bytes, map.got);
  if (format == nullptr) {
    DescribeUnknown(map, why);
    return MapLoad::kFails;
  }
  if (format->other_game && versions == MapVersions::kOwn) {
    std::snprintf(why, sizeof why, "%s: another game's map", format->name);
    return MapLoad::kFails;
  }
  const int header_size = format->prefix + format->lumps * LUMP_SIZE;
  if (static_cast<std::int64_t>(map.got) < header_size) {
    char b[NUMBER_SIZE];
    Grouped(header_size, a);
    Grouped(size, b);
    std::snprintf(why, sizeof why,
                  "cut short: its header ends at byte %s of %s", a, b);
    return MapLoad::kFails;
  }
  if (LumpFault(*format, map.bytes, size, why)) return MapLoad::kFails;
  if (!format->other_game) return MapLoad::kLoads;
  std::snprintf(why, sizeof why, "%s: not checked beyond its lumps",
                format->name);
  return MapLoad::kLumpsOnly;
}
