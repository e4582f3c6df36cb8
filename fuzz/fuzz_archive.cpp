// Fuzzes the archive readers: the input is an archive's bytes, read both as
// a PACK and as a zip. Each read must end in a whole directory or a reason,
// and hand on only names of 0 to MAX_ENTRY_NAME bytes.

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "archive.h"
#include "fuzz_support.h"

namespace {

volatile char name_bytes;  // every byte of a name is read, so ASan sees them

void Visit(const char* name, int length) {
  Require(length >= 0 && length <= MAX_ENTRY_NAME, "a name of 0 to 56 bytes");
  for (int i = 0; i < length; ++i) name_bytes = name[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  for (const ArchiveKind kind : {ArchiveKind::kPack, ArchiveKind::kZip}) {
    // "rb" never writes, so the input stays as libFuzzer gave it.
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    Require(stream != nullptr, "the input opened as a stream");
    const char* reason = ReadArchiveDirectory(stream, kind, Visit);
    Require(reason == nullptr || reason[0] != '\0', "a reason says something");
    std::fclose(stream);
  }
  return 0;
}
