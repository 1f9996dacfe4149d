// The third stage: how the message is signed (the BBS alias, an alias of
// the caller's choice, the caller's name or anonymity), whether its lines
// are centred, and the two emotion words after the name. Every prompt of
// the stage shares one screen row: each one moves back over the last with
// backspaces and writes over it.
#include <string>

#include "bulletin/activity_log.h"
#include "bulletin/composer_stages.h"
#include "bulletin/emotions.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "host/wait.h"
#include "util/clock_strings.h"

namespace {

const char* const kAnonymous = "An \"Anonymous\" Person";
constexpr int kAliasLimit = 30;
constexpr int kEmotionLimit = 25;

const Question kBbsAliasQuestion{80, "Sign With Your BBS Alias? (", {{15, "): "}}, 0, true};
const Question kCentreQuestion{
    57, "Wish to Center Your Message? (", {{15, ")"}, {8, ":" + std::string(21, ' ')}}, 20, false};
const Question kEmotionsQuestion{50, "Personalize Emotions? (", {{15, "):" + std::string(8, ' ')}}, 7, true};
const Question kPickAliasQuestion{50, "Wish to Pick an Alias? (", {{15, "):" + std::string(7, ' ')}}, 6, true};
const Question kAnonymityQuestion{
    50, "Would You Like to Remain \"Anonymous\"? (", {{15, ")"}, {8, ": "}}, 0, false};

void LogEvent(DoorInfo& door, ActivityLog& log, const std::string& text) {
  log.LogLine(TimeString() + " - " + door.Caller.UserName + text);
}

// "Yes!" or "No!" for a moment, then back to the start of the prompt.
void ShowAnswer(DoorInfo& door, const char* answer, int back) {
  WriteInColour(door, 11, answer);
  HostPause(door.line, 200);
  Back(door, back);
}

bool AskCentre(DoorInfo& door, MessageDraft& draft) {
  const char answer = AskYesNo(door, kCentreQuestion);
  draft.Centre = answer == 'Y';
  return answer != '\0';
}

// Asked until the caller types at least one character.
bool EmotionWord(DoorInfo& door, Text& word, const std::string& prompt, int back, bool white) {
  do {
    Back(door, back);
    if (white) SetColor(door, 15);
    DoorWrite(door, prompt);
    SetBackground(door, 1);  // a blue input field
    DoorWrite(door, std::string(kEmotionLimit, ' '));
    Back(door, kEmotionLimit);
    word = InputLine(door, kEmotionLimit, false);
    if (CallerGone(door)) return false;
    SetBackground(door, 0);
  } while (word.empty());
  return true;
}

// With "N" the emotion words stay as they are; draw_on_no draws a fresh
// pair instead.
bool AskEmotions(DoorInfo& door, MessageDraft& draft, bool draw_on_no) {
  Back(door, 50);
  SetColor(door, 15);
  const char answer = AskYesNo(door, kEmotionsQuestion);
  if (answer == '\0') return false;
  if (answer == 'N') {
    if (draw_on_no) draft.Emotions = PickEmotions();
    return true;
  }
  return EmotionWord(door, draft.Emotions.Adverb, "Enter Emotion #1 - E.g. \"Suddenly\": ", 50, true) &&
         EmotionWord(door, draft.Emotions.Verb, "Enter Emotion #2 - E.g. \"Spurts\"  : ", 80, false);
}

// Typed and confirmed; any key but Y asks again. An empty alias is taken
// when it is confirmed.
bool EnterAlias(DoorInfo& door, MessageDraft& draft) {
  for (;;) {
    Back(door, 54);
    WriteInColour(door, 15, "Enter an Alias:" + std::string(19, ' '));
    Back(door, 18);
    SetColor(door, 11);
    DoorWrite(door, std::string(38, ' '));
    Back(door, 38);
    draft.Alias = InputLine(door, kAliasLimit, false).str();
    if (CallerGone(door)) return false;
    const int length = static_cast<int>(draft.Alias.size());
    Back(door, length + 16);
    WriteInColour(door, 11, draft.Alias);
    WriteInColour(door, 15, std::string(" is This Correct? (Y") + kMiddleDot + "N): ");
    const char key = AnswerKey(door);
    if (CallerGone(door)) return false;
    Back(door, length);
    if (key == 'Y') return true;
  }
}

bool AskAnonymity(DoorInfo& door, ActivityLog& log, MessageDraft& draft) {
  const char answer = AskYesNo(door, kAnonymityQuestion);
  if (answer == 'Y') {
    draft.Writer = kAnonymous;
    LogEvent(door, log, " Has Chosen to Remain \"Anonymous\".");
    ShowAnswer(door, "Yes!", 49);
  } else if (answer == 'N') {
    draft.Writer = door.Caller.UserName.str();
    ShowAnswer(door, "No!", 49);
    SetColor(door, 15);
  }
  return answer != '\0';
}

bool SignWithBbsAlias(DoorInfo& door, MessageDraft& draft, const std::string& bbs_alias) {
  draft.Alias = bbs_alias;
  draft.UseAlias = true;
  // An uncentred message gets a fresh pair; a centred one keeps the pair
  // drawn at the menu.
  return AskCentre(door, draft) && AskEmotions(door, draft, !draft.Centre);
}

bool SignOtherwise(DoorInfo& door, ActivityLog& log, MessageDraft& draft) {
  ShowAnswer(door, "No!", 50);
  SetColor(door, 15);
  draft.Emotions = PickEmotions();
  const char pick = AskYesNo(door, kPickAliasQuestion);
  if (pick == '\0') return false;
  draft.UseAlias = pick == 'Y';
  if (draft.UseAlias) {
    if (!EnterAlias(door, draft)) return false;
    LogEvent(door, log, " Used the AliasName of: " + draft.Alias);
  } else if (!AskAnonymity(door, log, draft)) {
    return false;
  }
  return AskCentre(door, draft) && AskEmotions(door, draft, false);
}

}  // namespace

bool SignMessage(DoorInfo& door, ActivityLog& log, MessageDraft& draft, const std::string& bbs_alias) {
  const char answer = AskYesNo(door, kBbsAliasQuestion);
  if (answer == '\0') return false;
  return answer == 'Y' ? SignWithBbsAlias(door, draft, bbs_alias) : SignOtherwise(door, log, draft);
}
