// The last stage: the three message files replace the current message as
// one, the log gets a copy, and the caller is told.
#include "bulletin/composer_stages.h"
#include "bulletin/emotions.h"
#include "bulletin/message_files.h"
#include "control/activity_log.h"
#include "control/program_flow.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/link/key_input.h"
#include "platform/message_store.h"
#include "util/clock_strings.h"
#include "util/text_layout.h"

namespace {

// The record file names the writer as WriterName stands now (the caller's
// name or the anonymous wording); the display forms carry the alias.
MessageSignature SignatureOf(const MessageDraft& draft) {
  MessageSignature sign;
  sign.record_name = WriterName.str();
  sign.display_name = draft.UseAlias ? draft.Alias.str() : WriterName.str();
  sign.emotions = EmotionAdverb + " " + EmotionVerb;
  sign.time = TimeString().str();
  sign.date = DateString().str();
  return sign;
}

// All three files are made in memory first; a save that fails leaves the
// old message whole and ends the run.
void WriteMessageFiles(const MessageDraft& draft) {
  const MessageSignature sign = SignatureOf(draft);
  MessageStoreReplace(kMessageLock, {kRecordFile, RecordFileText(draft, sign)},
                      {{kAnsiFile, AnsiFileText(draft, sign)}, {kPlainFile, PlainFileText(draft, sign)}});
}

// Logged once the message is on the disk, so that the log never tells of a
// message that was not saved.
void LogNewMessage(const MessageDraft& draft) {
  LogLine(TimeString() + " - " + WriterName + " has written a new message [Shown Below]...");
  for (const std::string& line : LogCopyLines(draft)) LogLine(line);
}

}  // namespace

void SaveMessage(const MessageDraft& draft) {
  DoorWriteLn("", 1);
  DoorWriteLn("", 1);
  SetColor(138);
  DoorWrite(CenterText("Saving Your Message..", 80));
  DrainOutput();  // the caller reads it while the disk works
  WriteMessageFiles(draft);
  LogNewMessage(draft);
  if (draft.UseAlias) WriterName = draft.Alias.str();
  DoorWriteLn("", 1);
}

void CloseComposer() {
  DoorWriteLn("", 1);
  SetColor(5);
  DoorWriteLn(CenterText("Done!", 80), 1);
  DoorWriteLn("", 1);
  SetColor(15);
  DoorWrite(CenterText("[Press Any Key]: ", 80));
  CommandKey = GetKey();  // as typed: only a capital Q ends the door
}
