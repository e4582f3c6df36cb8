#ifndef BPADMIN_ARCHIVE_H_
#define BPADMIN_ARCHIVE_H_

#include <cstddef>
#include <cstdint>

#include "platform.h"

/// The two kinds of archive a game folder may hold.
enum class ArchiveKind : std::uint8_t { kPack, kZip };

/// Longest entry name that the readers hand on: 56 bytes of a zip's, and
/// 55 of a PACK's, whose 56 bytes of room hold the name and its NUL.
inline constexpr int MAX_ENTRY_NAME = 56;

// The readers below share one static window on the archive they read: they
// are not re-entrant. They read with positioned reads, moving no file
// position.

/// One entry of an archive's directory, as a reader hands it on.
struct ArchiveEntry {
  const char* name;      // not NUL-terminated
  int length;            // of name: 0 to MAX_ENTRY_NAME
  std::uint64_t offset;  // of its data in a PACK, of its own header in a zip
  std::uint64_t size;    // of its data as stored
  bool compressed;       // a zip entry not stored as it is
};

/// What a reader calls with each entry, and the context its caller gave.
using EntryVisitor = void (*)(const ArchiveEntry& entry, void* context);

/// What the 12-byte header of a PACK archive says of it.
enum class PackShape : std::uint8_t {
  kSound,
  kShort,       // shorter than its header
  kNotPack,     // not starting "PACK"
  kNegative,    // a negative directory offset or length
  kNoEntries,   // a directory shorter than one entry
  kRagged,      // a directory length that is no multiple of 64
  kPastEnd,     // a directory that runs past the end of the file
  kUnreadable,  // the header could not be read
};

/// A PACK archive's directory, as its header gives it.
struct PackHead {
  PackShape shape;
  std::uint64_t offset;   // of the directory
  std::uint64_t entries;  // whole 64-byte entries it claims
};

/// What a reader returns when reading a directory would take more than the
/// bytes left to it.
inline constexpr char OVER_BUDGET[] = "the check read no more archives";

/// Judges the PACK archive in file by its header alone, with one read.
PackHead ReadPackHead(const InputFile& file);

/// True when a PACK of shape still has a directory to read: a sound one, or
/// one whose directory is ragged or runs past the end of the file.
inline bool HasDirectory(PackShape shape) {
  return shape == PackShape::kSound || shape == PackShape::kRagged ||
         shape == PackShape::kPastEnd;
}

/// Visits each whole entry of head's directory that lies within the file
/// and whose name ends in a NUL, reading it in pieces, and sets nameless
/// when the name of any does not.
/// An entry's data is handed on as its entry says, even past the end of the
/// file. Takes the directory's bytes from budget; returns nullptr when it
/// read them all, else a reason (OVER_BUDGET, "it cannot be read").
const char* ReadPackEntries(const InputFile& file, const PackHead& head,
                            std::uint64_t& budget, EntryVisitor visit,
                            void* context, bool& nameless);

/// Reads the directory of the zip archive in file, found from its end in
/// the last 64 KiB, and visits each entry whose name fits MAX_ENTRY_NAME.
/// Bytes before the zip (a self-extracting stub) shift every offset, as
/// zip readers take them; a 16-bit entry count is taken modulo 65,536. An
/// entry's own header and data must lie before the directory. Takes the
/// directory's bytes from budget; returns nullptr when it read it all,
/// else a short reason (for "Note: cannot read ARCHIVE: REASON"), after
/// visiting some entries perhaps.
const char* ReadZipDirectory(const InputFile& file, std::uint64_t& budget,
                             EntryVisitor visit, void* context);

/// Reads the first bytes of an entry's data, at most size of them, into
/// buffer, with one read where a zip entry's own header is short: got says
/// how many were read, and present how many of its size lie in the file.
/// kind says which archive entry came from. Returns nullptr, or a reason.
const char* ReadEntryStart(const InputFile& file, const ArchiveEntry& entry,
                           ArchiveKind kind, char* buffer, std::size_t size,
                           std::size_t& got, std::uint64_t& present);

#endif  // BPADMIN_ARCHIVE_H_
