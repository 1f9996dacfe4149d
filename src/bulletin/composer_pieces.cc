#include "bulletin/composer_stages.h"

#include <algorithm>

#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "util/text_layout.h"

// No further than the first column: a terminal that has just wrapped onto
// this row would take the rest up onto the row above.
void Back(DoorInfo& door, int count) {
  count = std::min(count, door.console.CursorCol() - 1);
  if (count > 0) DoorWrite(door, std::string(static_cast<std::size_t>(count), '\b'));
}

void Runs(DoorInfo& door, const char* glyph, std::initializer_list<Run> runs) {
  for (const Run& run : runs) WriteInColour(door, run.colour, Replicate(glyph, run.count));
}

void ComposerNotice(DoorInfo& door, const std::string& text, const char* prompt) {
  ClearScreen(door);
  SetColor(door, 12);
  PrintLn(door, CenterText(text, 80));
  DoorWriteLn(door, "", 1);
  SetColor(door, 15);
  Print(door, CenterText(prompt, 80));
  GetKey(door);  // back to the menu: the key is not a command
}

char AnswerKey(DoorInfo& door) { return UpperKey(GetKey(door)); }

bool CallerGone(DoorInfo& door) { return !door.Call.DoorActive || !door.Call.LinkUp; }

void DrawQuestion(DoorInfo& door, const Question& q) {
  Back(door, q.back_before);
  WriteInColour(door, 15, q.text);
  WriteInColour(door, 7, "Y");
  WriteInColour(door, 11, kMiddleDot);
  WriteInColour(door, 7, "N");
  for (const ColourPiece& p : q.closing) WriteInColour(door, p.colour, p.text);
  Back(door, q.back_after);
}

char WaitYesNo(DoorInfo& door, const Question& question) {
  for (;;) {
    const char key = AnswerKey(door);
    // Comes before the key is looked at, so that nothing read after the caller has gone counts as
    // an answer.
    if (CallerGone(door)) return '\0';
    if (key == 'Y' || key == 'N') return key;
    if (question.redraw) DrawQuestion(door, question);
  }
}

char AskYesNo(DoorInfo& door, const Question& question) {
  DrawQuestion(door, question);
  return WaitYesNo(door, question);
}
