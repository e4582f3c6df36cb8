#ifndef BPADMIN_PLATFORM_H_
#define BPADMIN_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// Opens the null device on closed standard streams, or ends the run; true
/// when standard output was one of them.
bool GuardStandardStreams();

/// Makes a write past the file-size limit or into a lone pipe fail, not kill.
void IgnoreWriteSignals();

/// Replaces argv by the command line's own words in UTF-8, where they differ.
void UseUtf8Arguments(int& argc, char**& argv);

/// How a file is opened: for update (reading and writing), or to read only.
enum class Access : std::uint8_t { kUpdate, kReadOnly };

/// Opens the regular file at path without waiting on it; nullptr otherwise.
std::FILE* OpenRegularFile(const char* path, Access access);

/// Has storage take what was written to stream's file descriptor, not what
/// the stream still buffers; false when that failed.
bool SyncFile(std::FILE* stream);

/// True when the run may write a file as far as size bytes from its start;
/// otherwise false, with limit set to the file-size limit in bytes.
bool MayWriteFileUpTo(std::uint64_t size, std::uint64_t& limit);

/// True when stream is a terminal or a console, which a person reads.
bool IsTerminal(std::FILE* stream);

/// Writes text to stream: a console shows it as UTF-8, a file gets its bytes.
void WriteText(std::FILE* stream, const char* text);

/// Asks for Enter before a console window of the run's own, which a person
/// sees, closes with it.
void HoldOwnConsoleWindow();

/// True when word asks for help in this system's own way ("/?" on Windows).
bool IsPlatformHelpWord(const char* word);

/// What a path names, as a read-only open of it finds.
enum class FileType : std::uint8_t {
  kFile,     // a regular file, now open
  kMissing,  // nothing, or a name the system cannot take
  kFolder,
  kFifo,
  kDevice,
  kDenied,  // there, but it cannot be opened
};

/// A file open to read: the system's handle of it, and its length.
struct InputFile {
  std::intptr_t handle;
  std::uint64_t length;
};

/// Opens path to read as a program's plain open does, never waiting on a
/// FIFO or a device; only a regular file is left open, in file.
FileType OpenInput(const char* path, InputFile& file);

/// Reads size bytes at offset of file into buffer, in one call where the
/// system allows it; false unless all were read. Moves no file position.
bool ReadAt(const InputFile& file, std::uint64_t offset, char* buffer,
            std::size_t size);

/// Closes a file that OpenInput opened.
void CloseInput(const InputFile& file);

/// The separator a path under folder takes: a backslash on Windows when the
/// last separator folder holds is one, '/' everywhere else.
char SeparatorUnder(const char* folder);

/// True when path names a folder, or a link to one.
bool IsFolder(const char* path);

/// Calls visit with context and the name of each entry of the folder at
/// path but "." and "..": the system's own bytes on POSIX, UTF-8 on
/// Windows. False when the folder cannot be listed to its end.
bool ListFolder(const char* path,
                void (*visit)(const char* name, void* context), void* context);

#endif  // BPADMIN_PLATFORM_H_
