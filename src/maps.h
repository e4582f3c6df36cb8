#ifndef BPADMIN_MAPS_H_
#define BPADMIN_MAPS_H_

#include <cstdint>

/// Most game folders that one lookup takes.
inline constexpr int MAX_MAP_FOLDERS = 16;

/// Which archives of a folder a server reads: its numbered PACK archives
/// (pak0.pak, pak1.pak, ... up to the first number missing), or every
/// *.pak and *.pk3 besides.
enum class Archives : std::uint8_t { kNumbered, kAll };

/// What a lookup found of one slot's map.
enum class MapState : std::uint8_t { kNoName, kFound, kMissing };

/// Looks up the map of each slot of progs_image that holds a name, as a
/// server does, in count folders in turn: the file maps/NAME.bsp, then the
/// entry maps/NAME.bsp of the archives that archives counts. Prints a
/// "Note:" line on stderr for each archive it cannot read; false when one
/// of those counts, since a server refuses to start on it. Needs the map
/// list applied: every slot then ends in a NUL.
bool LookUpMaps(const char* const* folders, int count, Archives archives);

/// What LookUpMaps found of slot n's map.
MapState MapStateOf(int n);

/// What LookUpMaps says of slot n's map: where it was found first, or why
/// it was not; "-" for an empty name.
const char* MapColumn(int n);

#endif  // BPADMIN_MAPS_H_
