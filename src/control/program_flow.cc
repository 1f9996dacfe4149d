#include "control/program_flow.h"

#include "bulletin/activity_log.h"
#include "bulletin/composer.h"
#include "bulletin/emotions.h"
#include "bulletin/reader.h"
#include "control/leaving.h"
#include "control/startup_checks.h"
#include "control/title_help.h"
#include "door/link/charset_probe.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/ansi_detect.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "platform/console.h"
#include "platform/wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

const char* const kBoxRule = "\xC4";  // ─
const char* const kDot = "\xFA";      // ·
const char* const kSquare = "\xFE";   // ■
const char* const kBannerTitle = "OYEZ /*/ Crierwall Door For RemoteAccess";

// A local-only piece of the opening screen, in the console's own colours.
void LocalPiece(std::uint8_t attr, const std::string& text) {
  ConsoleSetAttr(attr);
  ConsoleWrite(text);
}

// A word whose first letter is light grey and the rest white.
void LocalWord(const std::string& word) {
  LocalPiece(7, word.substr(0, 1));
  LocalPiece(15, word.substr(1));
}

void LogStartup(const std::string& who) {
  if (DoorInfo.Call.BaudRate != 0) {
    LogLine(TimeString() + " - OYEZ * Fired Up by " + who + " at " + NumberText(DoorInfo.Call.BaudRate) +
            " BPS at " + TimeString() + " on " + DateString() + "..");
  } else {
    LogLine("OYEZ * Fired Up by " + who + " in LOCAL MODE at " + TimeString() + " on " + DateString());
  }
}

void ShowDetection() {
  if (DetectAnsi()) {
    ProbeCharset();
    ClearScreen();
    WritePieces({{7, "A"}, {15, "NSi "}, {7, "D"}, {15, "etected"}});
    SetColor(11);
    PrintLn("!");
    DoorInfo.Caller.GraphicsMode = kModeAnsi;
    HostPause(1500);
    PrintLn("");
  } else {
    ClearScreen();
    PrintLn("ANSi NOT Detected!");
    DoorInfo.Caller.GraphicsMode = kModePlain;
    HostPause(1500);
  }
}

// A ruler of box characters in runs of alternating blue and light blue.
template <std::size_t N>
void Ruler(const int (&runs)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    SetColor(i % 2 == 0 ? 1 : 9);
    Print(Replicate(kBoxRule, runs[i]));
  }
}

// Three lines of 80 columns; each fills its row, so the cursor ends at the
// start of the row below the banner.
void AnsiBanner() {
  static const int kTop[] = {1, 3, 4, 10, 20, 16, 1, 1, 1, 2, 3, 12, 3, 1, 2};
  static const int kBottom[] = {2, 11, 4, 3, 1, 1, 4, 31, 7, 1, 10, 2, 3};
  Ruler(kTop);
  SetColor(15);
  SetBackground(1);
  Print(PadRight(CenterText(kBannerTitle, 80), 80));
  Ruler(kBottom);
}

void AnsiCommandLine(int row, std::initializer_list<ColourPiece> pieces) {
  DoorGotoXY(25, static_cast<std::uint8_t>(row));
  WritePieces(pieces);
  PrintLn("");
}

void AnsiMenu() {
  DoorWriteLn("", 3);
  AnsiBanner();
  PrintLn("");
  DoorGotoXY(10, 8);
  WritePieces({{10, kDot}, {5, kBoxRule}, {13, std::string(kSquare) + " "}, {15, "Options Menu "},
          {13, kSquare}, {5, kBoxRule}, {10, kDot}});
  PrintLn("");
  PrintLn("");
  const std::string bbs = DoorInfo.Caller.BbsName;
  AnsiCommandLine(10, {{11, kDot}, {7, "R"}, {11, kDot}, {15, "ead the "}, {7, "C"},
                       {15, "urrent "}, {7, "M"}, {15, "essage"}});
  AnsiCommandLine(11, {{11, kDot}, {7, "W"}, {11, kDot}, {15, "rite a "}, {7, "N"},
                       {15, "ew "}, {7, "M"}, {15, "essage"}});
  AnsiCommandLine(12, {{11, kDot}, {7, "Q"}, {11, kDot}, {15, "uit to "}, {11, bbs}});
  AnsiCommandLine(13, {{11, kDot}, {7, "L"}, {11, kDot}, {15, "og"}, {7, "O"}, {15, "ff "},
                       {11, bbs}});
  PrintLn("");
  AnsiBanner();
  PrintLn("");
}

