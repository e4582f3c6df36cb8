#ifndef BPADMIN_MAPLIST_H_
#define BPADMIN_MAPLIST_H_

#include <cstddef>
#include <cstdint>

#include "common.h"

/// Empties the ten slots, then stores each name in its slot that config_text
/// gives, of which text_size bytes (at most IMAGE_SIZE) were read; ends the
/// run at the list's first error. Needs AllSlotsFound().
void ParseMapConfig(std::size_t text_size);

/// True when config_text starts with a byte order mark, or its first three
/// bytes look like UTF-16: a NUL beside an ASCII character.
bool MapListIsUtf16OrMarked();

/// How a map name's bytes are written: each as it is, or, for a person to
/// read, control bytes and bytes from 0x7F on as \xHH.
enum class Quoting : std::uint8_t { kExact, kVisible };

/// Room for any string QuoteMapName writes: each byte of a slot as \xHH.
inline constexpr int QUOTED_NAME_SIZE = 2 + (4 * (MAX_MAP_NAME + 1)) + 1;

/// Quotes the name in the 16 bytes of a slot into out; true when
/// Quoting::kVisible showed a byte as \xHH.
bool QuoteMapName(const char* slot, Quoting quoting,
                  char (&out)[QUOTED_NAME_SIZE]);

/// Why a map list cannot store exactly what slot n holds, or nullptr.
const char* MapNameFault(int n);

/// Room for what WriteMapList writes: ten lines and the closing comment.
inline constexpr int MAP_LIST_SIZE = 1024;

/// Writes the ten slots as a map list, a comment for each slot it cannot
/// store; returns the first of those, or NO_SLOT. Written with
/// Quoting::kExact, the list reads back into the same bytes of every slot
/// that it gives an entry.
int WriteMapList(char (&out)[MAP_LIST_SIZE], Quoting quoting);

#endif  // BPADMIN_MAPLIST_H_
