// The door unit's operations in their old form, on the process's door.
#include "door/link/ansi_detect.h"
#include "door/link/charset_probe.h"
#include "door/link/door_init.h"
#include "door/link/drop_file.h"
#include "door/link/environment.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "door/link/spinner_wait.h"
#include "door/link/watchdogs.h"

#include "door/info/door.h"

// DoorInfo as an argument is the process's door object, not the type; passing it picks the
// overload that takes a door reference. Keep that argument in every wrapper, since without it the
// wrapper would match its own signature and call itself.
bool DetectAnsi() { return DetectAnsi(DoorInfo); }

void ProbeCharset() { ProbeCharset(DoorInfo); }

void DoorInit() { DoorInit(DoorInfo); }

// The result is dropped, so kResultFileNotFound does not reach users of this form; code that must
// know whether the file was read calls the form with a door.
void ReadDropFile(const std::string& directory) { ReadDropFile(DoorInfo, directory); }

void DetectEnvironmentFrom(const EnvironmentAnswers& answers) { DetectEnvironmentFrom(DoorInfo, answers); }

void DetectEnvironment() { DetectEnvironment(DoorInfo); }

void ReleaseTimeSlice() { ReleaseTimeSlice(DoorInfo); }

// A signal or a watchdog can end the wait by throwing CallEnded, so no key comes back in that
// case.
char GetKey() { return GetKey(DoorInfo); }

char PollKey() { return PollKey(DoorInfo); }

bool KeyReady() { return KeyReady(DoorInfo); }

bool RemoteKeyReady() { return RemoteKeyReady(DoorInfo); }

void FlushInput() { FlushInput(DoorInfo); }

void DrainOutput() { DrainOutput(DoorInfo); }

Text InputLine(int maximum, bool capitals) { return InputLine(DoorInfo, maximum, capitals); }

void WatchWithoutKey() { WatchWithoutKey(DoorInfo); }

// The answer is dropped here too: kResultNoDriver is seen only through the form with a door.
void StartLink(std::int32_t port, std::int32_t speed, const std::string& name, const std::string& second_name,
               std::int32_t seconds, std::uint8_t graphics, std::uint8_t status_row) {
  StartLink(DoorInfo, port, speed, name, second_name, seconds, graphics, status_row);
}

void StartLinkFromInfo(std::uint8_t status_row) { StartLinkFromInfo(DoorInfo, status_row); }

void SetDtr(bool raise) { SetDtr(DoorInfo, raise); }

// Throws nothing itself; the caller throws what it gets.
CallEnded DoorCallEnded(CallEnd reason) { return DoorCallEnded(DoorInfo, reason); }

int DoorFinish(const CallEnded& end) { return DoorFinish(DoorInfo, end); }

void SpinnerWait() { SpinnerWait(DoorInfo); }

Text TimeLeftString() { return TimeLeftString(DoorInfo); }

void WatchdogClockStep() { WatchdogClockStep(DoorInfo); }

void WatchdogChecks() { WatchdogChecks(DoorInfo); }

void WatchdogRestartClock() { WatchdogRestartClock(DoorInfo); }

int WatchdogMsToNextTick() { return WatchdogMsToNextTick(DoorInfo); }
