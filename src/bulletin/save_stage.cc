// The last stage: the three message files replace the current message as
// one, the log gets a copy, and the caller is told.
#include <cstdio>

#include "bulletin/activity_log.h"
#include "bulletin/composer_stages.h"
#include "bulletin/emotions.h"
#include "bulletin/message_files.h"
#include "bulletin/message_wait.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/link/key_input.h"
#include "host/console_echo.h"
#include "host/host.h"
#include "os/clock.h"
#include "store/message_history.h"
#include "store/message_store.h"
#include "util/clock_strings.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

// Where a message that could not be saved is kept, in the door directory.
const char* const kRejectedDirectory = "rejected";

// Where the replaced messages are kept, in the door directory, and how many.
const char* const kHistoryDirectory = "history";
constexpr long kHistoryDefault = 50;

// The history setting: a count of sets to keep (the settings give only a
// plain count, or "" for the default).
long HistoryLimit(const DoorInfo& door) {
  const std::string text = door.host.Setting("history");
  return text.empty() ? kHistoryDefault : TextNumber(text);
}

// The sysop is told on standard error and in the log; the save goes on.
void HistoryNotKept(ActivityLog& log, const std::string& reason) {
  HostNoteFile(kHistoryDirectory, "the replaced message was not kept (" + reason + ")");
  log.LogLine(TimeString() + " - The Replaced Message Could NOT be Kept in History! " + reason);
}

// The record file names the writer (the caller's name or the anonymous
// wording); the display forms carry the alias.
MessageSignature SignatureOf(const MessageDraft& draft) {
  MessageSignature sign;
  sign.record_name = draft.Writer.str();
  sign.display_name = draft.UseAlias ? draft.Alias.str() : draft.Writer.str();
  sign.emotions = draft.Emotions.Adverb + " " + draft.Emotions.Verb;
  sign.time = TimeString().str();
  sign.date = DateString().str();
  return sign;
}

// All three files are made in memory first; a save that fails leaves the
// old message whole (or the new one, once committed) and ends the run.
void WriteMessageFiles(MessageStoreHold& hold, const MessageDraft& draft) {
  const MessageSignature sign = SignatureOf(draft);
  MessageStoreReplace(hold, RecordFileText(draft, sign), {AnsiFileText(draft, sign), PlainFileText(draft, sign)});
}

// Logged once the message is on the disk, so that the log never tells of a
// message that was not saved. One entry, one write.
void LogNewMessage(ActivityLog& log, const MessageDraft& draft) {
  std::vector<std::string> entry{TimeString() + " - " + draft.Writer + " has written a new message [Shown Below]..."};
  for (const std::string& line : LogCopyLines(draft)) entry.push_back(line);
  log.LogLines(entry);
}

// Everything the caller chose, and the lines as typed (pipe codes and all),
// for the sysop to put up by hand.
std::string RejectedText(const MessageDraft& draft) {
  const MessageSignature sign = SignatureOf(draft);
  const std::string eol = "\r\n";
  std::string text = "From: " + sign.record_name + eol + "Signed: " + sign.display_name + eol +
                     "Emotions: " + sign.emotions + eol + "Colour: " + std::to_string(draft.Colour) +
                     ", Border: " + std::to_string(draft.Border) + ", Centred: " + (draft.Centre ? "Yes" : "No") +
                     eol + "Written: " + sign.time + " " + sign.date + eol + eol;
  const int total = draft.LineTotal < kMaxMessageLines ? draft.LineTotal : kMaxMessageLines;
  for (int i = 0; i < total; ++i) text += draft.Lines[i].str() + eol;
  return text;
}

