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
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "platform/wait.h"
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

void LogEvent(const std::string& text) { LogLine(TimeString() + " - " + DoorInfo.Caller.UserName + text); }

// "Yes!" or "No!" for a moment, then back to the start of the prompt.
void ShowAnswer(const char* answer, int back) {
  WriteInColour(11, answer);
  HostPause(200);
  Back(back);
}

bool AskCentre(MessageDraft& draft) {
  const char answer = AskYesNo(kCentreQuestion);
  draft.Centre = answer == 'Y';
  return answer != '\0';
}

// Asked until the caller types at least one character.
bool EmotionWord(Text& word, const std::string& prompt, int back, bool white) {
  do {
    Back(back);
    if (white) SetColor(15);
    DoorWrite(prompt);
    SetBackground(1);  // a blue input field
    DoorWrite(std::string(kEmotionLimit, ' '));
    Back(kEmotionLimit);
    word = InputLine(kEmotionLimit, false);
    if (CallerGone()) return false;
    SetBackground(0);
  } while (word.empty());
  return true;
}

// With "N" the emotion words stay as they are; draw_on_no draws a fresh
// pair instead.
bool AskEmotions(MessageDraft& draft, bool draw_on_no) {
  Back(50);
  SetColor(15);
  const char answer = AskYesNo(kEmotionsQuestion);
  if (answer == '\0') return false;
  if (answer == 'N') {
    if (draw_on_no) draft.Emotions = PickEmotions();
    return true;
  }
  return EmotionWord(draft.Emotions.Adverb, "Enter Emotion #1 - E.g. \"Suddenly\": ", 50, true) &&
         EmotionWord(draft.Emotions.Verb, "Enter Emotion #2 - E.g. \"Spurts\"  : ", 80, false);
}

// Typed and confirmed; any key but Y asks again. An empty alias is taken
// when it is confirmed.
bool EnterAlias(MessageDraft& draft) {
  for (;;) {
    Back(54);
    WriteInColour(15, "Enter an Alias:" + std::string(19, ' '));
    Back(18);
    SetColor(11);
    DoorWrite(std::string(38, ' '));
    Back(38);
    draft.Alias = InputLine(kAliasLimit, false).str();
    if (CallerGone()) return false;
    const int length = static_cast<int>(draft.Alias.size());
    Back(length + 16);
    WriteInColour(11, draft.Alias);
    WriteInColour(15, std::string(" is This Correct? (Y") + kMiddleDot + "N): ");
    const char key = AnswerKey();
    if (CallerGone()) return false;
    Back(length);
    if (key == 'Y') return true;
  }
}

bool AskAnonymity(MessageDraft& draft) {
  const char answer = AskYesNo(kAnonymityQuestion);
  if (answer == 'Y') {
    draft.Writer = kAnonymous;
    LogEvent(" Has Chosen to Remain \"Anonymous\".");
    ShowAnswer("Yes!", 49);
  } else if (answer == 'N') {
    draft.Writer = DoorInfo.Caller.UserName.str();
    ShowAnswer("No!", 49);
    SetColor(15);
  }
  return answer != '\0';
}

bool SignWithBbsAlias(MessageDraft& draft, const std::string& bbs_alias) {
  draft.Alias = bbs_alias;
  draft.UseAlias = true;
  // An uncentred message gets a fresh pair; a centred one keeps the pair
  // drawn at the menu.
  return AskCentre(draft) && AskEmotions(draft, !draft.Centre);
}

bool SignOtherwise(MessageDraft& draft) {
  ShowAnswer("No!", 50);
  SetColor(15);
  draft.Emotions = PickEmotions();
  const char pick = AskYesNo(kPickAliasQuestion);
  if (pick == '\0') return false;
  draft.UseAlias = pick == 'Y';
  if (draft.UseAlias) {
    if (!EnterAlias(draft)) return false;
    LogEvent(" Used the AliasName of: " + draft.Alias);
  } else if (!AskAnonymity(draft)) {
    return false;
  }
  return AskCentre(draft) && AskEmotions(draft, false);
}

}  // namespace

bool SignMessage(MessageDraft& draft, const std::string& bbs_alias) {
  const char answer = AskYesNo(kBbsAliasQuestion);
  if (answer == '\0') return false;
  return answer == 'Y' ? SignWithBbsAlias(draft, bbs_alias) : SignOtherwise(draft);
}
