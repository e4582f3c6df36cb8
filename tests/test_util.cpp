/*
 * Builds test inputs for the tool's code (progs images with map-slot placeholders, config text,
 * PACK and zip archives, map files) and loads them into the shared buffers progs_image and
 * config_text. It also stands in for pread64, so a test can count positioned reads and make a
 * chosen one fail. SlotStart and TenSlots place the placeholders, and PutPlaceholder writes them
 * over the filler from MakeProgs. The archives and maps are assembled from little-endian fields
 * that Number makes through PutNumber.
 */
#include "test_util.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common.h"

int reads_counted = 0;
int fail_read = 0;

// Every positioned read the tools' code makes comes here, in place of the C
// library's own.
extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  // The count rises before the compare, so fail_read of 1 fails the first read after a reset; 0
  // never matches because the first read already brings the count to 1.
  if (++reads_counted == fail_read) {
    errno = EIO;
    return -1;
  }
  // Goes to the kernel through syscall, since calling pread64 here would come back to this
  // function.
  return syscall(SYS_pread64, fd, buffer, size, offset);
}

namespace {

std::size_t Load(char* buffer, const std::string& bytes) {
  // At most IMAGE_SIZE - 1 bytes are kept, so the last byte of the buffer is always NUL; longer
  // input is cut.
  const std::size_t kept =
      bytes.size() < IMAGE_SIZE - 1 ? bytes.size() : IMAGE_SIZE - 1;
  // Zeroing the whole buffer first leaves no bytes of an earlier image past the end of a shorter
  // one.
  std::memset(buffer, 0, IMAGE_SIZE);
  std::memcpy(buffer, bytes.data(), kept);
  return kept;
}

// size little-endian bytes of value.
std::string Number(std::uint64_t value, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  PutNumber(bytes, 0, value, size);
  return bytes;
}

const std::string ENTRY_DATA = "data";  // what every made entry holds
constexpr std::uint64_t IN_ZIP64 = 0xFFFFFFFF;

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      // Reflected CRC-32 with polynomial 0xEDB88320, as zip uses: it starts from all ones and is
      // inverted at the end.
      crc = crc >> 1 ^ ((crc & 1) != 0 ? 0xEDB88320 : 0);
    }
  }
  return ~crc;
}

}  // namespace

// Slot 9's placeholder touches slot 8's, so that every test that names slot
// 9 also stores a name right after a touching placeholder.
std::size_t SlotStart(int n) {
  // Slots 0 to 8 start 40 bytes apart (100, 140, ..., 420). Slot 9 starts at 441, and a
  // placeholder is 16 + 4 + 1 = 21 bytes, so slot 8 ends exactly where 9 begins.
  return n < 9 ? 100 + 40 * static_cast<std::size_t>(n) : SlotStart(8) + 21;
}

std::vector<Placeholder> TenSlots() {
  std::vector<Placeholder> slots;
  for (int n = 0; n < 10; ++n) {
    slots.push_back(
        {SlotStart(n), static_cast<char>('0' + n), "map" + std::to_string(n)});
  }
  return slots;
}

void PutPlaceholder(std::string& bytes, std::size_t pos, char digit,
                    const std::string& name) {
  std::string placeholder(16, '\0');
  placeholder.replace(0, name.size(), name);
  placeholder += "lt!g";
  placeholder += digit;
  // Near the end of bytes, replace clips the count to what remains, so the string grows instead of
  // being cut.
  bytes.replace(pos, placeholder.size(), placeholder);
}

std::string MakeProgs(std::size_t size, const std::vector<Placeholder>& slots) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // Values 0 to 250 cycle; a 't' becomes 'u', so the filler holds no "t!g" that could be taken
    // for a marker.
    const char c = static_cast<char>(i * 7 % 251);
    bytes[i] = c == 't' ? 'u' : c;
  }
  for (const Placeholder& p : slots)
    PutPlaceholder(bytes, p.pos, p.digit, p.name);
  return bytes;
}

std::string WithNames(std::string progs,
                      const std::vector<std::pair<int, std::string>>& names) {
  // Each name is emptied by its first byte. A name written later for the same slot overwrites the
  // earlier one only as far as its own length plus NUL.
  for (int n = 0; n < 10; ++n) progs[SlotStart(n)] = '\0';
  for (const auto& [slot, name] : names)
    progs.replace(SlotStart(slot), name.size() + 1, name + '\0');
  return progs;
}

void SetImage(const std::string& bytes) { Load(progs_image, bytes); }

std::size_t SetConfig(const std::string& text) {
  return Load(config_text, text);
}

std::string SlotBytes(int n) {
  return std::string(progs_image + SlotStart(n), 16);
}

std::string SlotText(int n) { return std::string(progs_image + SlotStart(n)); }

std::string MakePack(const std::vector<std::string>& names) {
  return MakePack(names, ENTRY_DATA);
}

std::string MakePack(const std::vector<std::string>& names,
                     const std::string& entry_data) {
  std::string data;
  std::string directory;
  for (const std::string& name : names) {
    std::string field = name.substr(0, 56);
    field.resize(56, '\0');
    // Each directory entry is 64 bytes: a 56-byte name, then the data offset and size. Offsets
    // start at 12, past the "PACK" magic and the two 4-byte header fields.
    directory +=
        field + Number(12 + data.size(), 4) + Number(entry_data.size(), 4);
    data += entry_data;
  }
  // The directory offset 12 + data size puts the directory right after the last entry's data.
  return "PACK" + Number(12 + data.size(), 4) + Number(directory.size(), 4) +
         data + directory;
}

