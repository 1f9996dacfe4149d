/*
 * Turns numbers, error codes and raw bytes into text, reads a number off the front of a string,
 * and supplies a 32-bit random word. The functions keep no state of their own between calls. Both
 * number formatters collect digits backwards in a fixed buffer and append them in reverse; the
 * width is a minimum, so a longer number is not cut.
 */
#include "platform/plain_text.h"

#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/inside_path.h"

std::string ZeroPaddedDecimal(long value, int width) {
  // Digits from the least significant, of the magnitude as unsigned so that
  // LONG_MIN has one.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string out;
  if (value < 0) out += '-';
  // The sign counts towards the width: -5 at width 3 leaves room for one zero and gives "-05".
  const int zeros = width - count - (value < 0 ? 1 : 0);
  if (zeros > 0) out.append(static_cast<std::size_t>(zeros), '0');
  while (count > 0) out += digits[--count];
  return out;
}

std::string ZeroPaddedHex(std::uint32_t value, int width) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0);
  std::string out;
  if (width > count) out.append(static_cast<std::size_t>(width - count), '0');
  while (count > 0) out += digits[--count];
  return out;
}

long LeadingDecimal(const char* text, const char** end) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  // A lone minus is not consumed: end goes back to text, which tells "no number" from a real 0.
  if (*p < '0' || *p > '9') {
    *end = text;
    return 0;
  }
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    // Tested before multiplying, since signed overflow is undefined. Once at LONG_MAX the value
    // stays there while further digits are still skipped, so results stop at LONG_MAX and
    // -LONG_MAX.
    if (value > (LONG_MAX - digit) / 10) value = LONG_MAX;
    else value = value * 10 + digit;
  }
  *end = p;
  return negative ? -value : value;
}

std::string SystemErrorText(int error) {
  // The door opens nothing in its directory through a symbolic link: that
  // is the only way it meets ELOOP.
  if (error == ELOOP) return "a symbolic link, not followed";
  if (error == kNotRegularFile) return "not a regular file";
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // The untranslated text, without the message catalogue lookup that
  // strerror makes even in the C locale.
  if (const char* text = strerrordesc_np(error)) return text;
  return "Unknown error " + ZeroPaddedDecimal(error, 0);
#else
  return std::strerror(error);
#endif
}

std::string ShownText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 128 up pass unchanged, which keeps UTF-8 intact; a line feed becomes \x0a.
    if (byte >= 32 && byte != 127) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

std::uint32_t RandomWord() {
  std::uint32_t word = 0;
  // Without GRND_NONBLOCK this could wait early in boot for the kernel's pool; a failed or short
  // read falls back to the clock.
  if (getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word)) return word;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  word = static_cast<std::uint32_t>(ts.tv_nsec) ^ static_cast<std::uint32_t>(ts.tv_sec) * 2654435761u;
  return word;
}
