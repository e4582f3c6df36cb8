#include "bsp.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LUMP_COUNT = 15;  // of the game's own maps, and version 30
constexpr int LUMP_SIZE = 8;    // a lump's offset and length
constexpr int VERSION_SIZE = 4;
constexpr int OWN_HEADER_SIZE = VERSION_SIZE + LUMP_COUNT * LUMP_SIZE;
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
  int record[LUMP_COUNT];
};

// entities, planes, textures, vertexes, visibility, nodes, texinfo, faces,
// lighting, clipnodes, leafs, marksurfaces, edges, surfedges, models
constexpr Format VERSION_29_FORMAT = {
    "version 29", VERSION_SIZE, LUMP_COUNT,
    {1, 20, 1, 12, 1, 24, 40, 20, 1, 8, 28, 2, 4, 4, 64}};
constexpr Format BSP2_FORMAT = {
    "BSP2", VERSION_SIZE, LUMP_COUNT,
    {1, 20, 1, 12, 1, 44, 40, 28, 1, 12, 44, 4, 8, 4, 64}};
constexpr Format PSB2_FORMAT = {
    "2PSB", VERSION_SIZE, LUMP_COUNT,
    {1, 20, 1, 12, 1, 32, 40, 28, 1, 12, 32, 4, 8, 4, 64}};
constexpr Format VERSION_30_FORMAT = {"version 30", VERSION_SIZE, LUMP_COUNT,
                                      {}};
constexpr Format IBSP_38_FORMAT = {"IBSP version 38", IBSP_PREFIX, 19, {}};
constexpr Format IBSP_46_FORMAT = {"IBSP version 46", IBSP_PREFIX, 17, {}};

std::int64_t Int32At(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << CHAR_BIT | static_cast<unsigned char>(bytes[i]);
  }
  return value > INT32_MAX ? static_cast<std::int64_t>(value) - 0x100000000
                           : static_cast<std::int64_t>(value);
}

// value with a comma between each group of three digits.
void Grouped(std::int64_t value, char (&out)[32]) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld",
                static_cast<long long>(value < 0 ? -value : value));
  const int length = static_cast<int>(std::strlen(digits));
  int at = 0;
  if (value < 0) out[at++] = '-';
  for (int i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) out[at++] = ',';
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
  if (std::memcmp(header, "BSP2", 4) == 0) return &BSP2_FORMAT;
  if (std::memcmp(header, "2PSB", 4) == 0) return &PSB2_FORMAT;
  if (std::memcmp(header, "IBSP", 4) == 0) {
    if (got < IBSP_PREFIX) return nullptr;
    const std::int64_t version = Int32At(header + VERSION_SIZE);
    if (version == 38) return &IBSP_38_FORMAT;
    if (version == 46) return &IBSP_46_FORMAT;
    return nullptr;
  }
  const std::int64_t version = Int32At(header);
  if (version == VERSION_29) return &VERSION_29_FORMAT;
  if (version == VERSION_30) return &VERSION_30_FORMAT;
  return nullptr;
}

}  // namespace

MapLoad JudgeMapHeader(const char* header, std::size_t got,
                       std::uint64_t present, MapVersions versions,
                       char (&why)[MAP_VERDICT_SIZE]) {
  why[0] = '\0';
  char a[32];
  char b[32];
  if (present == 0) {
    std::snprintf(why, sizeof why, "it is empty");
    return MapLoad::kFails;
  }
  const auto size = static_cast<std::int64_t>(
      present < INT64_MAX / 2 ? present : INT64_MAX / 2);
  if (got < VERSION_SIZE) {
    Grouped(size, a);
    std::snprintf(why, sizeof why, "cut short: it ends at byte %s", a);
    return MapLoad::kFails;
  }
  const Format* format = FormatOf(header, got);
  const bool other_game = format == &VERSION_30_FORMAT ||
                          format == &IBSP_38_FORMAT ||
                          format == &IBSP_46_FORMAT;
  if (format == nullptr) {
    if (IsText(header, got < 16 ? got : 16)) {
      std::snprintf(why, sizeof why, "it holds text, not a map");
    } else if (std::memcmp(header, "IBSP", 4) == 0) {
      std::snprintf(why, sizeof why, "IBSP version %lld: no map a server loads",
                    got < IBSP_PREFIX ? 0LL
                                      : static_cast<long long>(
                                            Int32At(header + VERSION_SIZE)));
    } else {
      std::snprintf(why, sizeof why, "version %lld: no map a server loads",
                    static_cast<long long>(Int32At(header)));
    }
    return MapLoad::kFails;
  }
  if (other_game && versions == MapVersions::kOwn) {
    std::snprintf(why, sizeof why, "%s: another game's map", format->name);
    return MapLoad::kFails;
  }
  const int header_size = format->prefix + format->lumps * LUMP_SIZE;
  if (static_cast<std::int64_t>(got) < header_size) {
    Grouped(header_size, a);
    Grouped(size, b);
    std::snprintf(why, sizeof why, "cut short: its header ends at byte %s of %s",
                  a, b);
    return MapLoad::kFails;
  }
  for (int lump = 0; lump < format->lumps; ++lump) {
    const char* at = header + format->prefix + lump * LUMP_SIZE;
    const std::int64_t offset = Int32At(at);
    const std::int64_t length = Int32At(at + 4);
    if (length < 0) {
      Grouped(length, a);
      std::snprintf(why, sizeof why, "lump %d has a negative length, %s", lump,
                    a);
      return MapLoad::kFails;
    }
    if (length == 0) continue;  // holds nothing, wherever it points
    if (offset < 0) {
      Grouped(offset, a);
      std::snprintf(why, sizeof why, "lump %d starts before the file, at %s",
                    lump, a);
      return MapLoad::kFails;
    }
    if (offset + length > size) {
      Grouped(offset + length, a);
      Grouped(size, b);
      std::snprintf(why, sizeof why, "cut short: lump %d ends at byte %s of %s",
                    lump, a, b);
      return MapLoad::kFails;
    }
    const int record = format->record[lump];
    if (record > 1 && length % record != 0) {
      Grouped(length, a);
      std::snprintf(why, sizeof why,
                    "lump %d holds %s bytes, no whole number of %d-byte "
                    "records",
                    lump, a, record);
      return MapLoad::kFails;
    }
  }
  if (other_game) {
    std::snprintf(why, sizeof why, "%s: not checked beyond its lumps",
                  format->name);
    return MapLoad::kLumpsOnly;
  }
  return MapLoad::kLoads;
}
