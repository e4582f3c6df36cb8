// The least a directory lookup over a folder of zip archives can cost: for
// each *.pk3 the folder lists, open it, take its size, read its last 22
// bytes, read the directory they point to, and close it. bench/run times
// bpmaps check --maps beside it. Prints how many directory bytes it read.
//   floor FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

char buffer[1 << 16];

std::uint32_t Get32(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DIR* folder = opendir(argv[1]);
  if (folder == nullptr) return 1;
  std::uint64_t total = 0;
  char path[4096];
  while (const dirent* entry = readdir(folder)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length < 4 || std::strcmp(entry->d_name + length - 4, ".pk3") != 0) {
      continue;
    }
    std::snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 22 ||
        pread(fd, buffer, 22, info.st_size - 22) != 22) {
      return 1;
    }
    const std::uint32_t size = Get32(buffer + 12);
    const std::uint32_t offset = Get32(buffer + 16);
    if (size > sizeof buffer ||
        pread(fd, buffer, size, offset) != static_cast<ssize_t>(size)) {
      return 1;
    }
    total += size;
    close(fd);
  }
  closedir(folder);
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}
