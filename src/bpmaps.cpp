// bpmaps: shows the ten map names of a progs.dat as a map list, and what
// bpadmin would do with a map list on it. It never writes a byte of either.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common.h"
#include "driver.h"
#include "maplist.h"
#include "maps.h"
#include "platform.h"
#include "slots.h"

namespace {

constexpr char USAGE[] =
    "Usage: bpmaps show [PROGS] | check [--maps DIR]... [--all-archives] "
    "[LIST [PROGS]] | -h | --help | --version\n";

constexpr char HELP[] =
    "\n"
    "Shows the map names of a Brawlpit progs.dat and tries a map list on it,\n"
    "without ever writing a byte of either file.\n"
    "\n"
    "  show [PROGS]          print the ten map names of PROGS (default:\n"
    "                        progs.dat) as a map list that bpadmin reads back\n"
    "  check [LIST [PROGS]]  do what bpadmin does with the map list LIST\n"
    "                        (default: bpmaps.cfg) and PROGS, short of the\n"
    "                        write, and show what would change: exits 0\n"
    "                        exactly when bpadmin would say Done., but for a\n"
    "                        storage fault during the write itself (a full\n"
    "                        disk on a copy-on-write file system, an I/O\n"
    "                        error), and for a closed or failing standard\n"
    "                        output of check's own, which fails check and\n"
    "                        not bpadmin; with --maps, also only when the\n"
    "                        server plays every named map\n"
    "  --maps DIR, --maps=DIR\n"
    "                        with check, also say whether the server plays\n"
    "                        each named map: the copy it loads from the\n"
    "                        game folder DIR (the one that holds maps/),\n"
    "                        whether that copy loads, and whether its\n"
    "                        console passes the name; repeat it for each\n"
    "                        folder the server reads, in its order, at most\n"
    "                        16: a per-user folder first, then the mod, then\n"
    "                        the base\n"
    "  --all-archives        with --maps, follow a server that reads every\n"
    "                        *.pak and *.pk3, loads the loose maps/NAME.bsp\n"
    "                        first and matches names in any case; without\n"
    "                        it, one that reads pak0.pak, pak1.pak, ... and\n"
    "                        loads the highest-numbered copy first\n"
    "  -h, --help            print this help\n"
    "  --version             print the version\n"
    "  --                    take every later argument as a path\n"
    "\n"
    "In the game's folder, store a rotation only when the server has every\n"
    "map and can play it, here or in the base folder it also reads:\n"
    "  bpmaps check --maps . --maps ../base && bpadmin\n";

constexpr const char* NO_PATH = nullptr;

const char* list_path = "";  // of check, named by its note

// Prints "bpmaps: ", the problem and the usage on stderr, and ends with 2.
[[noreturn, gnu::format(printf, 1, 2)]] void UsageError(const char* format,
                                                        ...) {
  char line[LINE_SIZE];
  va_list args;
  va_start(args, format);
  FormatLineV(line, format, args);
  va_end(args);
  WriteText(stderr, "bpmaps: ");
  WriteText(stderr, line);
  WriteText(stderr, USAGE);
  EndRun(2);
}

// Prints text on stdout and ends the run, which fails if it was not written.
[[noreturn]] void PrintAndEnd(const char* text) {
  WriteText(stdout, text);
  EndRun(0);
}

// Prints the map list of the progs.dat at path, then fails if any slot of it
// could not be written back by that list. A terminal gets odd bytes made
// visible; a file or a pipe gets them exactly.
void Show(const char* path) {
  std::FILE* stream = OpenFile(path, Access::kReadOnly);
  ReadHead(stream, path, progs_image);
  std::fclose(stream);  // only read: nothing to lose
  RequireSlots(path);
  char list[MAP_LIST_SIZE];
  const int fault = WriteMapList(
      list, IsTerminal(stdout) ? Quoting::kVisible : Quoting::kExact);
  char header[LINE_SIZE];
  FormatLine(header, "// Map list of %s, written by bpmaps show\n", path);
  WriteText(stdout, header);
  WriteText(stdout, list);
  if (fault != NO_SLOT) {
    FatalError("Map slot %d cannot be written back\n", fault);
  }
}

// For a map list saved as UTF-16 or with a byte order mark, how to save it.
const char* EncodingNote() {
  static char note[LINE_SIZE];
  if (!MapListIsUtf16OrMarked()) return "";
  FormatLine(note,
             "Note: %s is saved as UTF-16 or starts with a byte order mark; "
             "save it as ANSI, or as UTF-8 without the mark\n",
             list_path);
  return note;
}

// The folders of --maps, and which of their archives count.
const char* map_folders[MAX_MAP_FOLDERS];
int map_folder_count = 0;
Archives archives = Archives::kNumbered;

// Adds to line each slot whose map is in state, as "Label: N (slots a, b)."
// with the label after a first sentence in lower case; returns how many.
int CountSlots(char (&line)[LINE_SIZE], MapState state, const char* label) {
  char slots[MAP_SLOT_COUNT * sizeof ", 9"] = "";
  int count = 0;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    if (MapStateOf(n) != state) continue;
    const std::size_t end = std::strlen(slots);
    std::snprintf(slots + end, sizeof slots - end, "%s%d",
                  count == 0 ? "" : ", ", n);
    ++count;
  }
  if (count > 0) {
    const std::size_t end = std::strlen(line);
    std::snprintf(line + end, sizeof line - end, "%s%s: %d (%s %s).",
                  end == 0 ? "" : " ", label, count,
                  count == 1 ? "slot" : "slots", slots);
  }
  return count;
}

