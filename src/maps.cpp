#include "maps.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "archive.h"
#include "common.h"
#include "platform.h"
#include "slots.h"

namespace {

constexpr char MAPS_PREFIX[] = "maps/";
constexpr char MAP_SUFFIX[] = ".bsp";
constexpr int NUMBERED_NAME_SIZE = 24;  // "pak", any int, ".pak"
// "maps/", a name of at most 15 bytes, ".bsp" and a NUL.
constexpr int ENTRY_SIZE =
    sizeof MAPS_PREFIX - 1 + MAX_MAP_NAME + sizeof MAP_SUFFIX;
static_assert(ENTRY_SIZE - 1 <= MAX_ENTRY_NAME,
              "every entry a lookup asks for is handed on by the reader");

// The state of the lookup, set afresh by LookUpMaps.
MapState state[MAP_SLOT_COUNT];
bool wanted[MAP_SLOT_COUNT];             // looked up, and not found yet
char entry[MAP_SLOT_COUNT][ENTRY_SIZE];  // "maps/NAME.bsp"
int entry_length[MAP_SLOT_COUNT];
char column[MAP_SLOT_COUNT][LINE_SIZE];
char hint[MAP_SLOT_COUNT][LINE_SIZE];  // where a missing map stands, or ""
bool damaged = false;  // an archive that counts could not be read

// What the archive being read holds of each wanted map.
bool holds[MAP_SLOT_COUNT];
char other_case[MAP_SLOT_COUNT][MAX_ENTRY_NAME + 1];  // the entry, or ""

// The folder being listed, and what its listing is for.
const char* folder = "";
int numbered = 0;                  // of folder's pak0.pak, pak1.pak, ...
int numbered_in[MAX_MAP_FOLDERS];  // numbered, for each folder
enum class Listing : std::uint8_t { kCounted, kHints };
Listing listing = Listing::kCounted;
char lowest[MAP_SLOT_COUNT][LINE_SIZE];  // first by name to hold a map, or ""

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a and b, length bytes each, differ only in ASCII letter case.
bool SameIgnoringCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// True when name ends in suffix, in any letter case.
bool EndsIgnoringCase(const char* name, const char* suffix) {
  const std::size_t length = std::strlen(name);
  const std::size_t size = std::strlen(suffix);
  return length >= size && SameIgnoringCase(name + length - size, suffix, size);
}

// A name a server would take as a path out of its folder: a ".." part, a
// backslash or a colon anywhere, or a leading '/'.
bool ReachesOut(const char* name) {
  if (name[0] == '/' || std::strpbrk(name, "\\:") != nullptr) return true;
  for (const char* part = name; part != nullptr;) {
    if (part[0] == '.' && part[1] == '.' &&
        (part[2] == '/' || part[2] == '\0')) {
      return true;
    }
    part = std::strchr(part, '/');
    if (part != nullptr) ++part;
  }
  return false;
}

// folder and rest as one path, into out; false when it does not fit.
bool Join(char (&out)[LINE_SIZE], const char* base, const char* rest) {
  const std::size_t length = std::strlen(base);
  const bool ends =
      length > 0 && (base[length - 1] == '/' || base[length - 1] == '\\');
  return std::snprintf(out, LINE_SIZE, ends ? "%s%s" : "%s/%s", base, rest) <
         LINE_SIZE;
}

void Found(int n, const char* path) {
  state[n] = MapState::kFound;
  wanted[n] = false;
  FormatLine(column[n], "%s", path);
}

// Keeps the first word on where a missing map stands.
[[gnu::format(printf, 2, 3)]] void Hint(int n, const char* format, ...) {
  if (hint[n][0] != '\0') return;
  va_list args;
  va_start(args, format);
  FormatLineV(hint[n], format, args);
  va_end(args);
}

void Note(const char* path, const char* reason) {
  char line[LINE_SIZE];
  FormatLine(line, "Note: cannot read %s: %s\n", path, reason);
  WriteText(stderr, line);
}

// Takes one entry of an archive's directory: an exact match for a wanted
// map, or the same name in another letter case.
void Visit(const char* name, int length) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (!wanted[n] || length != entry_length[n]) continue;
    const auto size = static_cast<std::size_t>(length);
    if (std::memcmp(name, entry[n], size) == 0) {
      holds[n] = true;
    } else if (other_case[n][0] == '\0' &&
               SameIgnoringCase(name, entry[n], size)) {
      std::memcpy(other_case[n], name, size);
      other_case[n][size] = '\0';
    }
  }
}

// Reads the directory of the archive at path, open in stream, and closes
// it; false, after a note, when it cannot be read. Only a whole directory
// leaves its matches in holds and other_case.
bool ReadArchive(std::FILE* stream, const char* path, ArchiveKind kind) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    holds[n] = false;
    other_case[n][0] = '\0';
  }
  const char* reason = "it cannot be opened";
  if (stream != nullptr) {
    std::setvbuf(stream, nullptr, _IONBF, 0);  // each read one system call
    reason = ReadArchiveDirectory(stream, kind, Visit);
    std::fclose(stream);  // only read: nothing to lose
  }
  if (reason == nullptr) return true;
  Note(path, reason);
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) holds[n] = false;
  return false;
}

// Hints at a map that an archive the server reads holds in another case.
void HintOtherCase(const char* path) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (wanted[n] && other_case[n][0] != '\0') {
      Hint(n, "found only as %s, in %s: names are case-sensitive",
           other_case[n], path);
    }
  }
}

