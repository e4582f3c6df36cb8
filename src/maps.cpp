#include "maps.h"

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "archive.h"
#include "bsp.h"
#include "platform.h"
#include "slots.h"

namespace {

constexpr char MAPS_FOLDER[] = "maps";
constexpr char MAP_SUFFIX[] = ".bsp";
constexpr int NUMBERED_NAME_SIZE = 24;  // "pak", any int, ".pak"
// "maps/", a name of at most 15 bytes, ".bsp" and a NUL.
constexpr int ENTRY_SIZE =
    sizeof MAPS_FOLDER + MAX_MAP_NAME + sizeof MAP_SUFFIX;
static_assert(ENTRY_SIZE - 1 <= MAX_ENTRY_NAME,
              "every entry a lookup asks for is handed on by the readers");
constexpr int MIB_SHIFT = 20;
constexpr std::uint64_t DIRECTORY_BUDGET = 64ULL << MIB_SHIFT;  // per run
constexpr int MAX_ARCHIVE_NOTES = 10;
constexpr unsigned BITS = sizeof(std::uint64_t) * CHAR_BIT;  // of a word

// Where a server takes a map from, within one folder.
enum Source : std::uint8_t { kLoose, kNumbered, kListedPack, kListedZip };
constexpr int SOURCE_COUNT = 4;
constexpr int NOT_READ = -1;

// What an archive holds, or is, as far as a server cares.
enum Shape : std::uint8_t {
  kSound,  // the first seven as PackShape has them
  kShort,
  kNotPack,
  kNegative,
  kNoEntries,
  kRagged,
  kPastEnd,
  kTooMany,   // more entries than the server takes
  kNameless,  // entries whose name holds no NUL
  kFifo,
  kDevice,
  kDamaged,  // a zip that cannot be read, or a failed read
};
constexpr int SHAPE_COUNT = kDamaged + 1;

// What a server does with an archive of a shape.
enum class Effect : std::uint8_t {
  kRead,       // its entries count
  kTolerated,  // its readable entries count
  kBlind,      // the server starts, and finds none of its entries
  kEndsChain,  // ignored, with every numbered archive after it
  kSkipped,    // the server runs on without it
  kStops,      // the server stops at start-up
  kHangs,      // the server hangs at start-up
};

// One kind of server: which archives it reads, which copy it loads, how it
// matches names, and what each shape of archive does to it.
struct ServerKind {
  bool numbered;  // reads pak0.pak, pak1.pak, ... to the first that fails
  bool listed;    // reads every *.pak and *.pk3 of a folder
  // Within a folder the copy of the highest rank loads; among archives of
  // one rank, the highest number, or the last by name.
  int rank[SOURCE_COUNT];
  bool any_case;              // entry names match in any ASCII letter case
  std::uint64_t max_entries;  // of a PACK archive
  MapVersions versions;
  Effect effect[SHAPE_COUNT];
};

using enum Effect;
constexpr ServerKind NUMBERED_KIND = {
    true,
    false,
    {0, 1, NOT_READ, NOT_READ},
    false,
    2048,
    MapVersions::kOwn,
    {kRead, kStops, kStops, kStops, kEndsChain, kTolerated, kBlind, kStops,
     kTolerated, kHangs, kStops, kStops}};
constexpr ServerKind EVERY_ARCHIVE_KIND = {
    false,
    true,
    {3, NOT_READ, 1, 2},
    true,
    65536,
    MapVersions::kOthersToo,
    {kRead, kSkipped, kSkipped, kSkipped, kRead, kSkipped, kSkipped, kSkipped,
     kTolerated, kSkipped, kSkipped, kSkipped}};

const char* Consequence(Effect effect) {
  switch (effect) {
    case kTolerated:
      return "the server reads the rest of it";
    case kBlind:
      return "the server starts, and finds none of its entries";
    case kEndsChain:
      return "the server ignores it and every numbered pak after it";
    case kSkipped:
      return "the server skips it";
    case kStops:
      return "the server stops at start-up";
    case kHangs:
      return "the server hangs at start-up";
    case kRead:
      break;
  }
  return "";
}

// A copy of a map as a folder or an archive shows it.
struct Sighting {
  Source source;
  int folder;
  std::uint64_t number;  // of a numbered archive
  ArchiveEntry entry;    // within an archive
  const char* path;      // the loose file, or the archive
};

// A copy of a map that a lookup keeps: where it stands, and where its
// bytes are.
struct Copy {
  bool there;
  Source source;
  int folder;
  std::uint64_t number;  // of a numbered archive
  ArchiveEntry entry;    // within an archive; its name is not kept
  char path[LINE_SIZE];  // the loose file, or the archive
};

// Everything one lookup knows, handed down its calls.
struct Lookup {
  const ServerKind* kind;
  const char* const* folders;
  bool wanted[MAP_SLOT_COUNT];             // looked up in this folder
  char entry[MAP_SLOT_COUNT][ENTRY_SIZE];  // "maps/NAME.bsp"
  int entry_length[MAP_SLOT_COUNT];
  unsigned entry_mark[MAP_SLOT_COUNT];          // Mark of entry
  std::uint64_t lengths;                        // a bit for each entry_length
  std::uint64_t marks[(UCHAR_MAX + 1) / BITS];  // a bit for each entry_mark
  Copy best[MAP_SLOT_COUNT];                    // the copy the server loads
  char hint[MAP_SLOT_COUNT][LINE_SIZE];         // where a missing map stands
  int chain_end[MAX_MAP_FOLDERS];               // numbered paks opened
  int empty_at[MAX_MAP_FOLDERS];                // the empty one that ended it
  bool stops;                                   // an archive stops the server
  bool unlisted;                                // a counted folder unlisted
  std::uint64_t budget;                         // directory bytes left to read
  bool budget_noted;
  int notes_shown;
  int notes_hidden;
};

// One archive's visit: what it is, and what of it is kept.
struct Visit {
  Lookup* look;
  int folder;
  Source source;
  std::uint64_t number;
  const char* path;
  bool counted;                // read by the server, not only for a hint
  bool holds[MAP_SLOT_COUNT];  // of an archive read for a hint
  char other_case[MAP_SLOT_COUNT][ENTRY_SIZE];  // a wanted entry's, or ""
};

// A listing of a folder, and what it is for.
struct Listing {
  Lookup* look;
  int folder;
  const char* path;
  bool counted;
};

MapState state[MAP_SLOT_COUNT];          // of the last lookup
char column[MAP_SLOT_COUNT][LINE_SIZE];  // of the last lookup

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a and b, length bytes each, differ only in ASCII letter case.
bool SameIgnoringCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The byte before ".bsp" of a name of length bytes, the same in any ASCII
// letter case: nearly every entry that is no wanted map but is as long as
// one differs from it there.
unsigned Mark(const char* name, std::size_t length) {
  constexpr unsigned CASE_BIT = 0x20;
  return static_cast<unsigned char>(name[length - sizeof MAP_SUFFIX]) |
         CASE_BIT;
}

// True when a and b are one name in any ASCII letter case.
bool NamesMatch(const char* a, const char* b) {
  const std::size_t length = std::strlen(a);
  return std::strlen(b) == length && SameIgnoringCase(a, b, length);
}

// True when name ends in suffix, in any letter case.
bool EndsIgnoringCase(const char* name, const char* suffix) {
  const std::size_t length = std::strlen(name);
  const std::size_t size = std::strlen(suffix);
  return length >= size && SameIgnoringCase(name + length - size, suffix, size);
}

// A name a server would take as a path out of its folder: a ".." part, or
// a leading '/'.
bool ReachesOut(const char* name) {
  if (name[0] == '/') return true;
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

// base and rest as one path, into out, each '/' of rest written as the
// separator paths under base take; false when it does not fit.
bool Join(char (&out)[LINE_SIZE], const char* base, const char* rest) {
  const char separator[] = {SeparatorUnder(base), '\0'};
  const std::size_t length = std::strlen(base);
  const bool ends = length > 0 && (base[length - 1] == '/' ||
                                   base[length - 1] == separator[0]);
  if (std::snprintf(out, LINE_SIZE, "%s%s%s", base, ends ? "" : separator,
                    rest) >= LINE_SIZE) {
    return false;
  }
  for (char* c = out + length; *c != '\0'; ++c) {
    if (*c == '/') *c = separator[0];
  }
  return true;
}

// Keeps the first word on where a missing map stands.
[[gnu::format(printf, 3, 4)]] void Hint(Lookup* look, int n, const char* format,
                                        ...) {
  if (look->hint[n][0] != '\0') return;
  va_list args;
  va_start(args, format);
  FormatLineV(look->hint[n], format, args);
  va_end(args);
}

// Prints a note on an archive, but past the tenth only counts it.
[[gnu::format(printf, 2, 3)]] void ArchiveNote(Lookup* look, const char* format,
                                               ...) {
  if (look->notes_shown == MAX_ARCHIVE_NOTES) {
    ++look->notes_hidden;
    return;
  }
  ++look->notes_shown;
  char line[LINE_SIZE];
  va_list args;
  va_start(args, format);
  FormatLineV(line, format, args);
  va_end(args);
  WriteText(stderr, line);
}

// True when copy a loads before copy b, both of the same folder.
bool Outranks(const ServerKind& kind, const Sighting& a, const Copy& b) {
  const int rank_a = kind.rank[a.source];
  const int rank_b = kind.rank[b.source];
  if (rank_a != rank_b) return rank_a > rank_b;
  if (a.source == kNumbered) return a.number > b.number;
  return std::strcmp(a.path, b.path) > 0;
}

// Takes a copy of slot n's map, unless one of an earlier folder, or one
// that loads before it, is kept.
void Offer(Lookup* look, int n, const Sighting& copy) {
  Copy& best = look->best[n];
  if (best.there &&
      (best.folder < copy.folder || !Outranks(*look->kind, copy, best))) {
    return;
  }
  best.there = true;
  best.source = copy.source;
  best.folder = copy.folder;
  best.number = copy.number;
  best.entry = copy.entry;  // its name is not looked at past the visit
  // Join made every path, so each fits with its NUL.
  std::memcpy(best.path, copy.path, std::strlen(copy.path) + 1);
}

// Takes one entry of an archive's directory: a wanted map, or the same
// name in another letter case.
void VisitEntry(const ArchiveEntry& found, void* context) {
  auto* visit = static_cast<Visit*>(context);
  const Lookup* look = visit->look;
  // Two bits pass over nearly every entry that is no wanted map.
  if ((look->lengths >> found.length & 1) == 0) return;
  const auto size = static_cast<std::size_t>(found.length);
  const unsigned mark = Mark(found.name, size);
  if ((look->marks[mark / BITS] >> mark % BITS & 1) == 0) return;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (found.length != look->entry_length[n] || mark != look->entry_mark[n] ||
        !look->wanted[n]) {
      continue;
    }
    const bool exact = std::memcmp(found.name, look->entry[n], size) == 0;
    const bool cased =
        exact || SameIgnoringCase(found.name, look->entry[n], size);
    if (exact || (cased && look->kind->any_case)) {
      // Of two entries of one name, the first stays: a server's search of
      // the archive finds it first.
      if (visit->counted) {
        Offer(
            visit->look, n,
            {visit->source, visit->folder, visit->number, found, visit->path});
      } else {
        visit->holds[n] = true;
      }
    } else if (cased && visit->other_case[n][0] == '\0') {
      std::memcpy(visit->other_case[n], found.name, size);
      visit->other_case[n][size] = '\0';
    }
  }
}

// What a server does with the archive of visit, read from file, and the
// entries it takes from it.
Effect ReadArchive(Visit* visit, const InputFile& file, Shape& shape,
                   const char*& reason) {
  Lookup* look = visit->look;
  const ServerKind& kind = *look->kind;
  reason = nullptr;
  if (visit->source == kListedZip) {
    reason = ReadZipDirectory(file, look->budget, VisitEntry, visit);
    shape = reason == nullptr ? kSound : kDamaged;
  } else {
    const PackHead head = ReadPackHead(file);
    shape = head.shape == PackShape::kUnreadable
                ? kDamaged
                : static_cast<Shape>(head.shape);
    if (HasDirectory(head.shape) && head.entries > kind.max_entries) {
      shape = kTooMany;
    }
    if (shape == kDamaged) reason = "it cannot be read";
    // A directory the server refuses costs no more reads.
    const Effect effect = kind.effect[shape];
    if (effect == kRead || effect == kTolerated) {
      bool nameless = false;
      reason = ReadPackEntries(file, head, look->budget, VisitEntry, visit,
                               nameless);
      if (reason != nullptr) shape = kDamaged;
      if (reason == nullptr && nameless && shape == kSound) {
        shape = kNameless;
      }
    }
  }
  if (reason == OVER_BUDGET) return kSkipped;
  return visit->counted ? kind.effect[shape] : kRead;
}

// Why an archive of shape is not read as it stands, for its note.
void Describe(Shape shape, const char* reason, char (&out)[LINE_SIZE]) {
  switch (shape) {
    case kShort:
      reason = "it is too short for a PACK archive";
      break;
    case kNotPack:
      reason = "it is no PACK archive";
      break;
    case kNegative:
      reason = "its directory's offset or length is negative";
      break;
    case kNoEntries:
      reason = "it holds no entries";
      break;
    case kRagged:
      reason = "its directory's length is no multiple of 64";
      break;
    case kPastEnd:
      reason = "its directory lies past the end of the file";
      break;
    case kTooMany:
      reason = "it holds too many entries";
      break;
    case kNameless:
      reason = "an entry's name holds no NUL";
      break;
    case kFifo:
      reason = "it is a FIFO";
      break;
    case kDevice:
      reason = "it is a device";
      break;
    case kSound:
    case kDamaged:
      break;
  }
  std::snprintf(out, sizeof out, "%s", reason == nullptr ? "" : reason);
}

// Opens and reads the archive at path as visit says, and notes what a
// server does with it; returns that.
Effect TakeArchive(Visit* visit, FileType type, const InputFile& file) {
  Lookup* look = visit->look;
  Shape shape = kDamaged;
  const char* reason = "it cannot be opened";
  Effect effect = kSkipped;
  if (type == FileType::kFile) {
    if (look->budget_noted) {
      CloseInput(file);
      return kSkipped;
    }
    effect = ReadArchive(visit, file, shape, reason);
    CloseInput(file);
  } else {
    shape = type == FileType::kFifo     ? kFifo
            : type == FileType::kDevice ? kDevice
                                        : kDamaged;
    effect = visit->counted ? look->kind->effect[shape] : kSkipped;
  }
  if (reason == OVER_BUDGET) {
    if (!look->budget_noted) {
      look->budget_noted = true;
      char line[LINE_SIZE];
      FormatLine(line,
                 "Note: the check read no more archives after %llu MiB of "
                 "their directories, from %s on: maps not found by then "
                 "count as not found\n",
                 static_cast<unsigned long long>(DIRECTORY_BUDGET >> MIB_SHIFT),
                 visit->path);
      WriteText(stderr, line);
    }
    return kSkipped;
  }
  if (effect == kStops || effect == kHangs) look->stops = true;
  // A sound archive, or one a server reads as harmless, needs no word, and
  // nor does an empty one read only for a hint.
  if (shape == kSound || (effect == kRead && visit->counted) ||
      (shape == kNoEntries && !visit->counted)) {
    return effect;
  }
  char what[LINE_SIZE];
  Describe(shape, reason, what);
  const char* consequence = visit->counted ? Consequence(effect) : "";
  const bool unread =
      effect != kTolerated && effect != kBlind && effect != kEndsChain;
  ArchiveNote(look, "Note: %s%s: %s%s%s\n", unread ? "cannot read " : "",
              visit->path, what, consequence[0] != '\0' ? ": " : "",
              consequence);
  return effect;
}

// Hints at a map that an archive the server reads holds in another case.
void HintOtherCase(const Visit& visit) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (visit.other_case[n][0] != '\0') {
      Hint(visit.look, n, "found only as %s, in %s: names are case-sensitive",
           visit.other_case[n], visit.path);
    }
  }
}

