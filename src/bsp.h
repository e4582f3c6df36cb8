#ifndef BPADMIN_BSP_H_
#define BPADMIN_BSP_H_

#include <cstddef>
#include <cstdint>

/// Most bytes of a map file's start that JudgeMapHeader needs: the longest
/// header a server of either kind reads, 8 bytes and 19 lumps.
inline constexpr int MAP_HEADER_READ = 160;

/// Room for what JudgeMapHeader says of a map.
inline constexpr int MAP_VERDICT_SIZE = 160;

/// Which map versions a server loads: its game's own (29, "BSP2" and
/// "2PSB"), or those of two other games besides (30, and "IBSP" 38 and 46).
enum class MapVersions : std::uint8_t { kOwn, kOthersToo };

/// What a server does with a map file, as its header tells.
enum class MapLoad : std::uint8_t {
  kLoads,      // every lump lies in the file and holds whole records
  kLumpsOnly,  // another game's map, whose lumps lie in the file
  kFails,      // the server stops, or crashes, on it
};

/// The start of a map file as read: its first got bytes, of the present
/// bytes that lie in the file (got is present, or MAP_HEADER_READ when
/// present is more).
struct MapStart {
  const char* bytes;
  std::size_t got;
  std::uint64_t present;
};

/// Judges a map file by its start; writes into why what failed, or what
/// was not checked.
MapLoad JudgeMapHeader(const MapStart& map, MapVersions versions,
                       char (&why)[MAP_VERDICT_SIZE]);

#endif  // BPADMIN_BSP_H_
