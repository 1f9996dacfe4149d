// The second stage: the lines of the message, typed into a framed screen,
// then shown back with the question whether to save them.
#include <string>

#include "bulletin/composer_stages.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "host/wait.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

// Takes the lines of a message into a draft, then shows them back and asks whether to keep them.
// EnterLines draws the framed screen and fills Lines and LineTotal; PreviewMessage reads both, so
// it must run after it, and sets SaveIt. Both return false only when the call has ended, so a
// refusal to save still returns true. The caller's graphics mode decides the line limit and how
// much of the frame is drawn.
constexpr int kAnsiLineLimit = 78;
constexpr int kPlainLineLimit = 65;  // 13 columns of label + 65 fill 78
// The title box takes rows 1 to 3 and the two information lines rows 4 and 5, so the entry box's
// top border falls on row 6.
constexpr std::uint8_t kFirstEntryRow = 6;

bool AnsiCaller(DoorInfo& door) { return door.Caller.GraphicsMode == kModeAnsi; }

// No line ends are sent: each row is exactly 80 columns, two corners and runs adding up to 78, and
// wraps by itself. A changed run length shifts everything below.
void TitleBox(DoorInfo& door) {
  WriteInColour(door, 1, "\xD5");  // ╒
  Runs(door, kFrameDouble, {{9, 4}, {1, 8}, {9, 11}, {1, 6}, {9, 13}, {1, 18}, {9, 11}, {1, 3}, {9, 4}});
  WriteInColour(door, 1, "\xB8");  // ╕
  DoorWrite(door, " ");
  SetColor(door, 15);
  SetBackground(door, 1);
  // A blank, a white-on-blue bar of 78 columns and a blank fill the row (for
  // the credit line of 40 characters the bar is its centring and 17 blanks).
  const BoundedText<78> bar(PadRight(CenterText(std::string("  ") + kCreditLine, 80) + std::string(17, ' '), 78).str());
  DoorWrite(door, bar);
  WriteInColour(door, 1, " \xD4");  // ╘
  Runs(door, kFrameDouble, {{9, 8}, {1, 15}, {9, 11}, {1, 5}, {9, 18}, {1, 11}, {9, 10}});
  WriteInColour(door, 1, "\xBE");  // ╛
}

// The limits are spelled out in the text, so they must be changed together with kMaxMessageLines
// and the two line limits.
void LimitsLine(DoorInfo& door) {
  if (AnsiCaller(door)) {
    SetColor(door, 11);
    DoorWriteLn(door, CenterText("Enter Your Message Here - 10 Lines/Max - 78 Chrs/Line - Blank Line Ends", 80), 1);
  } else {
    DoorWriteLn(door, CenterText("Enter Your Message Here - 10 Lines/Max - 65 Chrs/Line - Blank Line Ends", 80), 1);
  }
}

void ColourLine(DoorInfo& door, const MessageDraft& draft) {
  WritePieces(door, {{15, "       Color Selection = "}, {15, "#"}, {11, draft.ColourAnswer + " "}});
  WritePieces(door, {{7, "["}, {draft.Colour, "\xDB\xDB"}, {7, "]  "}});
  WritePieces(door, {{15, "/"}, {9, "*"}, {15, "/  "}});
  DoorWriteLn(door, "Word Wrapping Is Not Available...", 1);
}

void LineLabel(DoorInfo& door, const char* rule, const std::string& number) {
  WritePieces(door, {{15, "Line"}, {9, rule}, {15, "["}});
  WritePieces(door, {{13, "\xFA\xFA"}, {10, number}, {13, "\xFA\xFA"}, {15, "]"}});
}

