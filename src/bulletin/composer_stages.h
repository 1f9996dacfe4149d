// The stages of the composer, in the order the caller meets them, and the
// small pieces of screen and dialogue that they share.
//
// A stage returns false when the caller has gone (the line is down or the
// door has stopped): the composer then ends at once and the current message
// stays as it was.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bulletin/activity_log.h"
#include "bulletin/message_draft.h"
#include "door/display/colour_codes.h"
#include "door/info/door_info.h"

// False when the caller may not write now (a security level below the
// sysop's write_level, or a save less than write_every minutes ago): the
// caller and the log have been told.
bool WritingAllowed(DoorInfo& door, ActivityLog& log);
// Under the message's exclusive lock, once a save is on the disk: its time
// kept for the caller, when the sysop limits how often one may write. ""
// or, when it could not be kept (the sysop has been told), the log's line,
// for after the lock.
std::string NoteSaveTime(DoorInfo& door);
// False when the message could not be saved in the door's directory now:
// the caller, the sysop and the log have been told why.
bool MessageBaseReady(DoorInfo& door, ActivityLog& log);
bool ChooseColour(DoorInfo& door, MessageDraft& draft);
bool ChooseBorder(DoorInfo& door, MessageDraft& draft);    // asks ANSI callers only
bool EnterLines(DoorInfo& door, MessageDraft& draft);      // LineTotal 0: the caller gave up
bool PreviewMessage(DoorInfo& door, MessageDraft& draft);  // sets SaveIt
// Sets Writer; bbs_alias is the caller's alias on the BBS, offered first.
// The log hears of an alias or anonymity chosen.
bool SignMessage(DoorInfo& door, ActivityLog& log, MessageDraft& draft, const std::string& bbs_alias);
// False: not saved (kept aside). The log gets the message, or why not.
bool SaveMessage(DoorInfo& door, ActivityLog& log, const MessageDraft& draft);
char CloseComposer(DoorInfo& door, bool saved);  // "Done!" when saved; the closing key

// The colour table: sets Colour and ColourCode and gives true when answer
// is one of its answers ("" included).
bool ApplyColourAnswer(MessageDraft& draft, const std::string& answer);

// --- Shared pieces -------------------------------------------------------------

inline const char* const kFrameDouble = "\xCD";  // ═
inline const char* const kFrameSingle = "\xC4";  // ─
inline const char* const kMiddleDot = "\xFA";    // ·

// count backspaces: the cursor moves left without erasing.
void Back(DoorInfo& door, int count);

struct Run {
  std::uint8_t colour;
  int count;
};
// A rule of frame characters, each run in its own colour; no line end.
void Runs(DoorInfo& door, const char* glyph, std::initializer_list<Run> runs);

// Why the composer does not start: the screen cleared, text in bright red,
// the prompt below it; a key, which is not a command, leads back.
void ComposerNotice(DoorInfo& door, const std::string& text, const char* prompt);

// A key read for a question, turned to a capital.
char AnswerKey(DoorInfo& door);
bool CallerGone(DoorInfo& door);

// A question answered with Y or N: backspaces, its text, "Y·N", the closing
// pieces and the backspaces after them. Other keys are dropped, and with
// redraw each one writes the question again.
struct Question {
  int back_before;
  std::string text;
  std::vector<ColourPiece> closing;
  int back_after;
  bool redraw;
};
void DrawQuestion(DoorInfo& door, const Question& question);
// Reads keys until Y or N: 'Y' or 'N', or '\0' when the caller has gone.
char WaitYesNo(DoorInfo& door, const Question& question);
char AskYesNo(DoorInfo& door, const Question& question);  // drawn, then waited for