// The file maps/NAME.bsp of folder f, opened as a server opens it: a file
// system that ignores letter case finds it in any case, for both.
void LookForFiles(Lookup* look, int f) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    char path[LINE_SIZE];
    if (!look->wanted[n] || !Join(path, look->folders[f], look->entry[n])) {
      continue;
    }
    InputFile file = {};
    const FileType type = OpenInput(path, file);
    if (type == FileType::kFile) {
      CloseInput(file);
      Offer(look, n, {kLoose, f, 0, {}, path});
    } else if (type != FileType::kMissing) {
      Hint(look, n, "%s is there, but cannot be opened", path);
    }
  }
}

// pak0.pak, pak1.pak, ... of folder f, up to the first that does not open
// or that ends the chain.
void LookInNumberedArchives(Lookup* look, int f) {
  look->empty_at[f] = -1;
  for (int k = 0;; ++k) {
    char name[NUMBERED_NAME_SIZE];
    char path[LINE_SIZE];
    std::snprintf(name, sizeof name, "pak%d.pak", k);
    if (!Join(path, look->folders[f], name)) return;
    InputFile file = {};
    const FileType type = OpenInput(path, file);
    if (type == FileType::kMissing || type == FileType::kFolder ||
        type == FileType::kDenied) {
      return;  // the server's own open fails here too
    }
    look->chain_end[f] = k + 1;  // read here, whatever it holds
    Visit visit = {.look = look,
                   .folder = f,
                   .source = kNumbered,
                   .number = static_cast<std::uint64_t>(k),
                   .path = path,
                   .counted = true,
                   .holds = {},
                   .other_case = {}};
    const Effect effect = TakeArchive(&visit, type, file);
    if (effect == kEndsChain) {
      look->empty_at[f] = k;
      return;
    }
    if (effect == kHangs) return;
    HintOtherCase(visit);
  }
}

