#ifndef BPADMIN_ARCHIVE_H_
#define BPADMIN_ARCHIVE_H_

#include <cstdint>
#include <cstdio>

/// The two kinds of archive a game folder may hold.
enum class ArchiveKind : std::uint8_t { kPack, kZip };

/// Longest entry name that ReadArchiveDirectory hands on (a zip's); a PACK
/// name's room is as long but holds a NUL after the name, so 55 at most.
inline constexpr int MAX_ENTRY_NAME = 56;

/// Reads the directory of the archive that stream reads, and calls visit
/// with each entry's name (not NUL-terminated) and its length, for names of
/// at most MAX_ENTRY_NAME bytes, once each entry's data is found to lie
/// within the file (a zip's before its directory). Returns nullptr when the
/// whole directory was read, else a short reason why not (for "Note: cannot
/// read ARCHIVE: REASON"), after visiting some entries perhaps. Moves the
/// stream's position. Not re-entrant: all calls share one window of bytes.
const char* ReadArchiveDirectory(std::FILE* stream, ArchiveKind kind,
                                 void (*visit)(const char* name, int length));

#endif  // BPADMIN_ARCHIVE_H_