void PlainBanner() {
  PrintLn(Replicate(kBoxRule, 79));
  PrintLn(std::string(15, ' ') + kBannerTitle);
  PrintLn(Replicate(kBoxRule, 79));
}

void PlainMenu() {
  PrintLn("");
  PrintLn("");
  PlainBanner();
  DoorWriteLn("", 2);
  PrintLn(std::string("    ") + kDot + kBoxRule + kSquare + " Options Menu " + kSquare + kBoxRule + kDot);
  PrintLn("");
  const std::string indent(11, ' ');
  const std::string key_r = indent + kDot + "R" + kDot, key_w = indent + kDot + "W" + kDot;
  PrintLn(key_r + "ead the Current Message");
  PrintLn(key_w + "rite a New Message");
  PrintLn(indent + kDot + "Q" + kDot + "uit to " + DoorInfo.Caller.BbsName.str());
  PrintLn(indent + kDot + "L" + kDot + "ogOff " + DoorInfo.Caller.BbsName.str());
  DoorWriteLn("", 2);
  PlainBanner();
  PrintLn("");
}

void CommandPrompt() {
  SetColor(15);
  Print(std::string(20, ' ') + "Your Command ");
  Print("[");
  SetColor(10);
  Print("R");
  for (const char* letter : {"W", "Q", "L", "?"}) {
    SetColor(7);
    Print(",");
    SetColor(10);
    Print(letter);
  }
  SetColor(15);
  Print("]: ");
}

void Compose(MenuState& state) {
  const Composed composed = ComposeMessage(state.bbs_alias, state.emotions);
  state.key = composed.key;
  state.writer = composed.writer;
}

void Dispatch(MenuState& state) {
  switch (state.key) {
    case 'W': Compose(state); break;
    case 'R': state.key = ReadMessage(); break;
    case '?': ShowHelp(); break;
    case 'L': state.key = LogOff(state.writer); break;
    default: break;
  }
}

void MenuTurn(MenuState& state) {
  state.emotions = PickEmotions();
  // Ctrl-Break needs no switching off: the keyboard is raw, so it is a key.
  FlushInput();
  DrainOutput();
  ClearScreen();
  ShowDisplayFile("OYEZMENU");
  if (DoorInfo.DoorResult == kResultFileNotFound) BuiltInMenu();
  SetColor(8);
  PrintLn(CenterText(kCreditLine, 80));
  CommandPrompt();
  state.key = UpperKey(GetKey());
  Dispatch(state);
}

}  // namespace

void OpeningScreen() {
  ConsoleClearWindow();
  LocalWord("OYEZ");
  ConsoleWrite(" ");
  LocalWord(kProductVersion);
  ConsoleWrite(" ");
  LocalPiece(11, "- ");
  LocalWord(kProductTitle);
  ConsoleWrite(" ");
  LocalWord("Door");
  ConsoleWriteLine();
  ConsoleWrite(kCreditLine);
  ConsoleWriteLine();
  ConsoleWriteLine();
  ConsoleSetAttr(15);
  HostPause(500);
  ConsoleWrite("Reading " + DirectoryPrefix() + "DORINFO1.DEF");
  ConsoleWriteLine();
  HostPause(500);
  ConsoleWrite("Reading " + DirectoryPrefix() + "EXITINFO.BBS");
  ConsoleWriteLine();
  HostPause(1000);
}

void BuiltInMenu() {
  ClearScreen();
  if (DoorInfo.Caller.GraphicsMode == kModeAnsi) AnsiMenu();
  else PlainMenu();
}

void MenuLoop(MenuState& state) {
  do {
    MenuTurn(state);
  } while (state.key != 'Q');
}

void DoorMain() {
  OpenLog();
  CheckEnvironment();
  MenuState state;
  state.bbs_alias = ExitInfoAlias(CheckExitInfo());
  state.writer = DoorInfo.Caller.UserName.str();
  LogStartup(state.writer);
  StartLinkFromInfo(0);
  OpeningScreen();
  if (DoorInfo.Call.BaudRate > 0) ShowDetection();
  TitleScreen();
  MenuLoop(state);
  QuitToBbs();
}
