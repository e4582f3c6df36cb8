#include "e2e_util.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

// The command that runs a program: the runner's words, then the executable.
std::vector<std::string> ToolCommand(Program program = Program::kBpadmin) {
  std::vector<std::string> command;
  const char* runner = std::getenv("BPADMIN_RUNNER");
  std::istringstream words(runner != nullptr ? runner : "");
  for (std::string word; words >> word;) command.push_back(word);
  const char* exe = std::getenv("BPADMIN_EXE");
  std::filesystem::path path = exe != nullptr ? exe : BPADMIN_EXE;
  if (program == Program::kBpmaps) {
    path.replace_filename("bpmaps" + path.extension().string());
  }
  command.push_back(path.string());
  return command;
}

// Console output with the platform's line ends made LF. Text with a bare LF
// from a Windows tool is returned as it is, so that it fails to compare.
std::string FromConsole(const std::string& text) {
  if (!IsWindowsTool() || std::regex_search(text, std::regex("(^|[^\r])\n"))) {
    return text;
  }
  return std::regex_replace(text, std::regex("\r\n"), "\n");
}

// The command run by script(1) on a pseudo-terminal of its own.
std::vector<std::string> InScript(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& word : command) line += " '" + word + "'";
  return {"script", "-qec", line, "/dev/null"};
}

// What a terminal shows: CR dropped, and the cursor moves that wine draws
// its console with taken out, a move forward as the spaces it stands for.
std::string AsTyped(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text.compare(i, 2, "\x1b[") != 0) {
      shown += text[i];
      continue;
    }
    std::size_t count = 0;
    for (i += 2; i < text.size() &&
                 ((text[i] >= '0' && text[i] <= ';') || text[i] == '?');
         ++i) {
      count = text[i] <= '9' ? count * 10 + std::size_t(text[i] - '0') : 0;
    }
    if (i < text.size() && text[i] == 'C') shown.append(count ? count : 1, ' ');
  }
  return shown;
}

// A run that has not ended by then has hung: it is killed, and fails.
constexpr unsigned RUN_TIMEOUT_SECONDS = 120;

}  // namespace

bool IsWindowsTool() {
  const std::string exe = ToolCommand().back();
  return exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
}

// Whether the runner can hand the tool this console. valgrind will not
// start without a stderr of its own, is itself ended by a file-size limit,
// and needs descriptors of its own, as wine does; wine turns a closed
// descriptor into a handle whose writes fail, where Windows itself drops the
// text sent to a missing one, and Windows has no file-size signal.
bool RunnerReproduces(Console console) {
  const bool closes = console == Console::kStdoutClosed ||
                      console == Console::kStderrClosed ||
                      console == Console::kBothClosed;
  const bool limited = console == Console::kStdoutOverLimit ||
                       console == Console::kFiveDescriptors;
  if ((closes || limited) && IsWindowsTool()) return false;
  return (console != Console::kStderrClosed &&
          console != Console::kBothClosed && !limited) ||
         ToolCommand().front().find("valgrind") == std::string::npos;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteSparseZip(const fs::path& path, std::uint64_t zeros,
                    std::uint64_t claimed) {
  std::string end = "PK\5\6" + std::string(18, '\0');
  PutNumber(end, 10, 1, 2);
  PutNumber(end, 12, claimed, 4);
  WriteFile(path, "");
  fs::resize_file(path, zeros);
  std::ofstream(path, std::ios::binary | std::ios::app) << end;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes at offset..offset+count of a file.
std::string ReadAt(const fs::path& path, std::streamoff offset,
                   std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Sets or clears the append-only attribute of path; false where it cannot.
bool SetAppendOnly(const fs::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

void Make(const fs::path& path, As as, const std::string& bytes) {
  // A read of /proc/self/mem at offset 0 fails with EIO; one of a FIFO waits.
  if (as == As::kUnreadable) fs::create_symlink("/proc/self/mem", path);
  if (as == As::kFifo) mkfifo(path.c_str(), 0666);
  if (as == As::kMissing || as == As::kUnreadable || as == As::kFifo) return;
  WriteFile(path, bytes);
  if (as == As::kReadOnly) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                              fs::perms::others_read);
  }
  if (as == As::kOpenToAll) fs::permissions(path, fs::perms::all);
}

// True when text holds lines, whole lines each, with or without their LF.
bool Shows(const std::string& text, std::string lines) {
  if (lines.empty() || lines.back() != '\n') lines += '\n';
  return ("\n" + text).find("\n" + lines) != std::string::npos;
}

void EndToEnd::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "bpadmin-XXXXXX");
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  work_ = root_ / "work";
  fs::create_directory(work_);
}

