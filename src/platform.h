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

/// Reads size bytes at offset of stream into buffer; false unless all were.
bool ReadAt(std::FILE* stream, std::int64_t offset, char* buffer,
            std::size_t size);

/// The length of the file that stream reads, or -1 when it cannot be told.
std::int64_t FileLength(std::FILE* stream);

/// True when path names a folder, or a link to one.
bool IsFolder(const char* path);

/// Calls visit with the name of each entry of the folder at path but "." and
/// "..", as the system's bytes (UTF-8 on Windows); false when it cannot list.
bool ListFolder(const char* path, void (*visit)(const char* name));

#endif  // BPADMIN_PLATFORM_H_