void EntryBox(DoorInfo& door) {
  WriteInColour(door, 1, "\xD5");
  Runs(door, kFrameDouble, {{9, 12}, {1, 14}, {9, 9}, {1, 11}, {9, 18}, {1, 10}, {9, 4}});
  WriteInColour(door, 1, "\xB8");
  if (!AnsiCaller(door)) return;
  // Ten message lines fill rows 7 to 16, so row 17 is the first free one.
  DoorGotoXY(door, 1, 17);
  WriteInColour(door, 1, "\xD4");
  Runs(door, kFrameDouble, {{9, 8}, {1, 15}, {9, 11}, {1, 5}, {9, 18}, {1, 11}, {9, 10}});
  WriteInColour(door, 1, "\xBE");
  DoorGotoXY(door, 3, kFirstEntryRow);
  LineLabel(door, kFrameDouble, "00");
  DoorGotoXY(door, 1, kFirstEntryRow + 1);
}

void EntryScreen(DoorInfo& door, const MessageDraft& draft) {
  ClearScreen(door);
  TitleBox(door);
  LimitsLine(door);
  ColourLine(door, draft);
  EntryBox(door);
}

// Two digits, as in 07 or 10, keep the label at its 13 columns.
std::string LineNumber(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void PreviewScreen(DoorInfo& door, const MessageDraft& draft) {
  ClearScreen(door);
  SetColor(door, 9);
  DoorWriteLn(door, Replicate(kFrameSingle, 79), 1);
  SetColor(door, 15);
  SetBackground(door, 1);
  DoorWriteLn(door, PadRight(CenterText(kCreditLine, 79), 79), 1);
  SetColor(door, 9);
  DoorWriteLn(door, Replicate(kFrameSingle, 79), 1);
  SetColor(door, 15);
  DoorWriteLn(door, "The Message You Entered Reads...", 1);
  Runs(door, kFrameSingle, {{9, 9}, {1, 14}, {9, 6}, {1, 18}, {9, 20}, {1, 12}});
  // The runs add up to 79 columns; this blank fills the 80th, so the text starts on the next row.
  DoorWrite(door, " ");
  SetColor(door, draft.Colour);
  for (int i = 0; i < draft.LineTotal; ++i) DoorWriteLn(door, draft.Lines[i], 1);
  Runs(door, kFrameSingle, {{9, 12}, {1, 6}, {9, 20}, {1, 18}, {9, 19}, {1, 4}});
  DoorWrite(door, " ");
}

}  // namespace

bool EnterLines(DoorInfo& door, MessageDraft& draft) {
  EntryScreen(door, draft);
  const int limit = AnsiCaller(door) ? kAnsiLineLimit : kPlainLineLimit;
  int n = 0;
  while (n < kMaxMessageLines) {
    DoorGotoXY(door, 3, kFirstEntryRow);
    LineLabel(door, kFrameSingle, LineNumber(n + 1));
    // The label stays on the border row while the text moves down: n = 0 types on row 7, n = 9 on
    // row 16.
    DoorGotoXY(door, 1, static_cast<std::uint8_t>(kFirstEntryRow + n + 1));
    // Set again for each line, because the label leaves its own colour behind.
    SetColor(door, draft.Colour);
    FlushInput(door);  // keys typed before the line's prompt are not part of it
    const Text line = InputLine(door, limit, false);
    // Tested before the blank line, so that a lost caller is not taken for a finished message.
    if (CallerGone(door)) return false;
    DoorWriteLn(door, "", 1);
    if (line.empty()) break;
    draft.Lines[n++] = line.str();
  }
  // A blank first line gives a total of 0 and still returns true.
  draft.LineTotal = static_cast<std::int16_t>(n);
  DoorWriteLn(door, "", 1);
  return true;
}

bool PreviewMessage(DoorInfo& door, MessageDraft& draft) {
  PreviewScreen(door, draft);
  const Question save{0, "Save This Message? (", {{15, ")"}, {8, ": "}}, 0, false};
  DrawQuestion(door, save);
  SetColor(door, 11);  // the answer's echo
  const char answer = WaitYesNo(door, save);
  if (answer == '\0') return false;
  draft.SaveIt = answer == 'Y';
  if (draft.SaveIt) {
    DoorWrite(door, "Yes!");
    HostPause(door.line, 200);
    return true;
  }
  DoorWriteLn(door, "No!", 1);
  SetColor(door, 141);
  DoorWriteLn(door, CenterText("Message Aborted!", 80), 1);
  return true;
}
