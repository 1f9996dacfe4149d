#include "os/plain_text.h"

#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/inside_path.h"

std::string ZeroPaddedDecimal(long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld", width, value);
  return text;
}

std::string ZeroPaddedHex(std::uint32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", width, static_cast<unsigned>(value));
  return text;
}

// strtol as the door needs it: digits only (no blanks, no sign but '-', no
// base prefix), and nothing taken when there are none.
long LeadingDecimal(const char* text, const char** end) {
  const char* p = text + (*text == '-' ? 1 : 0);
  if (*p < '0' || *p > '9') {
    *end = text;
    return 0;
  }
  char* stop = nullptr;
  errno = 0;
  const long value = std::strtol(text, &stop, 10);
  *end = stop;
  return value;
}

std::string SystemErrorText(int error) {
  // The door opens nothing in its directory through a symbolic link: that
  // is the only way it meets ELOOP.
  if (error == ELOOP) return "a symbolic link, not followed";
  if (error == kNotRegularFile) return "not a regular file";
  return std::strerror(error);
}

std::string ShownText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsControlByte(c)) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

void TellOnStderr(const std::string& text) { std::fprintf(stderr, "oyez: %s\n", ShownText(text).c_str()); }

std::uint32_t RandomWord() {
  std::uint32_t word = 0;
  if (getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word)) return word;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  word = static_cast<std::uint32_t>(ts.tv_nsec) ^ static_cast<std::uint32_t>(ts.tv_sec) * 2654435761u;
  return word;
}
