// The second stage: the lines of the message, typed into a framed screen,
// then shown back with the question whether to save them.
#include <string>

#include "bulletin/composer_stages.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "platform/wait.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

constexpr int kAnsiLineLimit = 78;
constexpr int kPlainLineLimit = 65;  // 13 columns of label + 65 fill 78
constexpr std::uint8_t kFirstEntryRow = 6;

bool AnsiCaller() { return DoorInfo.Caller.GraphicsMode == kModeAnsi; }

void TitleBox() {
  WriteInColour(1, "\xD5");  // ╒
  Runs(kFrameDouble, {{9, 4}, {1, 8}, {9, 11}, {1, 6}, {9, 13}, {1, 18}, {9, 11}, {1, 3}, {9, 4}});
  WriteInColour(1, "\xB8");  // ╕
  DoorWrite(" ");
  SetColor(15);
  SetBackground(1);
  // A blank, a white-on-blue bar of 78 columns and a blank fill the row (for
  // the credit line of 40 characters the bar is its centring and 17 blanks).
  const BoundedText<78> bar(PadRight(CenterText(std::string("  ") + kCreditLine, 80) + std::string(17, ' '), 78).str());
  DoorWrite(bar);
  WriteInColour(1, " \xD4");  // ╘
  Runs(kFrameDouble, {{9, 8}, {1, 15}, {9, 11}, {1, 5}, {9, 18}, {1, 11}, {9, 10}});
  WriteInColour(1, "\xBE");  // ╛
}

void LimitsLine() {
  if (AnsiCaller()) {
    SetColor(11);
    DoorWriteLn(CenterText("Enter Your Message Here - 10 Lines/Max - 78 Chrs/Line - Blank Line Ends", 80), 1);
  } else {
    DoorWriteLn(CenterText("Enter Your Message Here - 10 Lines/Max - 65 Chrs/Line - Blank Line Ends", 80), 1);
  }
}

void ColourLine(const MessageDraft& draft) {
  WriteInColour(15, "       Color Selection = "), WriteInColour(15, "#"), WriteInColour(11, draft.ColourAnswer + " ");
  WriteInColour(7, "["), WriteInColour(draft.Colour, "\xDB\xDB"), WriteInColour(7, "]  ");
  WriteInColour(15, "/"), WriteInColour(9, "*"), WriteInColour(15, "/  ");
  DoorWriteLn("Word Wrapping Is Not Available...", 1);
}

void LineLabel(const char* rule, const std::string& number) {
  WriteInColour(15, "Line"), WriteInColour(9, rule), WriteInColour(15, "[");
  WriteInColour(13, "\xFA\xFA"), WriteInColour(10, number), WriteInColour(13, "\xFA\xFA"), WriteInColour(15, "]");
}

void EntryBox() {
  WriteInColour(1, "\xD5");
  Runs(kFrameDouble, {{9, 12}, {1, 14}, {9, 9}, {1, 11}, {9, 18}, {1, 10}, {9, 4}});
  WriteInColour(1, "\xB8");
  if (!AnsiCaller()) return;
  DoorGotoXY(1, 17);
  WriteInColour(1, "\xD4");
  Runs(kFrameDouble, {{9, 8}, {1, 15}, {9, 11}, {1, 5}, {9, 18}, {1, 11}, {9, 10}});
  WriteInColour(1, "\xBE");
  DoorGotoXY(3, kFirstEntryRow);
  LineLabel(kFrameDouble, "00");
  DoorGotoXY(1, kFirstEntryRow + 1);
}

void EntryScreen(const MessageDraft& draft) {
  ClearScreen();
  TitleBox();
  LimitsLine();
  ColourLine(draft);
  EntryBox();
}

std::string LineNumber(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void PreviewScreen(const MessageDraft& draft) {
  ClearScreen();
  SetColor(9);
  DoorWriteLn(Replicate(kFrameSingle, 79), 1);
  SetColor(15);
  SetBackground(1);
  DoorWriteLn(PadRight(CenterText(kCreditLine, 79), 79), 1);
  SetColor(9);
  DoorWriteLn(Replicate(kFrameSingle, 79), 1);
  SetColor(15);
  DoorWriteLn("The Message You Entered Reads...", 1);
  Runs(kFrameSingle, {{9, 9}, {1, 14}, {9, 6}, {1, 18}, {9, 20}, {1, 12}});
  DoorWrite(" ");
  SetColor(draft.Colour);
  for (int i = 0; i < draft.LineTotal; ++i) DoorWriteLn(draft.Lines[i], 1);
  Runs(kFrameSingle, {{9, 12}, {1, 6}, {9, 20}, {1, 18}, {9, 19}, {1, 4}});
  DoorWrite(" ");
}

}  // namespace

bool EnterLines(MessageDraft& draft) {
  EntryScreen(draft);
  const int limit = AnsiCaller() ? kAnsiLineLimit : kPlainLineLimit;
  int n = 0;
  while (n < kMaxMessageLines) {
    DoorGotoXY(3, kFirstEntryRow);
    LineLabel(kFrameSingle, LineNumber(n + 1));
    DoorGotoXY(1, static_cast<std::uint8_t>(kFirstEntryRow + n + 1));
    SetColor(draft.Colour);
    FlushInput();  // keys typed before the line's prompt are not part of it
    const Text line = InputLine(limit, false);
    if (CallerGone()) return false;
    DoorWriteLn("", 1);
    if (line.empty()) break;
    draft.Lines[n++] = line.str();
  }
  draft.LineTotal = static_cast<std::int16_t>(n);
  DoorWriteLn("", 1);
  return true;
}

bool PreviewMessage(MessageDraft& draft) {
  PreviewScreen(draft);
  const Question save{0, "Save This Message? (", {{15, ")"}, {8, ": "}}, 0, false};
  DrawQuestion(save);
  SetColor(11);  // the answer's echo
  const char answer = WaitYesNo(save);
  if (answer == '\0') return false;
  draft.SaveIt = answer == 'Y';
  if (draft.SaveIt) {
    DoorWrite("Yes!");
    HostPause(200);
    return true;
  }
  DoorWriteLn("No!", 1);
  SetColor(141);
  DoorWriteLn(CenterText("Message Aborted!", 80), 1);
  return true;
}
