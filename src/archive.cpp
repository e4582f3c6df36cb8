#include "archive.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform.h"

namespace {

// A little-endian number in a record: where it starts, and its bytes.
struct Field {
  int at;
  int size;
};

// Bytes of the archive: where they start, and how many.
struct Span {
  std::uint64_t offset;
  std::uint64_t size;
};

constexpr int PACK_HEADER_SIZE = 12;
constexpr Field PACK_DIRECTORY_OFFSET = {4, 4};
constexpr Field PACK_DIRECTORY_LENGTH = {8, 4};
constexpr int PACK_ENTRY_SIZE = 64;  // the name's 56 bytes, offset, length
constexpr Field PACK_DATA_OFFSET = {MAX_ENTRY_NAME, 4};
constexpr Field PACK_DATA_LENGTH = {MAX_ENTRY_NAME + 4, 4};

constexpr int END_SIZE = 22;  // the end of a zip directory, less its comment
constexpr Field END_COUNT = {10, 2};
constexpr Field END_DIRECTORY_SIZE = {12, 4};
constexpr Field END_DIRECTORY_OFFSET = {16, 4};
constexpr Field END_COMMENT_LENGTH = {20, 2};
constexpr int MAX_COMMENT = 0xFFFF;

constexpr int LOCATOR_SIZE = 20;  // the ZIP64 locator, right before the end
constexpr Field LOCATOR_RECORD_OFFSET = {8, 8};
constexpr int ZIP64_END_SIZE = 56;  // the ZIP64 end, less its extensible data
constexpr Field ZIP64_END_COUNT = {32, 8};
constexpr Field ZIP64_END_DIRECTORY_SIZE = {40, 8};
constexpr Field ZIP64_END_DIRECTORY_OFFSET = {48, 8};

constexpr int ZIP_ENTRY_SIZE = 46;  // a zip directory entry before its name
constexpr Field ENTRY_DATA_SIZE = {20, 4};
constexpr Field ENTRY_FULL_SIZE = {24, 4};
constexpr Field ENTRY_NAME_LENGTH = {28, 2};
constexpr Field ENTRY_EXTRA_LENGTH = {30, 2};
constexpr Field ENTRY_COMMENT_LENGTH = {32, 2};
constexpr Field ENTRY_LOCAL_OFFSET = {42, 4};
constexpr int LOCAL_HEADER_SIZE = 30;  // an entry's own header before its name

constexpr int EXTRA_HEADER_SIZE = 4;  // an extra field's id and length
constexpr Field EXTRA_ID = {0, 2};
constexpr Field EXTRA_LENGTH = {2, 2};
constexpr std::uint64_t ZIP64_EXTRA_ID = 1;
constexpr int ZIP64_VALUE_SIZE = 8;

// What a zip field holds when the ZIP64 records hold its value.
constexpr std::uint64_t IN_ZIP64 = 0xFFFFFFFF;
constexpr std::uint64_t COUNT_IN_ZIP64 = 0xFFFF;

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

std::uint64_t Get(const char* record, Field field) {
  std::uint64_t value = 0;
  for (int i = field.size - 1; i >= 0; --i) {
    value =
        value << CHAR_BIT | static_cast<unsigned char>(record[field.at + i]);
  }
  return value;
}

// True when bytes end at or before limit, without overflow.
bool Within(Span bytes, std::uint64_t limit) {
  return bytes.offset <= limit && bytes.size <= limit - bytes.offset;
}

// The bytes, at most PIECE_SIZE, which end at or before limit: a new piece
// starts at them and stops at limit, unless the window holds them already.
// nullptr when they cannot be read, are more than PIECE_SIZE or end past
// limit.
const char* Fetch(Span bytes, std::uint64_t limit) {
  // checked, so no caller's Get reads past the bytes the window holds
  if (bytes.size > PIECE_SIZE || !Within(bytes, limit)) return nullptr;
  if (bytes.offset < piece_start || bytes.offset + bytes.size > piece_end) {
    const std::uint64_t end =
        limit - bytes.offset < PIECE_SIZE ? limit : bytes.offset + PIECE_SIZE;
    piece_start = piece_end = 0;  // a failed read leaves no window
    if (!ReadAt(archive, static_cast<std::int64_t>(bytes.offset), piece,
                static_cast<std::size_t>(end - bytes.offset))) {
      return nullptr;
    }
    piece_start = bytes.offset;
    piece_end = end;
  }
  return piece + (bytes.offset - piece_start);
}

const char* ReadPack(std::uint64_t length,
                     void (*visit)(const char* name, int length)) {
  if (length < PACK_HEADER_SIZE) return "it is too short for a PACK archive";
  const char* header = Fetch({0, PACK_HEADER_SIZE}, length);
  if (header == nullptr) return CANNOT_READ;
  if (std::memcmp(header, "PACK", 4) != 0) return "it is no PACK archive";
  const Span directory = {Get(header, PACK_DIRECTORY_OFFSET),
                          Get(header, PACK_DIRECTORY_LENGTH)};
  if (directory.size % PACK_ENTRY_SIZE != 0) {
    return "its directory's length is no multiple of 64";
  }
  if (!Within(directory, length)) {
    return "its directory lies past the end of the file";
  }
  const std::uint64_t end = directory.offset + directory.size;
  for (std::uint64_t at = directory.offset; at < end; at += PACK_ENTRY_SIZE) {
    const char* entry = Fetch({at, PACK_ENTRY_SIZE}, end);
    if (entry == nullptr) return CANNOT_READ;
    const void* nul = std::memchr(entry, '\0', MAX_ENTRY_NAME);
    if (nul == nullptr) return "an entry's name holds no NUL";
    if (!Within({Get(entry, PACK_DATA_OFFSET), Get(entry, PACK_DATA_LENGTH)},
                length)) {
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
         END_SIZE + Get(bytes, END_COMMENT_LENGTH) <= room;
}

// Finds where the end of the zip directory starts, in end_at. Returns
// nullptr, or a reason.
const char* FindZipEnd(std::uint64_t length, std::uint64_t& end_at) {
  if (length < END_SIZE) return NO_ZIP_END;
  // Most archives carry no comment: their last 22 bytes are the end.
  end_at = length - END_SIZE;
  const char* last = Fetch({end_at, END_SIZE}, length);
  if (last == nullptr) return CANNOT_READ;
  if (IsZipEnd(last, END_SIZE)) return nullptr;
  const std::uint64_t tail = length < PIECE_SIZE ? length : PIECE_SIZE;
  const char* bytes = Fetch({length - tail, tail}, length);
  if (bytes == nullptr) return CANNOT_READ;
  for (std::uint64_t at = tail - END_SIZE + 1; at-- > 0;) {
    end_at = length - tail + at;
    if (IsZipEnd(bytes + at, tail - at)) return nullptr;
  }
  return NO_ZIP_END;
}

// Reads the ZIP64 extra field of the directory entry at entry_at, whose 46
// bytes are entry, for the data's size and the offset of the entry's own
// header. Returns nullptr, or a reason.
const char* ReadZip64Extra(const char* entry, std::uint64_t entry_at,
                           std::uint64_t directory_end, Span& data) {
  // The values that stand in the field, in this order, and only these.
  const bool in_field[] = {Get(entry, ENTRY_FULL_SIZE) == IN_ZIP64,
                           data.size == IN_ZIP64, data.offset == IN_ZIP64};
  std::uint64_t values[] = {0, data.size, data.offset};
  const std::uint64_t length = Get(entry, ENTRY_EXTRA_LENGTH);
  const char* extra =
      Fetch({entry_at + ZIP_ENTRY_SIZE + Get(entry, ENTRY_NAME_LENGTH), length},
            directory_end);
  if (extra == nullptr) return CANNOT_READ;
  for (std::uint64_t at = 0; at + EXTRA_HEADER_SIZE <= length;) {
    const char* field = extra + at;
    const std::uint64_t field_length = Get(field, EXTRA_LENGTH);
    if (field_length > length - at - EXTRA_HEADER_SIZE) return ZIP_DAMAGED;
    if (Get(field, EXTRA_ID) == ZIP64_EXTRA_ID) {
      int used = EXTRA_HEADER_SIZE;
      for (int i = 0; i < 3; ++i) {
        if (!in_field[i]) continue;
        if (static_cast<std::uint64_t>(used) + ZIP64_VALUE_SIZE >
            EXTRA_HEADER_SIZE + field_length) {
          return ZIP_DAMAGED;
        }
        values[i] = Get(field, {used, ZIP64_VALUE_SIZE});
        used += ZIP64_VALUE_SIZE;
      }
      data = {values[2], values[1]};
      return nullptr;
    }
    at += EXTRA_HEADER_SIZE + field_length;
  }
  return ZIP_DAMAGED;  // a field says 0xFFFFFFFF with no ZIP64 value for it
}

// Visits the entries of the zip directory, which claims count entries.
const char* ReadZipEntries(Span directory, std::uint64_t count,
                           void (*visit)(const char* name, int length)) {
  const std::uint64_t end = directory.offset + directory.size;
  std::uint64_t seen = 0;  // bounded by the bytes, never by count
  for (std::uint64_t at = directory.offset; at < end; ++seen) {
    if (end - at < ZIP_ENTRY_SIZE) return ZIP_DAMAGED;
    const char* entry = Fetch({at, ZIP_ENTRY_SIZE}, end);
    if (entry == nullptr) return CANNOT_READ;
    if (std::memcmp(entry, "PK\1\2", 4) != 0) return ZIP_DAMAGED;
    const std::uint64_t name_length = Get(entry, ENTRY_NAME_LENGTH);
    const std::uint64_t entry_size = ZIP_ENTRY_SIZE + name_length +
                                     Get(entry, ENTRY_EXTRA_LENGTH) +
                                     Get(entry, ENTRY_COMMENT_LENGTH);
    if (entry_size > end - at) return ZIP_DAMAGED;
    Span data = {Get(entry, ENTRY_LOCAL_OFFSET), Get(entry, ENTRY_DATA_SIZE)};
    if (data.size == IN_ZIP64 || data.offset == IN_ZIP64) {
      const char* reason = ReadZip64Extra(entry, at, end, data);
      if (reason != nullptr) return reason;
    }
    // The entry's own header, its name and its data lie before the directory.
    if (data.offset > directory.offset ||
        !Within({data.offset + LOCAL_HEADER_SIZE + name_length, data.size},
                directory.offset)) {
      return "an entry's data runs into its zip directory";
    }
    if (name_length <= MAX_ENTRY_NAME) {
      const char* name = Fetch({at + ZIP_ENTRY_SIZE, name_length}, end);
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
  const char* end = Fetch({end_at, END_SIZE}, length);
  if (end == nullptr) return CANNOT_READ;
  std::uint64_t count = Get(end, END_COUNT);
  Span directory = {Get(end, END_DIRECTORY_OFFSET),
                    Get(end, END_DIRECTORY_SIZE)};
  std::uint64_t limit = end_at;  // the directory lies before its end
  if (count == COUNT_IN_ZIP64 || directory.size == IN_ZIP64 ||
      directory.offset == IN_ZIP64) {
    // Without a locator the fields mean what they say, as in a zip of
    // exactly 65,535 entries.
    const char* locator =
        end_at < LOCATOR_SIZE
            ? nullptr
            : Fetch({end_at - LOCATOR_SIZE, LOCATOR_SIZE}, end_at);
    if (end_at >= LOCATOR_SIZE && locator == nullptr) return CANNOT_READ;
    if (locator != nullptr && std::memcmp(locator, "PK\6\7", 4) == 0) {
      const Span record = {Get(locator, LOCATOR_RECORD_OFFSET), ZIP64_END_SIZE};
      if (!Within(record, end_at - LOCATOR_SIZE)) {
        return "its zip64 directory's end lies past the end of the file";
      }
      const char* bytes = Fetch(record, end_at);
      if (bytes == nullptr) return CANNOT_READ;
      if (std::memcmp(bytes, "PK\6\6", 4) != 0) {
        return "its zip64 directory's end is damaged";
      }
      count = Get(bytes, ZIP64_END_COUNT);
      directory = {Get(bytes, ZIP64_END_DIRECTORY_OFFSET),
                   Get(bytes, ZIP64_END_DIRECTORY_SIZE)};
      limit = record.offset;
    }
  }
  if (!Within(directory, limit)) {
    return "its zip directory lies past the end of the file";
  }
  return ReadZipEntries(directory, count, visit);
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