std::string MakeZip(const std::vector<std::string>& names) {
  return MakeZip(names, {});
}

std::string MakeZip(const std::vector<std::string>& names,
                    const ZipLayout& layout) {
  // Version needed, flags, method 0 (stored), the time and date fields and the CRC, shared by the
  // local header and the directory entry.
  const std::string common = Number(20, 2) + Number(0, 2) + Number(0, 2) +
                             Number(0x5A1D, 2) + Number(0x5921, 2) +
                             Number(Crc32(layout.data), 4);
  // Without zip64, no value goes to an extra field, whatever the in_zip64 bits say.
  const int in_zip64 = layout.zip64 ? layout.in_zip64 : 0;
  std::string bytes;
  std::string directory;
  for (const std::string& name : names) {
    const std::size_t local_at = bytes.size();
    bytes += "PK\3\4" + common + Number(layout.data.size(), 4) +
             Number(layout.data.size(), 4) + Number(name.size(), 2) +
             Number(layout.local_extra.size(), 2) + name + layout.local_extra +
             layout.data;
    // Each value: in its own field, or 0xFFFFFFFF there and its 8 bytes in
    // the ZIP64 extra field, in the order full size, data size, offset.
    const std::uint64_t values[] = {(1ULL << 32) + layout.data.size(),
                                    layout.data.size(), local_at};
    std::string fields[3];
    std::string zip64;
    for (int i = 0; i < 3; ++i) {
      const bool in_extra = (in_zip64 & 1 << i) != 0;
      fields[i] = Number(in_extra ? IN_ZIP64 : values[i] % (1ULL << 32), 4);
      if (in_extra) zip64 += Number(values[i], 8);
    }
    // Header ID 1, then the length; with all three bits set, 24 bytes of values follow.
    if (!zip64.empty()) zip64 = Number(1, 2) + Number(zip64.size(), 2) + zip64;
    const std::string extra = layout.extra_before + zip64 + layout.extra_after;
    // Made by version 3.0 on Unix, as most zips of a server's files are.
    directory += "PK\1\2" + Number(0x031E, 2) + common + fields[1] + fields[0] +
                 Number(name.size(), 2) + Number(extra.size(), 2) +
                 Number(layout.entry_comment.size(), 2) + Number(0, 2) +
                 Number(0, 2) + Number(0, 4) + fields[2] + name + extra +
                 layout.entry_comment;
  }
  const std::size_t directory_at = bytes.size();
  bytes += directory;
  if (layout.zip64) {
    const std::size_t record_at = bytes.size();
    // The record's size 44 counts the bytes after its size field. The locator that follows points
    // at record_at on one disk.
    bytes += "PK\6\6" + Number(44, 8) + Number(45, 2) + Number(45, 2) +
             Number(0, 4) + Number(0, 4) + Number(names.size(), 8) +
             Number(names.size(), 8) + Number(directory.size(), 8) +
             Number(directory_at, 8);
    bytes += "PK\6\7" + Number(0, 4) + Number(record_at, 8) + Number(1, 4);
  }
  // A zip64 end puts 0xFFFF and 0xFFFFFFFF in its fields, so the counts, size and offset must be
  // read from the ZIP64 record.
  const std::uint64_t count = layout.zip64 ? 0xFFFF : names.size();
  return bytes + "PK\5\6" + Number(0, 2) + Number(0, 2) + Number(count, 2) +
         Number(count, 2) +
         Number(layout.zip64 ? IN_ZIP64 : directory.size(), 4) +
         Number(layout.zip64 ? IN_ZIP64 : directory_at, 4) +
         Number(layout.comment.size(), 2) + layout.comment;
}

void PutNumber(std::string& bytes, std::size_t pos, std::uint64_t value,
               int size) {
  for (int i = 0; i < size; ++i) {
    bytes[pos + static_cast<std::size_t>(i)] =
        static_cast<char>(value >> 8 * i);
  }
}

std::uint64_t GetNumber(const std::string& bytes, std::size_t pos, int size) {
  std::uint64_t value = 0;
  // The bytes are read from the most significant down: 0x34 0x12 gives 0x1234.
  for (int i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(
                             bytes[pos + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::string MakeMap(const std::string& version,
                    const std::vector<std::int64_t>& lengths) {
  const std::size_t lumps = lengths.size();
  std::string header = version;
  std::string data;
  // Data follows the version and an 8-byte offset and length per lump: 4 + 15 * 8 = 124 for the
  // defaults. A negative length writes its low 32 bits, such as 0xFFFFFFFF for -1, and adds no
  // data.
  const std::size_t start = version.size() + 8 * lumps;
  for (std::size_t i = 0; i < lumps; ++i) {
    header += Number(start + data.size(), 4) +
              Number(static_cast<std::uint64_t>(lengths[i]), 4);
    if (lengths[i] > 0)
      data += std::string(static_cast<std::size_t>(lengths[i]), 'm');
  }
  return header + data;
}