// The number k of a name "pakK.pak", in any case, as the server writes k;
// -1 for any other name.
int NumberOf(const char* name) {
  constexpr char PREFIX[] = "pak";
  constexpr int MAX_DIGITS = 6;  // beyond any chain a folder holds
  constexpr int BASE = 10;
  if (!SameIgnoringCase(name, PREFIX, sizeof PREFIX - 1)) return -1;
  const char* digits = name + sizeof PREFIX - 1;
  int k = 0;
  int count = 0;
  for (; digits[count] >= '0' && digits[count] <= '9'; ++count) {
    if (count == MAX_DIGITS) return -1;
    k = k * BASE + (digits[count] - '0');
  }
  const bool plain = count == 1 || (count > 1 && digits[0] != '0');
  return plain && NamesMatch(digits + count, ".pak") ? k : -1;
}

// Takes one name of a folder's listing: an archive the server reads, or,
// for a hint, one it does not read.
void ListedArchive(const char* name, void* context) {
  auto* listing = static_cast<Listing*>(context);
  Lookup* look = listing->look;
  const bool pack = EndsIgnoringCase(name, ".pak");
  if (!pack && !EndsIgnoringCase(name, ".pk3")) return;
  const int f = listing->folder;
  const int number = NumberOf(name);
  if (number >= 0 && number < look->chain_end[f]) return;  // read already
  char path[LINE_SIZE];
  if (!Join(path, listing->path, name)) return;
  InputFile file = {};
  const FileType type = OpenInput(path, file);
  if (type == FileType::kMissing || type == FileType::kFolder) return;
  Visit visit = {.look = look,
                 .folder = f,
                 .source = pack ? kListedPack : kListedZip,
                 .number = 0,
                 .path = path,
                 .counted = listing->counted,
                 .holds = {},
                 .other_case = {}};
  TakeArchive(&visit, type, file);
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {  // holds stays empty if counted
    if (!visit.holds[n]) continue;
    // The first by name, so that the hint does not hang on listing order.
    char line[LINE_SIZE];
    const int empty = look->empty_at[f];
    if (empty >= 0 && number > empty) {
      FormatLine(line, "only in %s, after the empty pak%d.pak", path, empty);
    } else {
      FormatLine(line, "only in %s, which the server does not read", path);
    }
    constexpr char ONLY_IN[] = "only in ";
    char* hint = look->hint[n];
    if (hint[0] == '\0' ||
        (std::strncmp(hint, ONLY_IN, sizeof ONLY_IN - 1) == 0 &&
         std::strcmp(line, hint) < 0)) {
      std::memcpy(hint, line, sizeof line);
    }
  }
}

