#include "archive.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform.h"

namespace {

constexpr int PACK_HEADER_SIZE = 12;  // "PACK", the directory's offset, length
constexpr int PACK_ENTRY_SIZE = 64;   // the name's 56 bytes, offset, length
constexpr int END_SIZE = 22;          // a zip directory's end, less its comment
constexpr int MAX_COMMENT = 0xFFFF;   // a zip comment's length is 16 bits
constexpr int LOCATOR_SIZE = 20;      // the ZIP64 locator, right before the end
constexpr int ZIP64_END_SIZE = 56;    // the ZIP64 end, less its extensible data
constexpr int ZIP_ENTRY_SIZE = 46;    // a zip directory entry before its name
constexpr int LOCAL_HEADER_SIZE = 30;  // an entry's own header before its name
constexpr std::uint64_t IN_ZIP64 = 0xFFFFFFFF;  // the value is in ZIP64 fields
constexpr int ZIP64_EXTRA = 1;  // the id of an entry's ZIP64 extra field

// The end of a zip directory and the longest comment after it fit, so one
// read of the tail finds the end.
constexpr int PIECE_SIZE = END_SIZE + MAX_COMMENT;

constexpr char CANNOT_READ[] = "it cannot be read";
constexpr char NO_ZIP_END[] = "no zip directory's end in its last 64 KiB";
constexpr char ZIP_DAMAGED[] = "its zip directory is damaged";

// The only bytes of an archive held at any time: a window on it.
char piece[PIECE_SIZE];
std::FILE* archive;         // the stream that ReadArchiveDirectory reads
std::uint64_t piece_start;  // offset of piece[0] in the archive
std::uint64_t piece_end;    // piece holds the bytes up to here

// The little-endian number of size bytes at bytes.
std::uint64_t Number(const char* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8U | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

// True when size bytes at offset end at or before limit, without overflow.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  return offset <= limit && size <= limit - offset;
}

// The size bytes at offset, at most PIECE_SIZE, which end at or before
// limit: a new piece starts at offset, and stops at limit, unless the window
// holds them. nullptr when they cannot be read.
const char* Fetch(std::uint64_t offset, std::uint64_t size,
                  std::uint64_t limit) {
  if (offset < piece_start || offset + size > piece_end) {
    const std::uint64_t end =
        limit - offset < PIECE_SIZE ? limit : offset + PIECE_SIZE;
    piece_start = piece_end = 0;  // a failed read leaves no window
    if (!ReadAt(archive, static_cast<std::int64_t>(offset), piece,
                static_cast<std::size_t>(end - offset))) {
      return nullptr;
    }
    piece_start = offset;
    piece_end = end;
  }
  return piece + (offset - piece_start);
}

const char* ReadPack(std::uint64_t length,
                     void (*visit)(const char* name, int length)) {
  if (length < PACK_HEADER_SIZE) return "it is too short for a PACK archive";
  const char* header = Fetch(0, PACK_HEADER_SIZE, length);
  if (header == nullptr) return CANNOT_READ;
  if (std::memcmp(header, "PACK", 4) != 0) return "it is no PACK archive";
  const std::uint64_t offset = Number(header + 4, 4);
  const std::uint64_t size = Number(header + 8, 4);
  if (size % PACK_ENTRY_SIZE != 0) {
    return "its directory's length is no multiple of 64";
  }
  if (!Within(offset, size, length)) {
    return "its directory lies past the end of the file";
  }
  for (std::uint64_t at = offset; at < offset + size; at += PACK_ENTRY_SIZE) {
    const char* entry = Fetch(at, PACK_ENTRY_SIZE, offset + size);
    if (entry == nullptr) return CANNOT_READ;
    const void* nul = std::memchr(entry, '\0', MAX_ENTRY_NAME);
    if (nul == nullptr) return "an entry's name holds no NUL";
    if (!Within(Number(entry + MAX_ENTRY_NAME, 4),
                Number(entry + MAX_ENTRY_NAME + 4, 4), length)) {
      return "an entry's data lies past the end of the file";
    }
    visit(entry, static_cast<int>(static_cast<const char*>(nul) - entry));
  }
  return nullptr;
}

// True when bytes, with room bytes up to the end of the file, hold the end
// of a zip directory whose comment ends there or before.
bool IsZipEnd(const char* bytes, std::uint64_t room) {
  return std::memcmp(bytes, "PK\5\6", 4) == 0 &&
         END_SIZE + Number(bytes + END_SIZE - 2, 2) <= room;
}

// Finds where the end of the zip directory starts, in end_at. Returns
// nullptr, or a reason.
const char* FindZipEnd(std::uint64_t length, std::uint64_t& end_at) {
  if (length < END_SIZE) return NO_ZIP_END;
  // Most archives carry no comment: their last 22 bytes are the end.
  end_at = length - END_SIZE;
  const char* last = Fetch(end_at, END_SIZE, length);
  if (last == nullptr) return CANNOT_READ;
  if (IsZipEnd(last, END_SIZE)) return nullptr;
  const std::uint64_t tail = length < PIECE_SIZE ? length : PIECE_SIZE;
  const char* bytes = Fetch(length - tail, tail, length);
  if (bytes == nullptr) return CANNOT_READ;
  for (std::uint64_t at = tail - END_SIZE + 1; at-- > 0;) {
    end_at = length - tail + at;
    if (IsZipEnd(bytes + at, tail - at)) return nullptr;
  }
  return NO_ZIP_END;
}

// Reads the ZIP64 extra field of the entry at entry_at, whose 46 bytes are
// entry, for the data's size and the offset of the entry's own header.
// Returns nullptr, or a reason.
const char* ReadZip64Extra(const char* entry, std::uint64_t entry_at,
                           std::uint64_t directory_end, std::uint64_t& size,
                           std::uint64_t& local_at) {
  const bool wide[] = {Number(entry + 24, 4) == IN_ZIP64, size == IN_ZIP64,
                       local_at == IN_ZIP64};
  const std::uint64_t extra_length = Number(entry + 30, 2);
  const char* extra = Fetch(entry_at + ZIP_ENTRY_SIZE + Number(entry + 28, 2),
                            extra_length, directory_end);
  if (extra == nullptr) return CANNOT_READ;
  for (std::uint64_t at = 0; at + 4 <= extra_length;) {
    const std::uint64_t field_length = Number(extra + at + 2, 2);
    if (field_length > extra_length - at - 4) return ZIP_DAMAGED;
    if (Number(extra + at, 2) == ZIP64_EXTRA) {
      std::uint64_t values[3] = {0, size, local_at};
      std::uint64_t used = 0;
      for (int i = 0; i < 3; ++i) {
        if (!wide[i]) continue;
        if (used + 8 > field_length) return ZIP_DAMAGED;
        values[i] = Number(extra + at + 4 + used, 8);
        used += 8;
      }
      size = values[1];
      local_at = values[2];
      return nullptr;
    }
    at += 4 + field_length;
  }
  return ZIP_DAMAGED;  // a field says 0xFFFFFFFF with no ZIP64 value for it
}

// Visits the entries of the zip directory of size bytes at offset, which
// claims count entries.
const char* ReadZipEntries(std::uint64_t offset, std::uint64_t size,
                           std::uint64_t count,
                           void (*visit)(const char* name, int length)) {
  const std::uint64_t directory_end = offset + size;
  std::uint64_t seen = 0;
  for (std::uint64_t at = offset; at < directory_end; ++seen) {
    if (directory_end - at < ZIP_ENTRY_SIZE) return ZIP_DAMAGED;
    const char* entry = Fetch(at, ZIP_ENTRY_SIZE, directory_end);
    if (entry == nullptr) return CANNOT_READ;
    if (std::memcmp(entry, "PK\1\2", 4) != 0) return ZIP_DAMAGED;
    const std::uint64_t name_length = Number(entry + 28, 2);
    const std::uint64_t entry_size = ZIP_ENTRY_SIZE + name_length +
                                     Number(entry + 30, 2) +
                                     Number(entry + 32, 2);
    if (entry_size > directory_end - at) return ZIP_DAMAGED;
    std::uint64_t data_size = Number(entry + 20, 4);
    std::uint64_t local_at = Number(entry + 42, 4);
    if (data_size == IN_ZIP64 || local_at == IN_ZIP64) {
      const char* reason =
          ReadZip64Extra(entry, at, directory_end, data_size, local_at);
      if (reason != nullptr) return reason;
    }
    // The entry's own header, its name and its data lie before the directory.
    if (local_at > offset || !Within(local_at + LOCAL_HEADER_SIZE + name_length,
                                     data_size, offset)) {
      return "an entry's data runs into its zip directory";
    }
    if (name_length <= MAX_ENTRY_NAME) {
      const char* name = Fetch(at + ZIP_ENTRY_SIZE, name_length, directory_end);
      if (name == nullptr) return CANNOT_READ;
      visit(name, static_cast<int>(name_length));
    }
    at += entry_size;
  }
  return seen == count ? nullptr : ZIP_DAMAGED;
}

const char* ReadZip(std::uint64_t length,
                    void (*visit)(const char* name, int length)) {
  std::uint64_t end_at = 0;
  const char* reason = FindZipEnd(length, end_at);
  if (reason != nullptr) return reason;
  const char* end = Fetch(end_at, END_SIZE, length);
  if (end == nullptr) return CANNOT_READ;
  std::uint64_t count = Number(end + 10, 2);
  std::uint64_t size = Number(end + 12, 4);
  std::uint64_t offset = Number(end + 16, 4);
  std::uint64_t limit = end_at;  // the directory lies before its end
  if (count == 0xFFFF || size == IN_ZIP64 || offset == IN_ZIP64) {
    // Without a locator the fields mean what they say, as in a zip of
    // exactly 65,535 entries.
    const char* locator = end_at < LOCATOR_SIZE ? nullptr
                                                : Fetch(end_at - LOCATOR_SIZE,
                                                        LOCATOR_SIZE, end_at);
    if (end_at >= LOCATOR_SIZE && locator == nullptr) return CANNOT_READ;
    if (locator != nullptr && std::memcmp(locator, "PK\6\7", 4) == 0) {
      const std::uint64_t record_at = Number(locator + 8, 8);
      if (!Within(record_at, ZIP64_END_SIZE, end_at - LOCATOR_SIZE)) {
        return "its zip64 directory's end lies past the end of the file";
      }
      const char* record = Fetch(record_at, ZIP64_END_SIZE, end_at);
      if (record == nullptr) return CANNOT_READ;
      if (std::memcmp(record, "PK\6\6", 4) != 0) {
        return "its zip64 directory's end is damaged";
      }
      count = Number(record + 32, 8);
      size = Number(record + 40, 8);
      offset = Number(record + 48, 8);
      limit = record_at;
    }
  }
  if (!Within(offset, size, limit)) {
    return "its zip directory lies past the end of the file";
  }
  return ReadZipEntries(offset, size, count, visit);
}

}  // namespace

const char* ReadArchiveDirectory(std::FILE* stream, ArchiveKind kind,
                                 void (*visit)(const char* name, int length)) {
  archive = stream;
  piece_start = piece_end = 0;
  const std::int64_t length = FileLength(stream);
  if (length < 0) return CANNOT_READ;
  if (length == 0) return "it is empty";
  const auto bytes = static_cast<std::uint64_t>(length);
  return kind == ArchiveKind::kPack ? ReadPack(bytes, visit)
                                    : ReadZip(bytes, visit);
}
