/*
 * Turns PC colour attributes, screen clears and cursor moves into the codes of the caller's mode
 * and makes the same change on the local console. The public calls pass DoorGate first, directly
 * or through SetColor, then branch on GraphicsMode. The last colour sent is kept in the door's
 * ScreenState, where the next ANSI colour is compared with it and SetBackground finds the
 * foreground to keep.
 */
#include "door/display/colour_codes.h"

#include <string>

#include "console/console.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "util/text_numbers.h"

namespace {

// Indexed by PC colour, not ANSI order: 1 is blue, hence 34. Each entry starts with 0 or 1 to
// settle bold, and ends in ";" because a background always follows.
const char* const kAnsiForeground[16] = {
    "0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;",
    "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;"};
const char* const kAnsiBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

// Takes the blink bit off a, noting it in BlinkOn.
std::uint8_t SplitBlink(ScreenState& screen, std::uint8_t a) {
  screen.BlinkOn = false;
  if (a > 128) {
    screen.BlinkOn = true;
    a = static_cast<std::uint8_t>(a - 128);
  }
  return a;
}

void RememberColour(ScreenState& screen, Console& console, std::uint8_t a) {
  const std::uint8_t f = a % 16;
  screen.CurrentFore = static_cast<std::uint8_t>(f + (screen.BlinkOn ? 128 : 0));
  screen.CurrentBack = static_cast<std::uint8_t>(a / 16);
  console.SetAttr(static_cast<std::uint8_t>(a + (screen.BlinkOn ? 128 : 0)));
}

void SendAnsiColour(DoorInfo& door, std::uint8_t a) {
  ScreenState& screen = door.Output.Screen;
  std::string code = "\x1b[";
  // Blink is only ended by a full reset. CurrentFore carries 128 while blinking, so it differs
  // from f below and the foreground is sent again after this reset.
  if (screen.BlinkOn) code += "0;";
  a = SplitBlink(screen, a);
  const std::uint8_t f = a % 16, b = a / 16;
  if (screen.CurrentFore != f) code += kAnsiForeground[f];
  // 128 alone (black on black, blinking) has no background of its own:
  // it is sent as black.
  code += b <= 7 ? kAnsiBackground[b] : kAnsiBackground[0];
  // Goes last, since the 0 that opens many foreground entries would switch blink off again.
  // Attribute 139 splits into blink and 11, giving "1;36;40;5m" when no blink was on before.
  if (screen.BlinkOn) code += ";5";
  code += "m";
  RemoteWriteLn(door, code, 0);
  RememberColour(screen, door.console, a);
}

void SendAvatarColour(DoorInfo& door, std::uint8_t a) {
  ScreenState& screen = door.Output.Screen;
  a = SplitBlink(screen, a);
  RemoteWriteLn(door, std::string{'\x16', '\x01', static_cast<char>(a)}, 0);
  if (screen.BlinkOn) RemoteWriteLn(door, std::string{'\x16', '\x02'}, 0);
  RememberColour(screen, door.console, a);
}

}  // namespace

std::uint8_t SetColor(DoorInfo& door, std::uint8_t attr) {
  const std::uint8_t gate = DoorGate(door);
  if (gate != kResultDone) return gate;
  switch (door.Caller.GraphicsMode) {
    case kModePlain:
      // The sysop's screen can still take the colour, though the caller is sent nothing.
      if (!door.Switches.PlainKeepsLocalColour) door.console.SetAttr(attr);
      return kResultWrongMode;
    case kModeAnsi: SendAnsiColour(door, attr); return kResultDone;
    case kModeAvatar: SendAvatarColour(door, attr); return kResultDone;
    default: return kResultDone;
  }
}


std::uint8_t SetBackground(DoorInfo& door, std::uint8_t colour) {
  // CurrentFore includes the blink bit, so blink survives: colour 1 with 142 gives 158, still
  // blinking yellow, now on blue.
  return SetColor(door, static_cast<std::uint8_t>((16 * colour + door.Output.Screen.CurrentFore) % 256));
}

void ClearScreen(DoorInfo& door) {
  if (DoorGate(door) != kResultDone) return;
  door.console.ClearWindow();
  switch (door.Caller.GraphicsMode) {
    case kModePlain:
    case kModeAvatar: RemoteWriteLn(door, "\x0c", 0); break;
    // Terminals of the ANSI.SYS kind home the cursor on a clear; many
    // others (xterm and its kin) leave it where it was, so it is sent home.
    case kModeAnsi: RemoteWriteLn(door, "\x1b[2J\x1b[H", 0); break;
    default: break;
  }
  door.Output.LineCount = 1;
}

std::uint8_t DoorGotoXY(DoorInfo& door, std::uint8_t x, std::uint8_t y) {
  const std::uint8_t gate = DoorGate(door);
  if (gate != kResultDone) return gate;
  switch (door.Caller.GraphicsMode) {
    case kModePlain: return kResultWrongMode;
    case kModeAnsi:
      // The row goes before the column: x 10, y 5 is sent as "5;10H".
      RemoteWriteLn(door, "\x1b[" + NumberText(y) + ";" + NumberText(x) + "H", 0);
      break;
    case kModeAvatar:
      RemoteWriteLn(door, std::string{'\x16', '\x08', static_cast<char>(y), static_cast<char>(x)}, 0);
      break;
    default: return kResultDone;
  }
  door.console.GotoXY(x, y);
  return kResultDone;
}

void WriteInColour(DoorInfo& door, std::uint8_t colour, const std::string& text) {
  SetColor(door, colour);
  DoorWrite(door, text);
}

void WritePieces(DoorInfo& door, std::initializer_list<ColourPiece> pieces) {
  for (const ColourPiece& p : pieces) WriteInColour(door, p.colour, p.text);
}