// Takes one name of a maps folder in any case: a wanted map's file in
// another letter case than the server opens.
void ListedMapFile(const char* name, void* context) {
  auto* listing = static_cast<Listing*>(context);
  Lookup* look = listing->look;
  const char* folder = look->folders[listing->folder];
  const char* maps = listing->path + std::strlen(folder);
  while (*maps == '/' || *maps == '\\') ++maps;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    const char* file = look->entry[n] + sizeof MAPS_FOLDER;
    if (look->wanted[n] && NamesMatch(name, file) &&
        (std::strcmp(name, file) != 0 || std::strcmp(maps, MAPS_FOLDER) != 0)) {
      Hint(look, n, "found only as %s/%s, in %s: names are case-sensitive",
           maps, name, folder);
    }
  }
}

// Takes one name of a game folder: a maps folder in any case is listed.
void ListedFolder(const char* name, void* context) {
  auto* listing = static_cast<Listing*>(context);
  if (!NamesMatch(name, MAPS_FOLDER)) return;
  char path[LINE_SIZE];
  if (!Join(path, listing->path, name)) return;
  Listing maps = {listing->look, listing->folder, path, false};
  ListFolder(path, ListedMapFile, &maps);
}

// Where a missing map stands instead, in folder f, so that the fix is plain.
void LookForHints(Lookup* look, int f) {
  const char* folder = look->folders[f];
  Listing listing = {look, f, folder, false};
  ListFolder(folder, ListedFolder, &listing);
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    char path[LINE_SIZE];
    InputFile file = {};
    if (look->wanted[n] &&
        Join(path, folder, look->entry[n] + sizeof MAPS_FOLDER) &&
        OpenInput(path, file) == FileType::kFile) {
      CloseInput(file);
      Hint(look, n,
           "found as %s: give the game folder, the one that holds "
           "maps/",
           path);
    }
  }
  if (!look->kind->listed && !look->budget_noted) {
    ListFolder(folder, ListedArchive, &listing);
  }
}

