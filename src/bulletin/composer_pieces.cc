#include "bulletin/composer_stages.h"

#include "control/program_flow.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/link/door_info.h"
#include "door/link/key_input.h"
#include "util/text_layout.h"

namespace {

char UpperKey(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 32) : key; }

}  // namespace

void Piece(std::uint8_t colour, const std::string& text) {
  SetColor(colour);
  DoorWrite(text);
}

void Back(int count) {
  if (count > 0) DoorWrite(std::string(static_cast<std::size_t>(count), '\b'));
}

void Runs(const char* glyph, std::initializer_list<Run> runs) {
  for (const Run& run : runs) Piece(run.colour, Replicate(glyph, run.count));
}

char AnswerKey() {
  CommandKey = UpperKey(GetKey());
  return CommandKey;
}

bool CallerGone() { return !DoorInfo.DoorActive || !DoorInfo.LinkUp; }

void DrawQuestion(const Question& q) {
  Back(q.back_before);
  Piece(15, q.text);
  Piece(7, "Y");
  Piece(11, kMiddleDot);
  Piece(7, "N");
  for (const ColourPiece& p : q.closing) Piece(p.colour, p.text);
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
