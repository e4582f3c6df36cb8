#include "driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common.h"
#include "maplist.h"
#include "platform.h"
#include "slots.h"

namespace {

// Of got bytes read, those that a buffer keeps before its NUL.
std::size_t Kept(std::size_t got) {
  return got < WRITE_BACK_SIZE ? got : WRITE_BACK_SIZE;
}

void Announce(Progress progress, const char* path) {
  if (progress == Progress::kShown) Print(stdout, "Reading %s...\n", path);
}

// True when the size bytes of text are NUL, every one, and there is one.
bool OnlyNulBytes(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != '\0') return false;
  }
  return size > 0;
}

std::uint64_t file_size_limit;  // of the run, when it stops the write-back
std::size_t write_back_bytes;   // of progs.dat, from its start

const char* FileSizeLimitNote() {
  static char note[LINE_SIZE];
  FormatLine(note,
             "Note: a file-size limit (ulimit -f) of %llu bytes stops the "
             "write-back of %llu bytes\n",
             static_cast<unsigned long long>(file_size_limit),
             static_cast<unsigned long long>(write_back_bytes));
  return note;
}

}  // namespace

std::FILE* OpenFile(const char* path, Access access) {
  std::FILE* stream = OpenRegularFile(path, access);
  if (stream == nullptr) FatalError("Cannot open %s\n", path);
  // Both transfers are whole blocks, so a stream buffer would only copy
  // them: unbuffered, the head goes straight into its buffer and back out.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

std::size_t ReadHead(std::FILE* stream, const char* path,
                     char (&buffer)[IMAGE_SIZE]) {
  const std::size_t got = std::fread(buffer, 1, IMAGE_SIZE, stream);
  if (std::ferror(stream) != 0) FatalError("Cannot read %s\n", path);
  // A full read gives up its last byte, so the buffer always ends in NUL.
  buffer[Kept(got)] = '\0';
  return got;
}

void RequireSlots(const char* path) {
  FindMapSlots();
  if (!AllSlotsFound() || PlaceholdersOverlap()) FatalError("Bad %s\n", path);
}

HeldProgs PrepareWrite(const char* progs, const char* list, Progress progress,
                       SlotContents* before) {
  std::FILE* stream = OpenFile(progs, Access::kUpdate);
  Announce(progress, progs);
  const HeldProgs held = {stream, ReadHead(stream, progs, progs_image)};
  RequireSlots(progs);
  // Only read, but opened for update as bpadmin always opened it, so that
  // bpmaps check, which runs these steps too, refuses just what it refuses.
  std::FILE* list_stream = OpenFile(list, Access::kUpdate);
  Announce(progress, list);
  const std::size_t list_size = ReadHead(list_stream, list, config_text);
  std::fclose(list_stream);  // only read: nothing to lose
  // Entries past the kept head would be lost without a word.
  if (list_size > MAX_MAP_LIST_SIZE) {
    FatalError("%s is longer than %d bytes\n", list, MAX_MAP_LIST_SIZE);
  }
  // What a crash leaves of a list whose text was lost: taken as a list, it
  // would empty every slot, which an empty file or comments alone say.
  if (OnlyNulBytes(config_text, list_size)) {
    FatalError("%s holds only NUL bytes\n", list);
  }
  if (before != nullptr) {
    for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
      std::memcpy((*before)[n], progs_image + SlotPosition(n),
                  MAX_MAP_NAME + 1);
    }
  }
  ParseMapConfig(list_size);
  // A write-back that the limit cuts short would tear progs.dat's head.
  write_back_bytes = Kept(held.size);
  if (!MayWriteFileUpTo(write_back_bytes, file_size_limit)) {
    SetErrorNote(FileSizeLimitNote);
    FatalError("Cannot write %s\n", progs);
  }
  return held;
}

void WriteBack(const HeldProgs& progs) {
  const std::size_t size = Kept(progs.size);
  // Every step is checked, so a failed write is never reported as done.
  const bool written =
      std::fseek(progs.stream, 0, SEEK_SET) == 0 &&
      std::fwrite(progs_image, 1, size, progs.stream) == size &&
      std::fflush(progs.stream) == 0 && SyncFile(progs.stream);
  if (std::fclose(progs.stream) != 0 || !written) {
    FatalError("Cannot write progs.dat\n");
  }
}