// Says of slot n whether the copy the server loads loads, by its header.
void CheckCopy(const Lookup* look, int n) {
  const Copy& copy = look->best[n];
  char header[MAP_HEADER_READ];
  std::size_t got = 0;
  std::uint64_t present = 0;
  InputFile file = {};
  const char* reason = "it cannot be read";
  if (copy.source == kListedZip && copy.entry.compressed) {
    FormatLine(column[n], "%s (compressed: counted by its name alone)",
               copy.path);
    state[n] = MapState::kPlays;
    return;
  }
  if (OpenInput(copy.path, file) == FileType::kFile) {
    if (copy.source == kLoose) {
      present = file.length;
      got = present < MAP_HEADER_READ ? static_cast<std::size_t>(present)
                                      : MAP_HEADER_READ;
      reason = got == 0 || ReadAt(file, 0, header, got) ? nullptr : reason;
    } else {
      reason = ReadEntryStart(
          file, copy.entry,
          copy.source == kListedZip ? ArchiveKind::kZip : ArchiveKind::kPack,
          header, MAP_HEADER_READ, got, present);
    }
    CloseInput(file);
  }
  char why[MAP_VERDICT_SIZE];
  const MapLoad load =
      reason != nullptr
          ? MapLoad::kFails
          : JudgeMapHeader({header, got, present}, look->kind->versions, why);
  if (reason != nullptr) std::snprintf(why, sizeof why, "%s", reason);
  state[n] = load == MapLoad::kFails ? MapState::kCannotLoad : MapState::kPlays;
  if (load == MapLoad::kLoads) {
    FormatLine(column[n], "%s", copy.path);
  } else if (load == MapLoad::kLumpsOnly) {
    FormatLine(column[n], "%s (%s)", copy.path, why);
  } else {
    FormatLine(column[n], "%s: %s", copy.path, why);
  }
}

