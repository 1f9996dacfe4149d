#include "control/startup_checks.h"

#include "bulletin/activity_log.h"
#include "console/console.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/drop_file.h"
#include "door/link/serial_link.h"
#include "host/console_echo.h"
#include "host/host.h"
#include "os/dos_files.h"
#include "util/clock_strings.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

const char* const kDropFileName = "DORINFO1.DEF";
const char* const kExitInfoName = "EXITINFO.BBS";

const char* const kRaHelp[] = {
    "Error Reading RemoteAccess Environment Variable!",
    "Set Your RA Environment!",
    "",
    "In Your AUTOEXEC.BAT, Enter a Line as Below..",
    "SET RA = < Path where RA.EXE is located >",
    "E.g. - SET RA = C:\\RA",
    "",
    "",
    "",
};

void ConsoleLine(DoorInfo& door, const std::string& text) {
  door.console.WriteBytes(text.data(), text.size());
  door.console.WriteLine();
}

// Why a file that was looked for does not open, in the system's words.
std::string WhyNotOpened(const std::string& name) {
  DosReader reader;
  DosOpenRead(reader, name, 1);
  DosClose(reader);
  return reader.error.empty() ? "could not be opened" : reader.error;
}

// A prefix that names a directory but lacks its trailing slash is the
// likeliest reason the drop file was not found: the hint names the fix.
std::string SlashHint(const std::string& prefix) {
  if (prefix.empty() || prefix.back() == '/' || !DosIsDirectory(prefix)) return "";
  return " (did you mean " + prefix + "/ ?)";
}

// The door's own refusal: the sysop sees the console even when no view
// showed it yet, standard error names the missing file (if any) and why,
// and the run is to end in the orderly way, with exit code 0.
CallEnded Refused(DoorInfo& door, const std::string& name, const std::string& reason) {
  HostShowConsoleNow(door.line, door.console);
  if (!name.empty()) HostNoteFile(name, reason);
  return {CallEnd::kRefused, 0};
}

void LogAborted(ActivityLog& log, const std::string& who_entered, const char* missing, const std::string& rule) {
  log.LogLines({TimeString() + " - " + who_entered + " Entered OYEZ but..",
            TimeString() + " - " + missing + " Was NOT Found!", TimeString() + " - OYEZ Aborted! ", rule});
  log.CloseLog();
}

// On the local console only: the link is not started and nothing is logged.
CallEnded RefuseWithoutRa(DoorInfo& door) {
  Alarm();
  door.console.PutChar(7);
  for (const char* line : kRaHelp) ConsoleLine(door, line);
  return Refused(door, "RA", "not set in the environment (any value will do)");
}

CallEnded RefuseWithoutDropFile(DoorInfo& door, ActivityLog& log) {
  const std::string name = DirectoryPrefix(door) + kDropFileName;
  door.console.ClearWindow();
  Alarm();
  door.console.SetAttr(15);
  ConsoleLine(door, "DORINFO1.DEF Was Not Found..");
  LogAborted(log, "Someone", kDropFileName, Replicate("\xC4", 78));
  door.console.WriteLine();
  door.console.WriteLine();
  return Refused(door, name, WhyNotOpened(name) + SlashHint(DirectoryPrefix(door)));
}

// On both screens: the link is started first so that the caller sees why.
CallEnded RefuseWithoutExitInfo(DoorInfo& door, ActivityLog& log, const std::string& name, const std::string& reason) {
  Alarm();
  StartLinkFromInfo(door, 0);
  ClearScreen(door);
  SetColor(door, 12);
  PrintLn(door, "\a\aAN ERROR HAS OCCURED!");
  SetColor(door, 15);
  Print(door, "File Error: ");
  SetColor(door, 11);
  PrintLn(door, "EXITINFO.BBS Was Not Found!");
  PrintLn(door, "");
  LogAborted(log, door.Caller.UserName, kExitInfoName, Replicate("-", 78));
  return Refused(door, name, reason);
}

// The first record, whole: a file that ends sooner, or a read that fails,
// stops the run as a file failure.
std::string ReadFirstRecord(DosReader& reader, const std::string& name) {
  std::string record;
  record.reserve(kExitInfoSize);
  while (record.size() < static_cast<std::size_t>(kExitInfoSize)) {
    const int c = DosReadByte(reader);
    if (c < 0) break;
    record.push_back(static_cast<char>(c));
  }
  const std::string error = reader.error;
  DosClose(reader);
  if (!error.empty()) throw FileFailure(name, error);
  if (record.size() < static_cast<std::size_t>(kExitInfoSize))
    throw FileFailure(name, "shorter than one record (" + std::to_string(record.size()) + " bytes)");
  return record;
}

}  // namespace

std::string ExitInfoAlias(const std::string& record) {
  constexpr std::size_t kAliasOffset = 507;
  if (record.size() <= kAliasOffset) return "";
  const std::size_t length = static_cast<unsigned char>(record[kAliasOffset]);
  return WithoutControlBytes(record.substr(kAliasOffset + 1, length));
}

std::string DirectoryPrefix(const DoorInfo& door) { return door.host.Argument(1); }

void CheckEnvironment(DoorInfo& door, ActivityLog& log) {
  const std::string ra = HostEnv("RA");
  const std::uint8_t drop_file = ReadDropFile(door, DirectoryPrefix(door));
  if (ra.empty()) throw RefuseWithoutRa(door);
  if (drop_file == kResultFileNotFound) throw RefuseWithoutDropFile(door, log);
}

// The file is only read: the host opens record files for reading alone.
std::string CheckExitInfo(DoorInfo& door, ActivityLog& log) {
  const std::string name = DirectoryPrefix(door) + kExitInfoName;
  DosReader reader;
  if (!DosOpenRead(reader, name, kExitInfoSize)) throw RefuseWithoutExitInfo(door, log, name, reader.error);
  return ReadFirstRecord(reader, name);
}

void Alarm() { HostAlarm(); }
