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
constexpr Field ENTRY_METHOD = {10, 2};
constexpr std::uint64_t STORED = 0;  // the method of data kept as it is
constexpr Field ENTRY_DATA_SIZE = {20, 4};
constexpr Field ENTRY_FULL_SIZE = {24, 4};
constexpr Field ENTRY_NAME_LENGTH = {28, 2};
constexpr Field ENTRY_EXTRA_LENGTH = {30, 2};
constexpr Field ENTRY_COMMENT_LENGTH = {32, 2};
constexpr Field ENTRY_LOCAL_OFFSET = {42, 4};
constexpr int LOCAL_HEADER_SIZE = 30;  // an entry's own header before its name
constexpr Field LOCAL_NAME_LENGTH = {26, 2};
constexpr Field LOCAL_EXTRA_LENGTH = {28, 2};
// Room for an entry's own name and extra fields within the read of its
// header, so that most entries' first bytes come in the same read.
constexpr int LOCAL_ROOM = 1024;

constexpr int EXTRA_HEADER_SIZE = 4;  // an extra field's id and length
constexpr Field EXTRA_ID = {0, 2};
constexpr Field EXTRA_LENGTH = {2, 2};
constexpr std::uint64_t ZIP64_EXTRA_ID = 1;
constexpr int ZIP64_VALUE_SIZE = 8;

// What a zip field holds when the ZIP64 records hold its value.
constexpr std::uint64_t IN_ZIP64 = 0xFFFFFFFF;
constexpr std::uint64_t COUNT_IN_ZIP64 = 0xFFFF;
constexpr std::uint64_t COUNT_MODULO = 0x10000;  // of a 16-bit entry count

// The end of a zip directory and the longest comment after it fit, so one
// read of the tail finds the end.
constexpr int PIECE_SIZE = END_SIZE + MAX_COMMENT;

constexpr char CANNOT_READ[] = "it cannot be read";
constexpr char NO_ZIP_END[] = "no zip directory's end in its last 64 KiB";
constexpr char ZIP_DAMAGED[] = "its zip directory is damaged";

// The only bytes of an archive held at any time: a window on it.
char piece[PIECE_SIZE];
const InputFile* archive;   // the file being read
std::uint64_t piece_start;  // offset of piece[0] in the archive
std::uint64_t piece_end;    // piece holds the bytes up to here

// Starts reading file, with an empty window.
void Open(const InputFile& file) {
  archive = &file;
  piece_start = piece_end = 0;
}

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
// nullptr when they cannot be read, or break those bounds.
const char* Fetch(Span bytes, std::uint64_t limit) {
  if (bytes.size > PIECE_SIZE || !Within(bytes, limit)) return nullptr;
  if (bytes.offset < piece_start || bytes.offset + bytes.size > piece_end) {
    const std::uint64_t end =
        limit - bytes.offset < PIECE_SIZE ? limit : bytes.offset + PIECE_SIZE;
    piece_start = piece_end = 0;  // a failed read leaves no window
    if (!ReadAt(*archive, bytes.offset, piece,
                static_cast<std::size_t>(end - bytes.offset))) {
      return nullptr;
    }
    piece_start = bytes.offset;
    piece_end = end;
  }
  return piece + (bytes.offset - piece_start);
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

// Takes into data where the directory entry at at, whose first 46 bytes
// are entry, has its own header, and its data's size; every offset it
// gives is shift bytes short of where it lies. nullptr, or a reason.
const char* EntryData(const char* entry, std::uint64_t at, Span directory,
                      std::uint64_t shift, Span& data) {
  data = {Get(entry, ENTRY_LOCAL_OFFSET), Get(entry, ENTRY_DATA_SIZE)};
  if (data.size == IN_ZIP64 || data.offset == IN_ZIP64) {
    const char* reason =
        ReadZip64Extra(entry, at, directory.offset + directory.size, data);
    if (reason != nullptr) return reason;
  }
  // The entry's own header, its name and its data lie before the directory.
  if (data.offset > directory.offset - shift ||
      !Within({data.offset + shift + LOCAL_HEADER_SIZE +
                   Get(entry, ENTRY_NAME_LENGTH),
               data.size},
              directory.offset)) {
    return "an entry's data runs into its zip directory";
  }
  data.offset += shift;
  return nullptr;
}

// Visits the entries of the zip directory, which claims count entries, or
// that many modulo 65,536 when wide is false. Every offset an entry gives
// is shift bytes short of where it lies.
const char* ReadZipEntries(Span directory, std::uint64_t count, bool wide,
                           std::uint64_t shift, EntryVisitor visit,
                           void* context) {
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
    const bool compressed = Get(entry, ENTRY_METHOD) != STORED;
    Span data = {};
    const char* reason = EntryData(entry, at, directory, shift, data);
    if (reason != nullptr) return reason;
    if (name_length <= MAX_ENTRY_NAME) {
      const char* name = Fetch({at + ZIP_ENTRY_SIZE, name_length}, end);
      if (name == nullptr) return CANNOT_READ;
      visit({name, static_cast<int>(name_length), data.offset, data.size,
             compressed},
            context);
    }
    at += entry_size;
  }
  return (wide ? seen : seen % COUNT_MODULO) == count ? nullptr : ZIP_DAMAGED;
}

