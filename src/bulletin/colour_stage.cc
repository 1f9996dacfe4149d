// The first stage: the colour of the message text and, for ANSI callers,
// the frame of the ANSI form.
#include <string>

#include "bulletin/composer_stages.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kSwatch = "\xDB\xDB";  // ██

// The legend with the width each line is centred in: ten blanks before
// every line, so that the three columns line up.
struct LegendLine {
  const char* text;
  int width;
};
const LegendLine kLegend[] = {
    {"01 = Dark Blue      06 = Brown              11 = Bright Cyan", 80},
    {"02 = Dark Green     07 = Light Grey         12 = Bright Red", 80},
    {"03 = Dark Cyan      08 = Dark Grey          13 = Bright Purple", 82},
    {"04 = Dark Red       09 = Light Blue         14 = Yellow", 75},
    {"05 = Dark Purple    10 = Bright Green       15 = Bright White", 81},
};

void RuleA() {
  Runs(kFrameDouble, {{9, 10}, {1, 18}, {9, 5}, {1, 14}, {9, 3}, {1, 16}, {9, 8}, {1, 5}});
  DoorWriteLn("", 1);
}

void RuleB() {
  Runs(kFrameDouble, {{1, 5}, {9, 18}, {1, 11}, {9, 16}, {1, 4}, {9, 9}, {1, 8}, {9, 8}});
  DoorWriteLn("", 1);
}

void Swatches() {
  for (std::uint8_t colour = 1; colour <= 12; ++colour) WriteInColour(colour, std::string(kSwatch) + " ");
  WriteInColour(13, kSwatch);
  WriteInColour(14, std::string(" ") + kSwatch + " ");
  SetColor(15);
  DoorWriteLn(std::string(kSwatch) + "    Pick a Color!  Any Color!", 1);
  DoorWrite("01 02 03 04 05 06 07 08 09 10 11 12 13 14 15");
  WriteInColour(11, "      The Choice is Yours.. ");
  DoorWriteLn("", 1);
}

void Legend() {
  SetColor(15);
  for (const LegendLine& line : kLegend) DoorWriteLn(CenterText(line.text, line.width), 1);
}

void ColourScreen() {
  ClearScreen();
  SetColor(15);
  DoorWriteLn("What Color Do You Want Your Message To Be??", 1);
  RuleA();
  Swatches();
  RuleB();
  DoorWriteLn("", 1);
  Legend();
  DoorWriteLn("", 1);
  RuleA();
  SetColor(7);
  DoorWriteLn(CenterText(kCreditLine, 80), 1);
  DoorWriteLn("", 1);
  WriteInColour(7, "["), WriteInColour(15, "ENTER"), WriteInColour(7, "]"), WriteInColour(11, " = "), WriteInColour(15, "BRIGHT WHITE");
  SetColor(7);
  DoorWriteLn("...", 1);
  WriteInColour(15, "Choose a Color, "), WriteInColour(10, DoorInfo.Caller.UserName), WriteInColour(8, ": ");
  SetColor(15);
}

void BorderSample(const char* glyph) {
  WriteInColour(1, glyph);
  Runs(glyph, {{9, 4}, {1, 8}, {9, 11}, {1, 6}, {9, 13}, {1, 18}, {9, 11}, {1, 3}, {9, 4}});
  WriteInColour(1, glyph);
}

void BorderScreen() {
  ClearScreen();
  SetColor(15);
  DoorWriteLn(CenterText("What Type of Border Would You Like, " + DoorInfo.Caller.UserName + "?", 80), 1);
  WriteInColour(9, Replicate(std::string(kMiddleDot) + ".", 40));
  SetColor(15);
  DoorWriteLn("Press (1) for Double Border", 1);
  BorderSample(kFrameDouble);
  DoorWriteLn("", 1);
  SetColor(15);
  DoorWriteLn("Press (2) for Single Border", 1);
  BorderSample(kFrameSingle);
  WriteInColour(9, Replicate(std::string(kMiddleDot) + ".", 40));
  WriteInColour(15, "Border Type ["), WriteInColour(7, "1 "), WriteInColour(15, "or "), WriteInColour(7, "2"), WriteInColour(15, "]: ");
}

}  // namespace

bool ApplyColourAnswer(MessageDraft& draft, const std::string& answer) {
  if (answer.empty()) {
    draft.Colour = 15;
    draft.ColourCode = "\x1b[0;37;1m";
    return true;
  }
  for (int n = 1; n <= 15; ++n) {
    const std::string number = std::to_string(n);
    if (answer != number && answer != "0" + number) continue;
    draft.Colour = static_cast<std::uint8_t>(n);
    draft.ColourCode = PipeCodeAnsi(n);
    return true;
  }
  return false;
}

bool ChooseColour(MessageDraft& draft) {
  for (;;) {
    ColourScreen();
    draft.ColourAnswer = InputLine(2, true).str();
    if (CallerGone()) return false;
    if (ApplyColourAnswer(draft, draft.ColourAnswer)) return true;
  }
}

bool ChooseBorder(MessageDraft& draft) {
  draft.Border = 2;
  if (DoorInfo.Caller.GraphicsMode != kModeAnsi) return true;
  BorderScreen();
  for (;;) {
    const char key = AnswerKey();
    if (CallerGone()) return false;
    if (key == '1') draft.Border = 1;
    if (key == '1' || key == '2' || key == 13) return true;
  }
}