// Prints after the table whether the server plays every named map, and
// why not; true if it does.
bool PrintMapsPlayed(ServerStart start) {
  char line[LINE_SIZE] = "";
  const int unplayed =
      CountSlots(line, MapState::kMissing, "Maps not found") +
      CountSlots(line, MapState::kCannotLoad, "Maps that cannot load") +
      CountSlots(line, MapState::kSplit, "Names the console splits");
  if (start != ServerStart::kStarts) {
    const std::size_t end = std::strlen(line);
    std::snprintf(line + end, sizeof line - end, "%s%s", end == 0 ? "" : " ",
                  start == ServerStart::kStops
                      ? "The server stops at start-up on an archive."
                      : "A folder could not be listed: not every archive the "
                        "server reads was read.");
  }
  if (line[0] == '\0') {
    Print(stdout, "Every named map was found.\n");
  } else {
    Print(stdout, "%s\n", line);
  }
  return unplayed == 0 && start == ServerStart::kStarts;
}

// Notes each name of the map list that a server's console does not pass
// whole to its map switch.
void NoteConsoleFaults() {
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    const char* name = progs_image + SlotPosition(n);
    char why[CONSOLE_FAULT_SIZE];
    if (name[0] == '\0' || !ConsoleFault(name, why)) continue;
    char quoted[QUOTED_NAME_SIZE];
    QuoteMapName(name, Quoting::kVisible, quoted);
    char line[LINE_SIZE];
    FormatLine(line,
               "Note: the server's console does not pass slot %d's name %s "
               "whole: %s\n",
               n, quoted, why);
    WriteText(stderr, line);
  }
}

// Runs bpadmin's own steps on list and progs, short of the write: closing
// a stream that was only read writes nothing. Prints each slot's name
// before and after and, with --maps, the copy of its map the server loads;
// fails when the server would not play every named map.
void Check(const char* list, const char* progs) {
  list_path = list;
  SetErrorNote(EncodingNote);
  SlotContents before;
  std::fclose(PrepareWrite(progs, list, Progress::kQuiet, &before).stream);
  NoteConsoleFaults();
  const bool maps = map_folder_count > 0;
  const ServerStart start =
      maps ? LookUpMaps(map_folders, map_folder_count, archives)
           : ServerStart::kStarts;
  Print(stdout, maps ? "  slot  %-18s %-18s %s\n" : "  slot  %-18s %s\n", "now",
        "after", "map");
  int changes = 0;
  for (int n = 0; n < MAP_SLOT_COUNT; ++n) {
    const char* after = progs_image + SlotPosition(n);
    char now_quoted[QUOTED_NAME_SIZE];
    char after_quoted[QUOTED_NAME_SIZE];
    QuoteMapName(before[n], Quoting::kVisible, now_quoted);
    QuoteMapName(after, Quoting::kVisible, after_quoted);
    const bool changed = std::memcmp(before[n], after, sizeof before[n]) != 0;
    changes += changed ? 1 : 0;
    if (maps) {
      Print(stdout, "%c %4d  %-18s %-18s %s\n", changed ? '*' : ' ', n,
            now_quoted, after_quoted, MapColumn(n));
    } else {
      Print(stdout, "%c %4d  %-18s %s\n", changed ? '*' : ' ', n, now_quoted,
            after_quoted);
    }
  }
  Print(stdout, "Slots that change: %d of %d.\n", changes, MAP_SLOT_COUNT);
  if (maps && !PrintMapsPlayed(start)) EndRun(1);
}

