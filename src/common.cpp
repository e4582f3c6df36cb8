#include "common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

char progs_image[IMAGE_SIZE];
char config_text[IMAGE_SIZE];

namespace {

const char* NoNote() { return ""; }

const char* (*error_note)() = NoNote;  // what FatalError prints last

constexpr std::size_t HEX_SIZE = sizeof "\\xHH" - 1;  // of a byte in HEX_FORM

// The well-formed UTF-8 characters beyond ASCII, as Unicode tables them:
// the ranges of the first and the second byte, and the length; each later
// byte is 80 to BF. No overlong form, surrogate or code point past U+10FFFF
// fits a row, and neither do the C1 controls, C2 80 to C2 9F.
struct Utf8Form {
  unsigned char first_low, first_high, second_low, second_high;
  std::size_t length;
};
constexpr Utf8Form UTF8_FORMS[] = {
    {0xC2, 0xC2, 0xA0, 0xBF, 2},  // U+00A0 to U+00BF: past the C1 controls
    {0xC3, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};
constexpr unsigned char FIRST_HIGH_BYTE = 0x80;  // the first beyond ASCII
constexpr unsigned char LAST_CONTINUATION = 0xBF;

// How many bytes from text on a terminal may take as they are: a printable
// ASCII character, or a well-formed UTF-8 character from U+00A0 on; 0 when
// the byte at text shows as \xHH. Never reads past a NUL, which fits no row.
std::size_t ShownAsIs(const unsigned char* text) {
  if (text[0] < FIRST_HIGH_BYTE) return IsControlByte(text[0]) ? 0 : 1;
  for (const Utf8Form& form : UTF8_FORMS) {
    if (text[0] < form.first_low || text[0] > form.first_high ||
        text[1] < form.second_low || text[1] > form.second_high) {
      continue;
    }
    for (std::size_t i = 2; i < form.length; ++i) {
      if (text[i] < FIRST_HIGH_BYTE || text[i] > LAST_CONTINUATION) return 0;
    }
    return form.length;
  }
  return 0;
}

}  // namespace

void FormatLineV(char (&out)[LINE_SIZE], const char* format, va_list args) {
  char text[LINE_SIZE];
  bool cut = std::vsnprintf(text, LINE_SIZE, format, args) >= LINE_SIZE;
  // A path from the command line, a file or a folder must never drive the
  // terminal: each byte that is neither printable ASCII nor in a UTF-8
  // letter shows as \xHH, never cut in two, and the final LF stays.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t end = 0;
  std::size_t i = 0;
  while (bytes[i] != '\0' && !(bytes[i] == '\n' && bytes[i + 1] == '\0')) {
    const std::size_t kept = ShownAsIs(bytes + i);
    // Room is always left for the LF and the NUL.
    if (end + (kept > 0 ? kept : HEX_SIZE) > LINE_SIZE - 2) {
      cut = true;
      break;
    }
    if (kept > 0) {
      std::memcpy(out + end, text + i, kept);
      end += kept;
      i += kept;
    } else {
      std::snprintf(out + end, HEX_SIZE + 1, HEX_FORM, bytes[i]);
      end += HEX_SIZE;
      ++i;
    }
  }
  // A line cut short still ends as a line.
  if (cut || bytes[i] == '\n') out[end++] = '\n';
  out[end] = '\0';
}

void FormatLine(char (&out)[LINE_SIZE], const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatLineV(out, format, args);
  va_end(args);
}

void Print(std::FILE* stream, const char* format, ...) {
  char text[LINE_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, LINE_SIZE, format, args);
  va_end(args);
  WriteText(stream, text);
}

void SetErrorNote(const char* (*note)()) { error_note = note; }

void FatalError(const char* format, ...) {
  // Where both streams share a console, the progress lines come first.
  std::fflush(stdout);
  char line[LINE_SIZE];
  va_list args;
  va_start(args, format);
  FormatLineV(line, format, args);
  va_end(args);
  WriteText(stderr, "Error: ");
  WriteText(stderr, line);
  WriteText(stderr, error_note());
  EndRun(1);
}

void RequireStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    FatalError("Cannot write standard output\n");
  }
}

bool StartRun() {
  const bool stdout_was_closed = GuardStandardStreams();
  IgnoreWriteSignals();
  return stdout_was_closed;
}

void EndRun(int status) {
  // A run whose output was lost has failed, however well the rest went.
  if (status == 0) RequireStandardOutput();
  HoldOwnConsoleWindow();
  std::exit(status);
}
