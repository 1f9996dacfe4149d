#include "util/clock_strings.h"

#include "console/console.h"
#include "os/clock.h"
#include "os/dos_files.h"

namespace {

// Two digits at least: a one-digit number gets a "0" in front.
std::string TwoDigits(int n) {
  std::string text = WordText(static_cast<std::uint16_t>(n));
  return text.size() == 1 ? "0" + text : text;
}

// The clock face: 0..11 (midnight to before noon) are "a", 12..23 "p",
// and both 0 and 12 read as "12".
int HourOnFace(int hour) {
  const int h = hour % 12;
  return h == 0 ? 12 : h;
}

char HourSuffix(int hour) { return hour < 12 ? 'a' : 'p'; }

}  // namespace

Text TimeString() {
  const LocalTime now = ClockLocalTime();
  return Text(TwoDigits(HourOnFace(now.hour)) + ":" + TwoDigits(now.minute) +
              HourSuffix(now.hour));
}

Text DateString() {
  const LocalTime now = ClockLocalTime();
  return Text(TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" +
              WordText(static_cast<std::uint16_t>(now.year)).str());
}

Text WordText(std::uint16_t n) { return Text(std::to_string(n)); }

bool FileExists(const std::string& name) { return DosFileOpens(name); }

// The host console is a colour text screen.
int VideoMode() { return 3; }

void HideCursor(Console& console) { console.SetCursorVisible(false); }

void ShowCursor(Console& console) { console.SetCursorVisible(true); }