bool AnyWanted(const Lookup* look) {
  for (bool w : look->wanted) {
    if (w) return true;
  }
  return false;
}

// Marks as wanted in folder f each named slot that no earlier folder holds.
void WantIn(Lookup* look, int f, const bool (&named)[MAP_SLOT_COUNT]) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    look->wanted[n] =
        named[n] && (!look->best[n].there || look->best[n].folder == f);
  }
}

// A byte a console splits a name at, and what becomes of the name then.
struct SplitByte {
  char byte;
  const char* what;   // as the column names it
  const char* which;  // the kind of server whose console does so, or ""
};

constexpr char SPLITS[] =
    "the console splits the name, and the rotation stays on the map before "
    "it";
constexpr char NUMBERED_ONLY[] = " (on a server that reads numbered paks)";
constexpr char EVERY_ONLY[] = " (on a server that reads every archive)";
constexpr SplitByte SPLIT_BYTES[] = {
    {' ', "a space", ""},
    {'\t', "a tab", ""},
    {'\'', "an apostrophe", NUMBERED_ONLY},
    {'(', "a '('", NUMBERED_ONLY},
    {')', "a ')'", NUMBERED_ONLY},
    {'{', "a '{'", NUMBERED_ONLY},
    {'}', "a '}'", NUMBERED_ONLY},
    {':', "a ':'", EVERY_ONLY},
    {'\\', "a '\\'", EVERY_ONLY},
};

}  // namespace

