#ifndef BPADMIN_MAPS_H_
#define BPADMIN_MAPS_H_

#include <cstdint>

#include "common.h"

/// Most game folders that one lookup takes.
inline constexpr int MAX_MAP_FOLDERS = 16;

/// The kind of server a lookup follows: one that reads its numbered PACK
/// archives (pak0.pak, pak1.pak, ... up to the first that does not open,
/// or one without entries), or one that reads every *.pak and *.pk3 of a
/// folder.
enum class Archives : std::uint8_t { kNumbered, kAll };

/// What a lookup found of one slot's map.
enum class MapState : std::uint8_t {
  kNoName,
  kPlays,       // the copy the server loads is there, and loads
  kMissing,     // the server finds no copy
  kCannotLoad,  // the copy the server loads stops it
  kSplit,       // the server's console never passes the name whole
};

/// What the archives a server reads do to its start, as far as a lookup
/// could read them.
enum class ServerStart : std::uint8_t {
  kStarts,
  kStops,     // an archive stops the server before it plays any map
  kUnlisted,  // a folder whose archives all count could not be listed
};

/// Most bytes of what ConsoleFault says, with its NUL.
inline constexpr int CONSOLE_FAULT_SIZE = 200;

/// True when the console of a server of either kind splits or cuts name on
/// its way to the map switch; why then says which byte, and what follows.
bool ConsoleFault(const char* name, char (&why)[CONSOLE_FAULT_SIZE]);

/// Looks up the map of each slot of progs_image that holds a name as the
/// kind of server that archives names does, in count folders in turn: the
/// copy it loads, and whether that copy loads. Prints a "Note:" line on
/// stderr for each archive that is not read whole, at most ten of those
/// and then their count; returns what they do to the server's start. Needs
/// the map list applied: every slot ends in a NUL.
ServerStart LookUpMaps(const char* const* folders, int count,
                       Archives archives);

/// What LookUpMaps found of slot n's map.
MapState MapStateOf(int n);

/// What LookUpMaps says of slot n's map: the copy the server loads, or why
/// it plays none; "-" for an empty name.
const char* MapColumn(int n);

#endif  // BPADMIN_MAPS_H_