// The file maps/NAME.bsp, opened as a server opens it: a file system that
// ignores letter case finds it in any case, as it does for the server.
void LookForFiles() {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    char path[LINE_SIZE];
    if (!wanted[n] || !Join(path, folder, entry[n])) continue;
    std::FILE* stream = OpenRegularFile(path, Access::kReadOnly);
    if (stream == nullptr) continue;
    std::fclose(stream);
    Found(n, path);
  }
}

// pak0.pak, pak1.pak, ... up to the first that does not open; sets numbered.
void LookInNumberedArchives() {
  for (numbered = 0;; ++numbered) {
    char name[NUMBERED_NAME_SIZE];
    char path[LINE_SIZE];
    std::snprintf(name, sizeof name, "pak%d.pak", numbered);
    if (!Join(path, folder, name)) return;
    std::FILE* stream = OpenRegularFile(path, Access::kReadOnly);
    if (stream == nullptr) return;
    if (!ReadArchive(stream, path, ArchiveKind::kPack)) {
      damaged = true;
      continue;
    }
    for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
      if (holds[n]) Found(n, path);
    }
    HintOtherCase(path);
  }
}

// True when name is one of folder's numbered archives, in any case, as a
// file system that ignores case lists it.
bool IsNumbered(const char* name) {
  for (int k = 0; k < numbered; ++k) {
    char numbered_name[NUMBERED_NAME_SIZE];
    std::snprintf(numbered_name, sizeof numbered_name, "pak%d.pak", k);
    if (std::strlen(name) == std::strlen(numbered_name) &&
        SameIgnoringCase(name, numbered_name, std::strlen(name))) {
      return true;
    }
  }
  return false;
}

// Takes one name of folder's listing: an archive other than the numbered
// ones is read, and the first by name to hold a map is kept for it.
void ListedArchive(const char* name) {
  const bool pack = EndsIgnoringCase(name, ".pak");
  if ((!pack && !EndsIgnoringCase(name, ".pk3")) || IsNumbered(name)) return;
  char path[LINE_SIZE];
  if (!Join(path, folder, name)) return;
  const bool counted = listing == Listing::kCounted;
  if (!ReadArchive(OpenRegularFile(path, Access::kReadOnly), path,
                   pack ? ArchiveKind::kPack : ArchiveKind::kZip)) {
    damaged = damaged || counted;
    return;
  }
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (holds[n] &&
        (lowest[n][0] == '\0' || std::strcmp(path, lowest[n]) < 0)) {
      std::memcpy(lowest[n], path, sizeof path);
    }
  }
  if (counted) HintOtherCase(path);
}

// Reads every archive of folder but the numbered ones, as listing says.
void LookInListedArchives() {
  for (auto& path : lowest) path[0] = '\0';
  if (!ListFolder(folder, ListedArchive)) {
    Note(folder, "the folder cannot be listed");
    damaged = damaged || listing == Listing::kCounted;
  }
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (lowest[n][0] == '\0') continue;
    if (listing == Listing::kCounted) {
      Found(n, lowest[n]);
    } else {
      Hint(n, "only in %s, which the server does not read", lowest[n]);
    }
  }
}

// Takes one name of folder's maps folder: a wanted map's file in another
// letter case.
void ListedMapFile(const char* name) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    const char* file = entry[n] + sizeof MAPS_PREFIX - 1;
    const std::size_t length = std::strlen(file);
    if (wanted[n] && std::strlen(name) == length &&
        std::strcmp(name, file) != 0 && SameIgnoringCase(name, file, length)) {
      Hint(n, "found only as maps/%s, in %s: names are case-sensitive", name,
           folder);
    }
  }
}

bool AnyWanted() {
  for (bool w : wanted) {
    if (w) return true;
  }
  return false;
}

}  // namespace

bool LookUpMaps(const char* const* folders, int count, Archives archives) {
  damaged = false;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    // After the parse every slot holds a name and its NUL.
    const char* name = progs_image + SlotPosition(n);
    hint[n][0] = '\0';
    wanted[n] = false;
    if (name[0] == '\0') {
      state[n] = MapState::kNoName;
      std::strcpy(column[n], "-");
      continue;
    }
    state[n] = MapState::kMissing;
    std::snprintf(entry[n], ENTRY_SIZE, "%s%s%s", MAPS_PREFIX, name,
                  MAP_SUFFIX);
    entry_length[n] = static_cast<int>(std::strlen(entry[n]));
    wanted[n] = !ReachesOut(entry[n] + sizeof MAPS_PREFIX - 1);
    std::strcpy(column[n], wanted[n] ? "not found"
                                     : "not looked up: its name could reach "
                                       "outside the folder");
  }
  // Every archive that counts is read, found maps or not: a server refuses
  // to start on a damaged one.
  listing = Listing::kCounted;
  for (int f = 0; f < count; ++f) {
    folder = folders[f];
    LookForFiles();
    LookInNumberedArchives();
    numbered_in[f] = numbered;
    if (archives == Archives::kAll) LookInListedArchives();
  }
  // Where a missing map stands instead, so that the fix is plain.
  listing = Listing::kHints;
  for (int f = 0; f < count && AnyWanted(); ++f) {
    folder = folders[f];
    char maps_folder[LINE_SIZE];
    if (Join(maps_folder, folder, "maps")) {
      ListFolder(maps_folder, ListedMapFile);
    }
    numbered = numbered_in[f];
    if (archives == Archives::kNumbered) LookInListedArchives();
  }
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (wanted[n] && hint[n][0] != '\0') {
      std::memcpy(column[n], hint[n], sizeof hint[n]);
    }
  }
  return !damaged;
}

MapState MapStateOf(int n) { return state[n]; }

const char* MapColumn(int n) { return column[n]; }