bool ConsoleFault(const char* name, char (&why)[CONSOLE_FAULT_SIZE]) {
  if (name[0] == '"') {
    std::snprintf(why, sizeof why,
                  "a '\"' at its start: the console reads a quoted word, and "
                  "the server looks for another map and stops");
    return true;
  }
  if (name[0] == '/' && name[1] == '/') {
    std::snprintf(why, sizeof why,
                  "'//' at its start: the console takes the command for a "
                  "comment, and the rotation stays on the map before it");
    return true;
  }
  for (const char* at = name; *at != '\0'; ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    const int before = static_cast<int>(at - name);
    if (byte == ';') {
      std::snprintf(why, sizeof why,
                    "a ';': the console ends the command there: the server "
                    "switches to \"%.*s\" and runs \"%s\" as a command",
                    before, name, at + 1);
      return true;
    }
    if (byte == '/' && at[1] == '/') {
      std::snprintf(why, sizeof why,
                    "'//': the console takes the rest for a comment, and the "
                    "server looks for \"%.*s\"%s",
                    before, name, EVERY_ONLY);
      return true;
    }
    for (const SplitByte& split : SPLIT_BYTES) {
      if (*at == split.byte) {
        std::snprintf(why, sizeof why, "%s: %s%s", split.what, SPLITS,
                      split.which);
        return true;
      }
    }
    if (byte < ' ' || byte > DEL) {
      std::snprintf(why, sizeof why, "the byte \\x%02X: %s%s", byte, SPLITS,
                    NUMBERED_ONLY);
      return true;
    }
  }
  return false;
}

