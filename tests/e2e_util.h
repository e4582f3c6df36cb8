#ifndef BPADMIN_E2E_UTIL_H_
#define BPADMIN_E2E_UTIL_H_

// Runs the built bpadmin, without arguments, and bpmaps in a fresh directory
// holding crafted progs.dat and bpmaps.cfg files, and checks stdout, stderr,
// the exit status, and the bytes and length of progs.dat afterwards.
//
// BPADMIN_EXE in the environment names another bpadmin to test, and
// BPADMIN_RUNNER a command that runs it (words split at spaces), as in
// BPADMIN_RUNNER=wine BPADMIN_EXE=bpadmin.exe for the Windows build; the
// bpmaps tested is the one beside it. An executable whose name ends in
// ".exe" must end each console line in CR LF.
// Run as root, the cases that need a file root could still open for writing
// run as nobody, with the WINEPREFIX of BPADMIN_NOBODY_WINEPREFIX when that
// is set, since wine refuses a prefix that another user owns.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// What the tool's stdout and stderr are: files the test reads, or one of
/// the hostile settings a careless caller may hand it.
enum class Console {
  kFiles,
  kStdoutClosed,
  kStderrClosed,
  kBothClosed,       // stdout and stderr
  kStdoutFull,       // every write fails with ENOSPC
  kStdoutNoReader,   // a pipe whose reader is gone
  kStdoutOverLimit,  // files of at most 40 bytes, SIGXFSZ at its default
  kSharedFile,       // stdout and stderr one file, as 2>&1 gives
  kTerminal,         // a pseudo-terminal, through script(1)
  kFiveDescriptors,  // at most five open at once
};

/// Which of the two programs a run starts.
enum class Program { kBpadmin, kBpmaps };

/// True when the tool tested is a Windows build, whose name ends in ".exe".
bool IsWindowsTool();

/// Whether the runner can hand the tool this console.
bool RunnerReproduces(Console console);

/// What a run gave.
struct Result {
  std::string out;
  std::string raw_out;  // stdout as the program wrote it
  std::string err;
  int status;             // exit status, or -1 when ended by a signal
  int signal_number = 0;  // that ended it: SIGALRM when it hung
};

/// Passes when a run exited with status; else says how it ended and what it
/// printed on both streams, for a run whose output a test goes on to read.
testing::AssertionResult Exited(const Result& result, int status);

/// Exited(result, 0), for a run whose output a test goes on to build on.
testing::AssertionResult Succeeded(const Result& result);

/// How a run is started.
struct RunOptions {
  Program program = Program::kBpadmin;
  std::vector<std::string> args = {};
  rlim_t file_size_limit = RLIM_INFINITY;  // SIGXFSZ stays at its default
  bool as_nobody = false;  // root opens read-only files for update anyway
  Console console = Console::kFiles;
};

/// Writes bytes into a new file at path.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

/// Writes at path a zip of zeros bytes of zeros, kept sparse, then an end
/// that claims one entry and a directory of claimed bytes before it.
void WriteSparseZip(const std::filesystem::path& path, std::uint64_t zeros,
                    std::uint64_t claimed);

/// The bytes of the file at path.
std::string ReadFile(const std::filesystem::path& path);

/// The bytes at offset..offset+count of a file.
std::string ReadAt(const std::filesystem::path& path, std::streamoff offset,
                   std::size_t count);

/// How a case lays out one of the two files.
enum class As {
  kFile,
  kMissing,
  kUnreadable,
  kReadOnly,
  kOpenToAll,
  kFifo,
  kAppendOnly  // chattr +a: only root can set it, where the file system can
};

/// Sets or clears the append-only attribute of path; false where it cannot.
bool SetAppendOnly(const std::filesystem::path& path, bool on);

/// Lays out the file at path as as says, holding bytes where it is a file.
void Make(const std::filesystem::path& path, As as, const std::string& bytes);

/// True when text holds lines, whole lines each, with or without their LF.
bool Shows(const std::string& text, std::string lines);

/// A fresh temporary folder for each test, with a work folder inside where
/// the programs run.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Empties the work folder for the next case.
  void ClearWork();

  std::filesystem::path Progs() const { return work_ / "progs.dat"; }
  std::filesystem::path Config() const { return work_ / "bpmaps.cfg"; }

  /// Writes both files into the work folder.
  void Prepare(const std::string& progs, const std::string& config);

  /// Runs a program in the work folder, as options say, and waits for it.
  Result Run(const RunOptions& options = {});

  /// Runs bpmaps with args.
  Result RunBpmaps(std::vector<std::string> args, bool as_nobody = false,
                   Console console = Console::kFiles);

  std::filesystem::path root_;
  std::filesystem::path work_;
};

#endif  // BPADMIN_E2E_UTIL_H_
