#include "bulletin/composer_stages.h"

#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "util/text_layout.h"

void Back(int count) {
  if (count > 0) DoorWrite(std::string(static_cast<std::size_t>(count), '\b'));
}

void Runs(const char* glyph, std::initializer_list<Run> runs) {
  for (const Run& run : runs) WriteInColour(run.colour, Replicate(glyph, run.count));
}

char AnswerKey() { return UpperKey(GetKey()); }

bool CallerGone() { return !DoorInfo.Call.DoorActive || !DoorInfo.Call.LinkUp; }

void DrawQuestion(const Question& q) {
  Back(q.back_before);
  WriteInColour(15, q.text);
  WriteInColour(7, "Y");
  WriteInColour(11, kMiddleDot);
  WriteInColour(7, "N");
  for (const ColourPiece& p : q.closing) WriteInColour(p.colour, p.text);
  Back(q.back_after);
}

char WaitYesNo(const Question& question) {
  for (;;) {
    const char key = AnswerKey();
    if (CallerGone()) return '\0';
    if (key == 'Y' || key == 'N') return key;
    if (question.redraw) DrawQuestion(question);
  }
}

char AskYesNo(const Question& question) {
  DrawQuestion(question);
  return WaitYesNo(question);
}
