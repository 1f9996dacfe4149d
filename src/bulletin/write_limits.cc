// Before the composer: who may write (the security level the sysop asks
// for) and how often (minutes between one caller's saves). The caller is
// known by the name in the drop file, whatever name a message was signed
// with.
#include <string>

#include "bulletin/activity_log.h"
#include "bulletin/composer_stages.h"
#include "host/console_echo.h"
#include "host/host.h"
#include "os/clock.h"
#include "store/save_times.h"
#include "util/clock_strings.h"
#include "util/text_numbers.h"

namespace {

const char* const kSaveTimesFile = "OYEZ.WHO";
const char* const kPrompt = "[Press Any Key]: ";

std::int32_t WriteLevel(const DoorInfo& door) { return TextNumber(door.host.Setting("write_level")); }
std::int64_t WriteEverySeconds(const DoorInfo& door) {
  return static_cast<std::int64_t>(TextNumber(door.host.Setting("write_every"))) * 60;
}

std::string Minutes(std::int64_t count) { return std::to_string(count) + (count == 1 ? " Minute" : " Minutes"); }

bool LevelAllows(DoorInfo& door, ActivityLog& log) {
  const std::int32_t needed = WriteLevel(door);
  if (door.Caller.SecurityLevel >= needed) return true;
  log.LogLine(TimeString() + " - " + door.Caller.UserName.str() + " May NOT Write: Security Level " +
              std::to_string(door.Caller.SecurityLevel) + ", " + std::to_string(needed) + " is Needed..");
  ComposerNotice(door, "Sorry! Writing a Message Needs a Higher Security Level..", kPrompt);
  return false;
}

// A record that cannot be read lets the caller write: the sysop hears why.
bool OftenEnough(DoorInfo& door, ActivityLog& log) {
  const std::int64_t every = WriteEverySeconds(door);
  if (every == 0) return true;
  std::vector<SaveTime> times;
  std::string reason;
  if (!SaveTimesRead(kSaveTimesFile, times, reason)) {
    HostNoteFile(kSaveTimesFile, reason + "; the caller may write");
    return true;
  }
  const std::int64_t last = SaveTimesLast(times, door.Caller.UserName.str());
  if (last < 0) return true;
  const std::int64_t now = ClockEpochSeconds();
  // A save the clock now puts in the future (it was set back) counts as now.
  const std::int64_t waited = now > last ? now - last : 0;
  if (waited >= every) return true;
  const std::int64_t left = (every - waited + 59) / 60;
  log.LogLine(TimeString() + " - " + door.Caller.UserName.str() + " May NOT Write Yet: " + Minutes(left) +
              " to Wait..");
  ComposerNotice(door, "You Have Written a Message Not Long Ago! /*/ Please Wait " + Minutes(left) + "..", kPrompt);
  return false;
}

}  // namespace

bool WritingAllowed(DoorInfo& door, ActivityLog& log) { return LevelAllows(door, log) && OftenEnough(door, log); }

std::string NoteSaveTime(DoorInfo& door) {
  const std::int64_t every = WriteEverySeconds(door);
  std::string reason;
  if (every == 0 || SaveTimesRecord(kSaveTimesFile, door.Caller.UserName.str(), ClockEpochSeconds(), every, reason))
    return "";
  HostNoteFile(kSaveTimesFile, reason);
  return TimeString() + " - The Time of This Save Could NOT be Kept! " + reason;
}