// True when arg is exactly word.
bool IsWord(const char* arg, const char* word) {
  return std::strcmp(arg, word) == 0;
}

constexpr char MAPS_OPTION[] = "--maps";
constexpr std::size_t MAPS_LENGTH = sizeof MAPS_OPTION - 1;

// Takes --maps DIR, --maps=DIR or --all-archives at argv[i], stepping i over
// DIR; false for any other word.
bool TakeCheckOption(int argc, char** argv, int& i) {
  const char* arg = argv[i];
  if (IsWord(arg, "--all-archives")) {
    archives = Archives::kAll;
    return true;
  }
  if (std::strncmp(arg, MAPS_OPTION, MAPS_LENGTH) != 0 ||
      (arg[MAPS_LENGTH] != '\0' && arg[MAPS_LENGTH] != '=')) {
    return false;
  }
  const char* folder =
      arg[MAPS_LENGTH] == '=' ? arg + MAPS_LENGTH + 1 : nullptr;
  if (folder == nullptr && i + 1 < argc) folder = argv[++i];
  if (folder == nullptr) UsageError("option '--maps' needs a folder\n");
  if (folder[0] == '\0') UsageError("the folder name of --maps is empty\n");
  if (map_folder_count == MAX_MAP_FOLDERS) {
    UsageError("at most %d folders with --maps\n", MAX_MAP_FOLDERS);
  }
  map_folders[map_folder_count++] = folder;
  return true;
}

// Reads the command line as GNU tools do: acts on the first option that
// stands before "--", and keeps the first three other words in words, the
// command and its paths. Returns how many other words there were.
int ReadWords(int argc, char** argv, const char* (&words)[3]) {
  int count = 0;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && IsWord(arg, "--")) {
      options = false;
    } else if (options && (IsWord(arg, "--help") || IsWord(arg, "-h") ||
                           IsPlatformHelpWord(arg))) {
      WriteText(stdout, USAGE);
      PrintAndEnd(HELP);
    } else if (options && IsWord(arg, "--version")) {
      PrintAndEnd("bpmaps " BPMAPS_VERSION "\n");
    } else if (options && TakeCheckOption(argc, argv, i)) {
      // --maps DIR, --maps=DIR or --all-archives
    } else if (options && IsWord(arg, "-")) {
      UsageError("'-' is no file: bpmaps reads named files, as bpadmin does\n");
    } else if (options && arg[0] == '-') {
      UsageError("unknown option '%s'\n", arg);
    } else if (count > 0 && arg[0] == '\0') {
      UsageError("an empty path names no file\n");
    } else {
      if (count < 3) words[count] = arg;
      ++count;
    }
  }
  return count;
}

// The path given, or the name bpadmin uses.
const char* PathOr(const char* given, const char* name) {
  return given != NO_PATH ? given : name;
}

}  // namespace

int main(int argc, char** argv) {
  // Its output is all bpmaps gives: a closed stdout fails the run.
  if (StartRun()) FatalError("Cannot write standard output\n");
  UseUtf8Arguments(argc, argv);
  const char* words[] = {"", NO_PATH, NO_PATH};
  const int count = ReadWords(argc, argv, words);
  const char* command = words[0];
  const bool show = IsWord(command, "show");
  if (count == 0) {
    WriteText(stderr, USAGE);
    EndRun(2);
  }
  if (!show && !IsWord(command, "check")) {
    UsageError("unknown command '%s'\n", command);
  }
  if (count > (show ? 2 : 3)) {
    UsageError("too many arguments for %s\n", command);
  }
  if (show && map_folder_count > 0) {
    UsageError("--maps is an option of check\n");
  }
  if (archives == Archives::kAll && map_folder_count == 0) {
    UsageError("--all-archives needs --maps\n");
  }
  for (int f = 0; f < map_folder_count; ++f) {
    if (!IsFolder(map_folders[f])) UsageError("no folder %s\n", map_folders[f]);
  }
  const char* progs = PathOr(words[show ? 1 : 2], "progs.dat");
  if (show) {
    Show(progs);
  } else {
    Check(PathOr(words[1], "bpmaps.cfg"), progs);
  }
  EndRun(0);
}