// OYEZ-19940307-090512.TXT: when the message was given up.
std::string RejectedStem() {
  const LocalTime t = ClockLocalTime();
  char stem[40];
  std::snprintf(stem, sizeof stem, "OYEZ-%04d%02d%02d-%02d%02d%02d.TXT", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return stem;
}

// A message that could not be saved is kept aside, and the sysop is told on
// standard error (naming file, the reason why and where it went) and in the
// log (the reason in the log's words).
void KeepUnsaved(ActivityLog& log, const MessageDraft& draft, const std::string& file, const std::string& why,
                 const std::string& logged_why) {
  std::string reason;
  const std::string kept = MessageStoreKeepAside(kRejectedDirectory, RejectedStem(), RejectedText(draft), reason);
  const std::string where = kept.empty() ? std::string("; it could not be kept in ") + kRejectedDirectory + ": " + reason
                                         : "; kept in " + kept;
  HostNoteFile(file, why + ", message not saved" + where);
  log.LogLine(TimeString() + " - " + draft.Writer + "'s Message Could NOT be Saved! " + logged_why + " " +
              (kept.empty() ? std::string("[NOT Kept]") : "[Kept in " + kept + "]"));
}

// Why the call ended before the save was done: for standard error, and in
// the log's words.
struct EndedWhy {
  std::string said, logged;
};

EndedWhy WhyEnded(const CallEnded& end) {
  switch (end.reason) {
    case CallEnd::kCarrierLost: return {"the caller hung up during the save", "The Caller Hung Up.."};
    case CallEnd::kSignalled: return {"the door was told to end during the save", "OYEZ Was Told to End.."};
    case CallEnd::kInactivity: return {"the caller was inactive during the save", "The Caller Was Inactive.."};
    case CallEnd::kTimeLimit: return {"the caller's time ran out during the save", "The Caller's Time Ran Out.."};
    case CallEnd::kFileFailure: return {end.why, end.file + " Failed: " + end.why + ".."};
    default: return {"the call ended during the save", "The Call Ended.."};
  }
}

// The call ends while the message waits to be saved: whatever ended it,
// the message is kept. Nothing here may hide the end itself.
void KeepOnTheWayOut(ActivityLog& log, const MessageDraft& draft, const CallEnded& end) {
  try {
    const EndedWhy why = WhyEnded(end);
    KeepUnsaved(log, draft, end.reason == CallEnd::kFileFailure ? end.file : kRecordFile, why.said, why.logged);
  } catch (const CallEnded&) {
  }
}

// The lock stayed taken: the message is kept aside, the sysop is told on
// standard error and in the log, and the caller on the screen.
void RejectMessage(DoorInfo& door, ActivityLog& log, const MessageDraft& draft) {
  KeepUnsaved(log, draft, kMessageLock, "busy for " + std::to_string(kMessageLockGiveUpSeconds) + " seconds",
              "OYEZ.LCK Was Busy..");
  DoorWriteLn(door, "", 2);
  DoorWrite(door, "\a");
  SetColor(door, 12);
  DoorWriteLn(door, CenterText("Your Message Could NOT be Saved! /*/ The Message is Busy..", 80), 1);
  SetColor(door, 15);
  DoorWriteLn(door, CenterText("Please Inform Your SysOp!", 80), 1);
}

}  // namespace

bool SaveMessage(DoorInfo& door, ActivityLog& log, const MessageDraft& draft) {
  DoorWriteLn(door, "", 1);
  DoorWriteLn(door, "", 1);
  SetColor(door, 138);
  DoorWrite(door, CenterText("Saving Your Message..", 80));
  MessageStoreHold hold(CurrentMessageSet());
  const long limit = HistoryLimit(door);
  bool held = false;
  std::string time_not_kept;
  try {
    DrainOutput(door);  // the caller reads it while the disk works
    held = WaitForMessageLock(door, hold, true);
    ReportSetAside(log, hold);
    if (held) {
      std::string reason;
      long kept = 0;
      if (limit > 0 && !HistoryKeep(hold, kHistoryDirectory, kept, reason, static_cast<int>(limit)))
        HistoryNotKept(log, reason);
      WriteMessageFiles(hold, draft);
      time_not_kept = NoteSaveTime(door);
    }
  } catch (const CallEnded& end) {
    hold.Release();
    KeepOnTheWayOut(log, draft, end);
    throw;
  }
  if (!held) {
    RejectMessage(door, log, draft);
    return false;
  }
  hold.Release();
  LogNewMessage(log, draft);
  if (!time_not_kept.empty()) log.LogLine(time_not_kept);
  DoorWriteLn(door, "", 1);
  return true;
}

char CloseComposer(DoorInfo& door, bool saved) {
  DoorWriteLn(door, "", 1);
  if (saved) {
    SetColor(door, 5);
    DoorWriteLn(door, CenterText("Done!", 80), 1);
    DoorWriteLn(door, "", 1);
  }
  SetColor(door, 15);
  DoorWrite(door, CenterText("[Press Any Key]: ", 80));
  return GetKey(door);  // as typed: only a capital Q ends the door
}