// A zip entry's own header, and the room after it that one read takes.
using OwnHeader = char[LOCAL_HEADER_SIZE + LOCAL_ROOM];

// Reads the own header of the zip entry at start into head, with as much
// after it as head holds; moves start to the entry's data, and says in
// data_read where in head that data starts and how much of it was read.
// nullptr, or a reason.
const char* ReadOwnHeader(const InputFile& file, std::uint64_t& start,
                          OwnHeader& head, Span& data_read) {
  if (start > file.length) return "its entry lies past the end of the file";
  const std::uint64_t held =
      file.length - start < sizeof head ? file.length - start : sizeof head;
  if (held < LOCAL_HEADER_SIZE ||
      !ReadAt(file, start, head, static_cast<std::size_t>(held))) {
    return CANNOT_READ;
  }
  if (std::memcmp(head, "PK\3\4", 4) != 0) {
    return "its entry's own header is damaged";
  }
  const std::uint64_t skip = LOCAL_HEADER_SIZE + Get(head, LOCAL_NAME_LENGTH) +
                             Get(head, LOCAL_EXTRA_LENGTH);
  data_read = {skip, skip < held ? held - skip : 0};
  start += skip;
  return nullptr;
}

}  // namespace

PackHead ReadPackHead(const InputFile& file) {
  Open(file);
  PackHead head = {PackShape::kShort, 0, 0};
  if (file.length < PACK_HEADER_SIZE) return head;
  const char* header = Fetch({0, PACK_HEADER_SIZE}, PACK_HEADER_SIZE);
  if (header == nullptr) {
    head.shape = PackShape::kUnreadable;
    return head;
  }
  const Span directory = {Get(header, PACK_DIRECTORY_OFFSET),
                          Get(header, PACK_DIRECTORY_LENGTH)};
  head.offset = directory.offset;
  head.entries = directory.size / PACK_ENTRY_SIZE;
  head.shape = std::memcmp(header, "PACK", 4) != 0 ? PackShape::kNotPack
               : directory.offset > INT32_MAX || directory.size > INT32_MAX
                   ? PackShape::kNegative
               : head.entries == 0                     ? PackShape::kNoEntries
               : directory.size % PACK_ENTRY_SIZE != 0 ? PackShape::kRagged
               : !Within(directory, file.length)       ? PackShape::kPastEnd
                                                       : PackShape::kSound;
  return head;
}

