#include "door/display/colour_codes.h"

#include <string>

#include "door/display/output_core.h"
#include "door/info/door.h"
#include "platform/console.h"
#include "util/text_numbers.h"

namespace {

const char* const kAnsiForeground[16] = {
    "0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;",
    "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;"};
const char* const kAnsiBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

// Takes the blink bit off a, noting it in BlinkOn.
std::uint8_t SplitBlink(std::uint8_t a) {
  DoorInfo.Output.Screen.BlinkOn = false;
  if (a > 128) {
    DoorInfo.Output.Screen.BlinkOn = true;
    a = static_cast<std::uint8_t>(a - 128);
  }
  return a;
}

void RememberColour(std::uint8_t a) {
  const std::uint8_t f = a % 16;
  DoorInfo.Output.Screen.CurrentFore = static_cast<std::uint8_t>(f + (DoorInfo.Output.Screen.BlinkOn ? 128 : 0));
  DoorInfo.Output.Screen.CurrentBack = static_cast<std::uint8_t>(a / 16);
  ConsoleSetAttr(static_cast<std::uint8_t>(a + (DoorInfo.Output.Screen.BlinkOn ? 128 : 0)));
}

void SendAnsiColour(std::uint8_t a) {
  std::string code = "\x1b[";
  if (DoorInfo.Output.Screen.BlinkOn) code += "0;";
  a = SplitBlink(a);
  const std::uint8_t f = a % 16, b = a / 16;
  if (DoorInfo.Output.Screen.CurrentFore != f) code += kAnsiForeground[f];
  // 128 alone (black on black, blinking) has no background of its own:
  // it is sent as black.
  code += b <= 7 ? kAnsiBackground[b] : kAnsiBackground[0];
  if (DoorInfo.Output.Screen.BlinkOn) code += ";5";
  code += "m";
  RemoteWriteLn(code, 0);
  RememberColour(a);
}

void SendAvatarColour(std::uint8_t a) {
  a = SplitBlink(a);
  RemoteWriteLn(std::string{'\x16', '\x01', static_cast<char>(a)}, 0);
  if (DoorInfo.Output.Screen.BlinkOn) RemoteWriteLn(std::string{'\x16', '\x02'}, 0);
  RememberColour(a);
}

}  // namespace

void SetColor(std::uint8_t attr) {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  switch (DoorInfo.Caller.GraphicsMode) {
    case kModePlain:
      if (!DoorInfo.Switches.PlainKeepsLocalColour) ConsoleSetAttr(attr);
      DoorInfo.DoorResult = kResultWrongMode;
      return;
    case kModeAnsi: SendAnsiColour(attr); return;
    case kModeAvatar: SendAvatarColour(attr); return;
    default: return;
  }
}

void SetForeground(std::uint8_t colour) { SetColor(colour); }

void SetBackground(std::uint8_t colour) {
  SetColor(static_cast<std::uint8_t>((16 * colour + DoorInfo.Output.Screen.CurrentFore) % 256));
}

void ClearScreen() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  ConsoleClearWindow();
  switch (DoorInfo.Caller.GraphicsMode) {
    case kModePlain:
    case kModeAvatar: RemoteWriteLn("\x0c", 0); break;
    // Terminals of the ANSI.SYS kind home the cursor on a clear; many
    // others (xterm and its kin) leave it where it was, so it is sent home.
    case kModeAnsi: RemoteWriteLn("\x1b[2J\x1b[H", 0); break;
    default: break;
  }
  DoorInfo.Output.LineCount = 1;
}

void DoorGotoXY(std::uint8_t x, std::uint8_t y) {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  switch (DoorInfo.Caller.GraphicsMode) {
    case kModePlain: DoorInfo.DoorResult = kResultWrongMode; return;
    case kModeAnsi:
      RemoteWriteLn("\x1b[" + NumberText(y) + ";" + NumberText(x) + "H", 0);
      break;
    case kModeAvatar:
      RemoteWriteLn(std::string{'\x16', '\x08', static_cast<char>(y), static_cast<char>(x)}, 0);
      break;
    default: return;
  }
  ConsoleGotoXY(x, y);
}

void WriteInColour(std::uint8_t colour, const std::string& text) {
  SetColor(colour);
  DoorWrite(text);
}

void WritePieces(std::initializer_list<ColourPiece> pieces) {
  for (const ColourPiece& p : pieces) WriteInColour(p.colour, p.text);
}