namespace {

// Sets each slot's state and column from its name alone, and marks in
// named the slots whose map is looked up.
void NameSlots(Lookup* look, bool (&named)[MAP_SLOT_COUNT]) {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    // After the parse every slot holds a name and its NUL.
    const char* name = progs_image + SlotPosition(n);
    char why[CONSOLE_FAULT_SIZE];
    named[n] = false;
    if (name[0] == '\0') {
      state[n] = MapState::kNoName;
      std::strcpy(column[n], "-");
    } else if (ConsoleFault(name, why)) {
      state[n] = MapState::kSplit;
      FormatLine(column[n], "%s", why);
    } else {
      state[n] = MapState::kMissing;
      std::snprintf(look->entry[n], ENTRY_SIZE, "%s/%s%s", MAPS_FOLDER, name,
                    MAP_SUFFIX);
      const auto length = std::strlen(look->entry[n]);
      look->entry_length[n] = static_cast<int>(length);
      look->entry_mark[n] = Mark(look->entry[n], length);
      look->marks[look->entry_mark[n] / BITS] |= 1ULL
                                                 << look->entry_mark[n] % BITS;
      look->lengths |= 1ULL << length;
      named[n] = !ReachesOut(name);
      std::strcpy(column[n], named[n] ? "not found"
                                      : "not looked up: its name could "
                                        "reach outside the folder");
    }
  }
}

// Reads what the server reads in folder f: every archive it reads, maps
// found or not, since one may stop it.
void ReadFolder(Lookup* look, int f) {
  LookForFiles(look, f);
  if (look->kind->numbered) LookInNumberedArchives(look, f);
  if (!look->kind->listed) return;
  Listing listing = {look, f, look->folders[f], true};
  if (!ListFolder(look->folders[f], ListedArchive, &listing)) {
    look->unlisted = true;
    ArchiveNote(look, "Note: cannot read %s: the folder cannot be listed\n",
                look->folders[f]);
  }
}

}  // namespace

ServerStart LookUpMaps(const char* const* folders, int count,
                       Archives archives) {
  static Lookup look;  // too large for the stack of every platform
  look = {};
  look.kind = archives == Archives::kAll ? &EVERY_ARCHIVE_KIND : &NUMBERED_KIND;
  look.folders = folders;
  look.budget = DIRECTORY_BUDGET;
  bool named[MAP_SLOT_COUNT];
  NameSlots(&look, named);
  for (int f = 0; f < count; ++f) {
    WantIn(&look, f, named);
    ReadFolder(&look, f);
  }
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    named[n] = named[n] && !look.best[n].there;
  }
  for (int f = 0; f < count; ++f) {
    WantIn(&look, f, named);
    if (AnyWanted(&look)) LookForHints(&look, f);
  }
  if (look.notes_hidden > 0) {
    char line[LINE_SIZE];
    FormatLine(line, "Note: and %d more archives could not be read\n",
               look.notes_hidden);
    WriteText(stderr, line);
  }
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (look.best[n].there) {
      CheckCopy(&look, n);
    } else if (named[n] && look.hint[n][0] != '\0') {
      std::memcpy(column[n], look.hint[n], sizeof look.hint[n]);
    }
  }
  return look.stops      ? ServerStart::kStops
         : look.unlisted ? ServerStart::kUnlisted
                         : ServerStart::kStarts;
}

MapState MapStateOf(int n) { return state[n]; }

const char* MapColumn(int n) { return column[n]; }