const char* ReadPackEntries(const InputFile& file, const PackHead& head,
                            std::uint64_t& budget, EntryVisitor visit,
                            void* context, bool& nameless) {
  Open(file);
  nameless = false;
  // Whole entries only, and none past the end of the file.
  std::uint64_t entries = head.entries;
  if (head.offset > file.length) entries = 0;
  if (entries > (file.length - head.offset) / PACK_ENTRY_SIZE) {
    entries = (file.length - head.offset) / PACK_ENTRY_SIZE;
  }
  const std::uint64_t end = head.offset + entries * PACK_ENTRY_SIZE;
  if (end - head.offset > budget) return OVER_BUDGET;
  budget -= end - head.offset;
  for (std::uint64_t at = head.offset; at < end; at += PACK_ENTRY_SIZE) {
    const char* entry = Fetch({at, PACK_ENTRY_SIZE}, end);
    if (entry == nullptr) return CANNOT_READ;
    const void* nul = std::memchr(entry, '\0', MAX_ENTRY_NAME);
    if (nul == nullptr) {
      nameless = true;
      continue;
    }
    visit({entry, static_cast<int>(static_cast<const char*>(nul) - entry),
           Get(entry, PACK_DATA_OFFSET), Get(entry, PACK_DATA_LENGTH), false},
          context);
  }
  return nullptr;
}

const char* ReadZipDirectory(const InputFile& file, std::uint64_t& budget,
                             EntryVisitor visit, void* context) {
  Open(file);
  const std::uint64_t length = file.length;
  if (length == 0) return "it is empty";
  std::uint64_t end_at = 0;
  const char* reason = FindZipEnd(length, end_at);
  if (reason != nullptr) return reason;
  const char* end = Fetch({end_at, END_SIZE}, length);
  if (end == nullptr) return CANNOT_READ;
  std::uint64_t count = Get(end, END_COUNT);
  Span directory = {Get(end, END_DIRECTORY_OFFSET),
                    Get(end, END_DIRECTORY_SIZE)};
  std::uint64_t limit = end_at;  // the directory ends where its end starts
  bool wide = false;             // count holds every bit of the number
  if (count == COUNT_IN_ZIP64 || directory.size == IN_ZIP64 ||
      directory.offset == IN_ZIP64) {
    // Without a locator the fields mean what they say, as in a zip of
    // exactly 65,535 entries.
    const char* locator = nullptr;
    if (end_at >= LOCATOR_SIZE) {
      locator = Fetch({end_at - LOCATOR_SIZE, LOCATOR_SIZE}, end_at);
      if (locator == nullptr) return CANNOT_READ;
    }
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
      wide = true;
    }
  }
  // Where the directory really starts: bytes before the zip move it on.
  if (directory.size > limit || directory.offset > limit - directory.size) {
    return "its zip directory lies past the end of the file";
  }
  const std::uint64_t shift = limit - directory.size - directory.offset;
  directory.offset += shift;
  if (directory.size > budget) return OVER_BUDGET;
  budget -= directory.size;
  return ReadZipEntries(directory, count, wide, shift, visit, context);
}

const char* ReadEntryStart(const InputFile& file, const ArchiveEntry& entry,
                           ArchiveKind kind, char* buffer, std::size_t size,
                           std::size_t& got, std::uint64_t& present) {
  got = 0;
  present = 0;
  std::uint64_t start = entry.offset;
  OwnHeader head;
  Span data_read = {0, 0};  // of the data, in head: none for a PACK entry
  if (kind == ArchiveKind::kZip) {
    const char* reason = ReadOwnHeader(file, start, head, data_read);
    if (reason != nullptr) return reason;
  }
  if (start < file.length) {
    present =
        file.length - start < entry.size ? file.length - start : entry.size;
  }
  got = static_cast<std::size_t>(present < size ? present : size);
  if (got == 0) return nullptr;
  if (got <= data_read.size) {
    std::memcpy(buffer, head + data_read.offset, got);
  } else if (!ReadAt(file, start, buffer, got)) {
    got = 0;
    return CANNOT_READ;
  }
  return nullptr;
}
