// The platform functions for POSIX systems: Linux and its kin.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common.h"
#include "platform.h"

namespace {

constexpr char NULL_DEVICE[] = "/dev/null";

}  // namespace

bool GuardStandardStreams() {
  bool stdout_was_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    stdout_was_closed = stdout_was_closed || fd == 1;
    // open takes the lowest free descriptor: this one.
    if (open(NULL_DEVICE, O_RDWR) != fd) {
      FatalError("Cannot open %s in place of a closed standard stream\n",
                 NULL_DEVICE);
    }
  }
  return stdout_was_closed;
}

void IgnoreWriteSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

// The words are the bytes the system passed, which its calls take back.
void UseUtf8Arguments(int& /*argc*/, char**& /*argv*/) {}

std::FILE* OpenRegularFile(const char* path, Access access) {
  const bool for_update = access == Access::kUpdate;
  // O_NONBLOCK: a FIFO or a device is refused, never waited on, and
  // O_NOCTTY: a terminal never becomes the run's controlling one.
  const int fd =
      open(path, (for_update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info = {};
  std::FILE* stream = nullptr;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      fcntl(fd, F_SETFL, 0) == 0) {
    stream = fdopen(fd, for_update ? "r+b" : "rb");
  }
  if (stream == nullptr) close(fd);
  return stream;
}

bool SyncFile(std::FILE* stream) { return fsync(fileno(stream)) == 0; }

bool MayWriteFileUpTo(std::uint64_t size, std::uint64_t& limit) {
  rlimit file_size = {};
  // Without an answer, the write itself is still checked.
  if (getrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
      file_size.rlim_cur == RLIM_INFINITY || file_size.rlim_cur >= size) {
    return true;
  }
  limit = file_size.rlim_cur;
  return false;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

// A terminal shows UTF-8 as it is.
void WriteText(std::FILE* stream, const char* text) {
  std::fputs(text, stream);
}

// A terminal outlives the programs run in it.
void HoldOwnConsoleWindow() {}

bool IsPlatformHelpWord(const char* /*word*/) { return false; }

FileType OpenInput(const char* path, InputFile& file) {
  // O_NONBLOCK: a FIFO opens at once, and is then refused.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ||
                   errno == ELOOP
               ? FileType::kMissing
               : FileType::kDenied;
  }
  struct stat info = {};
  FileType type = FileType::kDenied;
  if (fstat(fd, &info) == 0) {
    type = S_ISREG(info.st_mode)    ? FileType::kFile
           : S_ISDIR(info.st_mode)  ? FileType::kFolder
           : S_ISFIFO(info.st_mode) ? FileType::kFifo
                                    : FileType::kDevice;
  }
  if (type != FileType::kFile) {
    close(fd);
    return type;
  }
  file = {fd, static_cast<std::uint64_t>(info.st_size)};
  return type;
}

bool ReadAt(const InputFile& file, std::uint64_t offset, char* buffer,
            std::size_t size) {
  const auto fd = static_cast<int>(file.handle);
  while (size > 0) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - size) return false;
    const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    const auto count = static_cast<std::size_t>(got);
    buffer += count;
    offset += count;
    size -= count;
  }
  return true;
}

void CloseInput(const InputFile& file) { close(static_cast<int>(file.handle)); }

// A backslash is a byte of a name here.
char SeparatorUnder(const char* /*folder*/) { return '/'; }

bool IsFolder(const char* path) {
  struct stat info = {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool ListFolder(const char* path,
                void (*visit)(const char* name, void* context), void* context) {
  DIR* folder = opendir(path);
  if (folder == nullptr) return false;
  for (;;) {
    errno = 0;  // readdir ends with nullptr, and sets errno only on an error
    const dirent* entry = readdir(folder);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
      visit(name, context);
    }
  }
  const bool listed = errno == 0;
  closedir(folder);
  return listed;
}
