#ifndef BPADMIN_TEST_UTIL_H_
#define BPADMIN_TEST_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// One placeholder of a made progs.dat: a 16-byte slot at pos holding name,
/// NUL padded, then the marker "lt!g" and digit.
struct Placeholder {
  std::size_t pos;
  char digit;
  std::string name = "";
};

/// Where slot n of TenSlots() starts; the placeholders of 8 and 9 touch.
std::size_t SlotStart(int n);

/// The ten placeholders in order, slot n at SlotStart(n) holding "map<n>".
std::vector<Placeholder> TenSlots();

/// Writes one placeholder into bytes.
void PutPlaceholder(std::string& bytes, std::size_t pos, char digit,
                    const std::string& name = "");

/// A progs.dat of size bytes: filler without a "t!g", then the placeholders.
std::string MakeProgs(std::size_t size = 20000,
                      const std::vector<Placeholder>& slots = TenSlots());

/// progs after a run that stored names: every slot emptied, then each name
/// and its NUL written in turn.
std::string WithNames(std::string progs,
                      const std::vector<std::pair<int, std::string>>& names);

/// Loads bytes into progs_image as the tool does: at most 16,383, then NUL.
void SetImage(const std::string& bytes);

/// Loads text into config_text in the same way; returns the bytes kept.
std::size_t SetConfig(const std::string& text);

/// The 16 bytes of map slot n of progs_image, at SlotStart(n).
std::string SlotBytes(int n);

/// The map name in slot n of progs_image, up to its NUL.
std::string SlotText(int n);

/// A PACK archive of entries named names, each cut to 56 bytes (so one of
/// 56 or more holds no NUL) and holding four bytes; its directory is last.
std::string MakePack(const std::vector<std::string>& names);

/// A PACK archive as above, each entry holding data.
std::string MakePack(const std::vector<std::string>& names,
                     const std::string& data);

/// Bits naming the values that a made ZIP64 zip's entries hold in their
/// ZIP64 extra fields, each said as 0xFFFFFFFF in its own field.
inline constexpr int ZIP64_FULL_SIZE = 1;  // held as 4 GiB past the data's
inline constexpr int ZIP64_DATA_SIZE = 2;
inline constexpr int ZIP64_OFFSET = 4;

/// What a made zip holds beyond its entries.
struct ZipLayout {
  std::string comment;  // after the end of the directory
  bool zip64 = false;   // ZIP64 end and locator; values in ZIP64 extras
  int in_zip64 = ZIP64_FULL_SIZE | ZIP64_DATA_SIZE | ZIP64_OFFSET;
  std::string extra_before = "";   // other extra fields, before the ZIP64 one
  std::string extra_after = "";    // and after it
  std::string data = "data";       // what each entry holds
  std::string local_extra = "";    // in each entry's own header
  std::string entry_comment = "";  // of each entry, in the directory
};

/// A zip of stored entries named names, each holding four bytes: their own
/// headers and data, then the directory and its end.
std::string MakeZip(const std::vector<std::string>& names);
std::string MakeZip(const std::vector<std::string>& names,
                    const ZipLayout& layout);

/// One record of each lump of a version 29 map, in bytes.
inline const std::vector<std::int64_t> MAP_29_RECORDS = {
    1, 20, 1, 12, 1, 24, 40, 20, 1, 8, 28, 2, 4, 4, 64};

/// A map file starting with version (4 bytes, or 8 for "IBSP" and a number)
/// whose lumps hold lengths bytes each, laid out one after another.
std::string MakeMap(const std::string& version = std::string("\x1d\0\0\0", 4),
                    const std::vector<std::int64_t>& lengths = MAP_29_RECORDS);

/// Positioned reads made since it was last set to 0; the one that brings
/// it to fail_read fails with EIO, as on a failing disk (none when 0).
extern int reads_counted;
extern int fail_read;

/// Writes value as size little-endian bytes at pos of bytes.
void PutNumber(std::string& bytes, std::size_t pos, std::uint64_t value,
               int size);

/// The little-endian number of size bytes at pos of bytes.
std::uint64_t GetNumber(const std::string& bytes, std::size_t pos, int size);

#endif  // BPADMIN_TEST_UTIL_H_
