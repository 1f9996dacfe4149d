// The door unit's operations on the door they are handed, while their
// bodies still work on the process's door.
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

bool DetectAnsi(Door&) {
  return DetectAnsi();
}

void ProbeCharset(Door&) {
  ProbeCharset();
}

void DoorInit(Door&) {
  DoorInit();
}

std::uint8_t ReadDropFile(Door&, const std::string& directory) {
  ReadDropFile(directory);
  return DoorInfo.DoorResult;
}

void DetectEnvironmentFrom(Door&, const EnvironmentAnswers& answers) {
  DetectEnvironmentFrom(answers);
}

void DetectEnvironment(Door&) {
  DetectEnvironment();
}

void ReleaseTimeSlice(Door&) {
  ReleaseTimeSlice();
}

char GetKey(Door&) {
  return GetKey();
}

char PollKey(Door&) {
  return PollKey();
}

bool KeyReady(Door&) {
  return KeyReady();
}

bool RemoteKeyReady(Door&) {
  return RemoteKeyReady();
}

void FlushInput(Door&) {
  FlushInput();
}

void DrainOutput(Door&) {
  DrainOutput();
}

Text InputLine(Door&, int maximum, bool capitals) {
  return InputLine(maximum, capitals);
}

void WatchWithoutKey(Door&) {
  WatchWithoutKey();
}

std::uint8_t StartLink(Door&, std::int32_t port, std::int32_t speed, const std::string& name, const std::string& second_name, std::int32_t seconds, std::uint8_t graphics, std::uint8_t status_row) {
  StartLink(port, speed, name, second_name, seconds, graphics, status_row);
  return DoorInfo.DoorResult;
}

std::uint8_t StartLinkFromInfo(Door&, std::uint8_t status_row) {
  StartLinkFromInfo(status_row);
  return DoorInfo.DoorResult;
}

void SetDtr(Door&, bool raise) {
  SetDtr(raise);
}

CallEnded DoorCallEnded(Door&, CallEnd reason) {
  return DoorCallEnded(reason);
}

int DoorFinish(Door&, const CallEnded& end) {
  return DoorFinish(end);
}

void SpinnerWait(Door&) {
  SpinnerWait();
}

Text TimeLeftString(Door&) {
  return TimeLeftString();
}

void WatchdogClockStep(Door&) {
  WatchdogClockStep();
}

void WatchdogChecks(Door&) {
  WatchdogChecks();
}

void WatchdogRestartClock(Door&) {
  WatchdogRestartClock();
}

int WatchdogMsToNextTick(Door&) {
  return WatchdogMsToNextTick();
}
