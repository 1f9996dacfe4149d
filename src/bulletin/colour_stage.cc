// The first stage: the colour of the message text and, for ANSI callers,
// the frame of the ANSI form.
#include <string>

#include "bulletin/composer_stages.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kSwatch = "\xDB\xDB";  // ██

// The legend with the width each line is centred in: ten blanks before
// every line, so that the three columns line up.
struct LegendLine {
  const char* text;
  // The text's length plus 20, since centring puts half of the spare width in front: the line with
  // 13 is 62 characters long, so (82 - 62) / 2 = 10. The 59-character line keeps 80, where half of
  // 21 also comes to 10. A changed text needs its width worked out again.
  int width;
};
const LegendLine kLegend[] = {
    {"01 = Dark Blue      06 = Brown              11 = Bright Cyan", 80},
    {"02 = Dark Green     07 = Light Grey         12 = Bright Red", 80},
    {"03 = Dark Cyan      08 = Dark Grey          13 = Bright Purple", 82},
    {"04 = Dark Red       09 = Light Blue         14 = Yellow", 75},
    {"05 = Dark Purple    10 = Bright Green       15 = Bright White", 81},
};

// The runs add up to 79 columns, one short of the row, so the line end is still needed to reach
// the next one. RuleB has other runs but the same sum.
void RuleA(DoorInfo& door) {
  Runs(door, kFrameDouble, {{9, 10}, {1, 18}, {9, 5}, {1, 14}, {9, 3}, {1, 16}, {9, 8}, {1, 5}});
  DoorWriteLn(door, "", 1);
}

void RuleB(DoorInfo& door) {
  Runs(door, kFrameDouble, {{1, 5}, {9, 18}, {1, 11}, {9, 16}, {1, 4}, {9, 9}, {1, 8}, {9, 8}});
  DoorWriteLn(door, "", 1);
}

// Swatch n starts at column 3n - 2, right above its number in the row below: 14 starts at column
// 40 in both. The blanks around 14 stand in for the one that 13 lacks.
void Swatches(DoorInfo& door) {
  for (std::uint8_t colour = 1; colour <= 12; ++colour) WriteInColour(door, colour, std::string(kSwatch) + " ");
  WriteInColour(door, 13, kSwatch);
  WriteInColour(door, 14, std::string(" ") + kSwatch + " ");
  SetColor(door, 15);
  DoorWriteLn(door, std::string(kSwatch) + "    Pick a Color!  Any Color!", 1);
  DoorWrite(door, "01 02 03 04 05 06 07 08 09 10 11 12 13 14 15");
  WriteInColour(door, 11, "      The Choice is Yours.. ");
  DoorWriteLn(door, "", 1);
}

void Legend(DoorInfo& door) {
  SetColor(door, 15);
  for (const LegendLine& line : kLegend) DoorWriteLn(door, CenterText(line.text, line.width), 1);
}

void ColourScreen(DoorInfo& door) {
  ClearScreen(door);
  SetColor(door, 15);
  DoorWriteLn(door, "What Color Do You Want Your Message To Be??", 1);
  RuleA(door);
  Swatches(door);
  RuleB(door);
  DoorWriteLn(door, "", 1);
  Legend(door);
  DoorWriteLn(door, "", 1);
  RuleA(door);
  SetColor(door, 7);
  DoorWriteLn(door, CenterText(kCreditLine, 80), 1);
  DoorWriteLn(door, "", 1);
  WritePieces(door, {{7, "["}, {15, "ENTER"}, {7, "]"}, {11, " = "}, {15, "BRIGHT WHITE"}});
  SetColor(door, 7);
  DoorWriteLn(door, "...", 1);
  WritePieces(door, {{15, "Choose a Color, "}, {10, door.Caller.UserName}, {8, ": "}});
  SetColor(door, 15);
}

// One corner column, 78 columns of runs and another corner column fill all 80, so the cursor
// reaches the next row without a line end.
void BorderSample(DoorInfo& door, const char* glyph) {
  WriteInColour(door, 1, glyph);
  Runs(door, glyph, {{9, 4}, {1, 8}, {9, 11}, {1, 6}, {9, 13}, {1, 18}, {9, 11}, {1, 3}, {9, 4}});
  WriteInColour(door, 1, glyph);
}

void BorderScreen(DoorInfo& door) {
  ClearScreen(door);
  SetColor(door, 15);
  DoorWriteLn(door, CenterText("What Type of Border Would You Like, " + door.Caller.UserName + "?", 80), 1);
  WriteInColour(door, 9, Replicate(std::string(kMiddleDot) + ".", 40));
  SetColor(door, 15);
  DoorWriteLn(door, "Press (1) for Double Border", 1);
  BorderSample(door, kFrameDouble);
  DoorWriteLn(door, "", 1);
  SetColor(door, 15);
  DoorWriteLn(door, "Press (2) for Single Border", 1);
  BorderSample(door, kFrameSingle);
  WriteInColour(door, 9, Replicate(std::string(kMiddleDot) + ".", 40));
  WritePieces(door, {{15, "Border Type ["}, {7, "1 "}, {15, "or "}, {7, "2"}, {15, "]: "}});
}

}  // namespace

// Compares text instead of parsing a number, so only exact spellings pass: "7" and "07" both give
// 7, while "0", "00" and "16" match nothing and leave the draft's colour untouched. An empty
// answer is the ENTER choice, bright white.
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

bool ChooseColour(DoorInfo& door, MessageDraft& draft) {
  for (;;) {
    ColourScreen(door);
    // Kept as typed, because the entry screen shows this text again beside the swatch.
    draft.ColourAnswer = InputLine(door, 2, true).str();
    // Must come before the answer is applied: an empty line from a lost call would otherwise count
    // as choosing bright white.
    if (CallerGone(door)) return false;
    if (ApplyColourAnswer(draft, draft.ColourAnswer)) return true;
  }
}

bool ChooseBorder(DoorInfo& door, MessageDraft& draft) {
  // Set before anything is asked, so callers outside ANSI mode and those who press Enter get the
  // single border. Other keys are ignored without drawing the screen again.
  draft.Border = 2;
  if (door.Caller.GraphicsMode != kModeAnsi) return true;
  BorderScreen(door);
  for (;;) {
    const char key = AnswerKey(door);
    if (CallerGone(door)) return false;
    if (key == '1') draft.Border = 1;
    if (key == '1' || key == '2' || key == 13) return true;
  }
}
