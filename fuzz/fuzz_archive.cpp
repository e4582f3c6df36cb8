// Fuzzes the archive readers and the map header check: the input is an
// archive's bytes, read both as a PACK and as a zip, and a map's first
// bytes. Each read must end in a whole directory or a reason, and hand on
// only names of 0 to MAX_ENTRY_NAME bytes; the check must end in a verdict.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "archive.h"
#include "bsp.h"
#include "fuzz_support.h"

namespace {

volatile char name_bytes;  // every byte of a name is read, so ASan sees them

void Visit(const ArchiveEntry& entry, void* /*context*/) {
  Require(entry.length >= 0 && entry.length <= MAX_ENTRY_NAME,
          "a name of 0 to 56 bytes");
  for (int i = 0; i < entry.length; ++i) name_bytes = entry.name[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const int fd = memfd_create("archive", 0);
  Require(fd >= 0, "a file in memory");
  Require(ftruncate(fd, 0) == 0 &&
              pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
          "the input written");
  const InputFile file = {fd, size};
  std::uint64_t budget = 1ULL << 26;
  const char* reason = ReadZipDirectory(file, budget, Visit, nullptr);
  Require(reason == nullptr || reason[0] != '\0', "a reason says something");
  const PackHead head = ReadPackHead(file);
  bool nameless = false;
  if (HasDirectory(head.shape)) {
    ReadPackEntries(file, head, budget, Visit, nullptr, nameless);
  }
  // The same bytes as a map, read as an entry of themselves and whole.
  char header[MAP_HEADER_READ];
  char why[MAP_VERDICT_SIZE];
  const std::size_t got = size < sizeof header ? size : sizeof header;
  std::memcpy(header, data, got);
  for (const MapVersions versions :
       {MapVersions::kOwn, MapVersions::kOthersToo}) {
    const MapLoad load = JudgeMapHeader({header, got, size}, versions, why);
    Require(load == MapLoad::kLoads || why[0] != '\0', "a verdict says why");
  }
  if (size >= 16) {
    const ArchiveEntry entry = {
        "", 0, data[0], static_cast<std::uint64_t>(data[1]) << 8 | data[2],
        false};
    std::size_t start = 0;
    std::uint64_t present = 0;
    for (const ArchiveKind kind : {ArchiveKind::kPack, ArchiveKind::kZip}) {
      if (ReadEntryStart(file, entry, kind, header, sizeof header, start,
                         present) == nullptr) {
        Require(start <= sizeof header && start <= present, "a bounded read");
        JudgeMapHeader({header, start, present}, MapVersions::kOthersToo, why);
      }
    }
  }
  return 0;
}