void EndToEnd::TearDown() {
  SetAppendOnly(Progs(), false);
  fs::remove_all(root_);
}

void EndToEnd::ClearWork() {
  SetAppendOnly(Progs(), false);
  fs::remove_all(work_);
  fs::create_directory(work_);
}

void EndToEnd::Prepare(const std::string& progs, const std::string& config) {
  WriteFile(Progs(), progs);
  WriteFile(Config(), config);
}

Result EndToEnd::Run(const RunOptions& options) {
  const fs::path out = root_ / "stdout";
  const fs::path err = root_ / "stderr";
  if (options.as_nobody) {
    fs::permissions(root_, fs::perms::all);
    fs::permissions(work_, fs::perms::all);
  }
  std::vector<std::string> command = ToolCommand(options.program);
  if (options.as_nobody) {
    // The build tree may sit in a folder that nobody cannot enter: run a
    // copy of the tool from the test's own folder instead.
    const fs::path copy = root_ / fs::path(command.back()).filename();
    fs::copy_file(command.back(), copy, fs::copy_options::overwrite_existing);
    command.back() = copy.string();
  }
  command.insert(command.end(), options.args.begin(), options.args.end());
  if (options.console == Console::kTerminal) command = InScript(command);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int pipe_fds[2] = {-1, -1};
    if (options.console == Console::kStdoutFull) {
      out_fd = open("/dev/full", O_WRONLY);
    } else if (options.console == Console::kStdoutNoReader &&
               pipe(pipe_fds) == 0 && close(pipe_fds[0]) == 0) {
      out_fd = pipe_fds[1];
    }
    const bool shared = options.console == Console::kSharedFile;
    if (chdir(work_.c_str()) != 0 || dup2(out_fd, 1) < 0 ||
        dup2(shared ? out_fd : err_fd, 2) < 0) {
      _exit(126);
    }
    // Only 0 to 2 stay open, so the tool's first file takes a closed one.
    for (int fd = 3; fd < 16; ++fd) close(fd);
    const bool both = options.console == Console::kBothClosed;
    if (both || options.console == Console::kStdoutClosed) close(1);
    if (both || options.console == Console::kStderrClosed) close(2);
    // Windows has no file-size signal: under wine the limit only makes a
    // write fail, as a full disk would.
    const rlim_t size = options.console == Console::kStdoutOverLimit
                            ? 40  // room for an error line, not for more
                            : options.file_size_limit;
    const rlimit limit = {size, size};
    if (size != RLIM_INFINITY &&
        ((IsWindowsTool() && signal(SIGXFSZ, SIG_IGN) == SIG_ERR) ||
         setrlimit(RLIMIT_FSIZE, &limit) != 0)) {
      _exit(126);
    }
    const rlimit five = {5, 5};
    if (options.console == Console::kFiveDescriptors &&
        setrlimit(RLIMIT_NOFILE, &five) != 0) {
      _exit(126);
    }
    alarm(RUN_TIMEOUT_SECONDS);
    // wine reads the words of the command line in the locale's encoding.
    setenv("LC_ALL", "C.UTF-8", 1);
    const char* prefix = std::getenv("BPADMIN_NOBODY_WINEPREFIX");
    if (options.as_nobody && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 ||
          setuid(NOBODY) != 0) {
        _exit(126);
      }
      if (prefix != nullptr) setenv("WINEPREFIX", prefix, 1);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string raw_out = ReadFile(out);
  return {options.console == Console::kTerminal ? AsTyped(raw_out)
                                                : FromConsole(raw_out),
          raw_out, FromConsole(ReadFile(err)),
          WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

testing::AssertionResult Exited(const Result& result, int status) {
  if (result.status == status) return testing::AssertionSuccess();
  testing::AssertionResult failed = testing::AssertionFailure();
  failed << "expected status " << status << "; the run ended with status "
         << result.status;
  if (result.signal_number != 0)
    failed << ", by signal " << result.signal_number;
  return failed << "\nstderr:\n" << result.err << "\nstdout:\n" << result.out;
}

testing::AssertionResult Succeeded(const Result& result) {
  return Exited(result, 0);
}

Result EndToEnd::RunBpmaps(std::vector<std::string> args, bool as_nobody,
                           Console console) {
  return Run({.program = Program::kBpmaps,
              .args = std::move(args),
              .as_nobody = as_nobody,
              .console = console});
}
