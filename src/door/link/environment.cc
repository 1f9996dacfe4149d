#include "door/link/environment.h"

#include <string>

#include "door/info/door_info.h"
#include "door/link/watchdogs.h"
#include "platform/process_info.h"
#include "platform/wait.h"
#include "util/text_numbers.h"

namespace {

std::string Version(int major, int minor) { return NumberText(major) + "." + NumberText2(minor); }

bool WindowsEnhanced(int major) { return major != 0x00 && major != 0x01 && major != 0x80 && major != 0xFF; }

}  // namespace

EnvironmentAnswers HostEnvironmentAnswers() {
  EnvironmentAnswers answers;
  std::string name;
  HostSystemVersion(name, answers.dos_major, answers.dos_minor);
  return answers;
}

void DetectEnvironmentFrom(const EnvironmentAnswers& a) {
  DoorInfo.MultitaskerKind = kPlainDos;
  DoorInfo.DesqviewWindow = 0;
  if (a.dos_major >= 10) {
    DoorInfo.MultitaskerKind = kOs2;
    DoorInfo.OsName = "OS/2 v" + Version(a.dos_major / 10, a.dos_minor);
  } else if (a.desqview) {
    DoorInfo.OsName = "DESQview v" + Version(a.desqview_major, a.desqview_minor);
    DoorInfo.MultitaskerKind = kDesqview;
    DoorInfo.DesqviewWindow = static_cast<std::uint16_t>(a.desqview_window);
  } else if (WindowsEnhanced(a.windows_major)) {
    DoorInfo.OsName = "Windows v" + Version(a.windows_major, a.windows_minor);
    DoorInfo.MultitaskerKind = kWindows;
  } else {
    DoorInfo.OsName = "DOS v" + Version(a.dos_major, a.dos_minor);
  }
}

void DetectEnvironment() { DetectEnvironmentFrom(HostEnvironmentAnswers()); }

// Every kind gives the processor away the same way on the host: sleep until
// a key or a byte from the caller arrives, or until the watchdogs' seconds
// clock next moves.
void ReleaseTimeSlice() { HostWaitForInput(WatchdogMsToNextTick()); }
