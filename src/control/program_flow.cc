/*
 * Runs a call from the opened log to the final farewell. DoorMain makes the startup checks, starts
 * the link, shows the opening and title screens, then repeats menu turns until the key is Q.
 * MenuState carries the key, the writer's name, the alias and the emotion words between turns, and
 * a command may replace the key, so a command can end the loop as well as the prompt. The opening
 * screen goes to the sysop's console alone, while the menus go through the door's own output
 * calls.
 */
#include "control/program_flow.h"

#include "bulletin/activity_log.h"
#include "bulletin/composer.h"
#include "bulletin/emotions.h"
#include "bulletin/reader.h"
#include "console/console.h"
#include "control/leaving.h"
#include "control/startup_checks.h"
#include "control/title_help.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/ansi_detect.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "door/link/terminal_probe.h"
#include "host/host.h"
#include "host/wait.h"
#include "os/plain_text.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

const char* const kBoxRule = "\xC4";  // ─
const char* const kDot = "\xFA";      // ·
const char* const kSquare = "\xFE";   // ■
const char* const kBannerTitle = "OYEZ /*/ Crierwall Door For RemoteAccess";

// Text on the sysop's console alone, in the colour it has.
void LocalText(DoorInfo& door, const std::string& text) { door.console.WriteBytes(text.data(), text.size()); }

// A local-only piece of the opening screen, in the console's own colours.
void LocalPiece(DoorInfo& door, std::uint8_t attr, const std::string& text) {
  door.console.SetAttr(attr);
  LocalText(door, text);
}

// A word whose first letter is light grey and the rest white.
void LocalWord(DoorInfo& door, const std::string& word) {
  // "OYEZ" becomes a grey "O" and a white "YEZ". The word must not be empty, since substr(1) on an
  // empty string throws.
  LocalPiece(door, 7, word.substr(0, 1));
  LocalPiece(door, 15, word.substr(1));
}

void LogStartup(DoorInfo& door, ActivityLog& log, const std::string& who) {
  // A rate of 0 means a local session, whose entry names LOCAL MODE instead of a speed and has no
  // time in front.
  if (door.Call.BaudRate != 0) {
    log.LogLine(TimeString() + " - OYEZ * Fired Up by " + who + " at " + NumberText(door.Call.BaudRate) +
            " BPS at " + TimeString() + " on " + DateString() + "..");
  } else {
    log.LogLine("OYEZ * Fired Up by " + who + " in LOCAL MODE at " + TimeString() + " on " + DateString());
  }
}

void ShowDetection(DoorInfo& door) {
  if (DetectAnsi(door)) {
    // The terminal is probed only once ANSI has been detected. Both branches then overwrite
    // GraphicsMode, which BuiltInMenu later uses to choose its menu.
    ProbeTerminal(door);
    ClearScreen(door);
    WritePieces(door, {{7, "A"}, {15, "NSi "}, {7, "D"}, {15, "etected"}});
    SetColor(door, 11);
    PrintLn(door, "!");
    door.Caller.GraphicsMode = kModeAnsi;
    HostPause(door.line, 1500);
    PrintLn(door, "");
  } else {
    ClearScreen(door);
    PrintLn(door, "ANSi NOT Detected!");
    door.Caller.GraphicsMode = kModePlain;
    HostPause(door.line, 1500);
  }
}

// A ruler of box characters in runs of alternating blue and light blue.
template <std::size_t N>
void Ruler(DoorInfo& door, const int (&runs)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    SetColor(door, i % 2 == 0 ? 1 : 9);
    Print(door, Replicate(kBoxRule, runs[i]));
  }
}

// Three lines of 80 columns; each fills its row, so the cursor ends at the
// start of the row below the banner.
void AnsiBanner(DoorInfo& door) {
  // The runs must add up to 80, or the rows after them shift: here
  // 1+3+4+10+20+16+1+1+1+2+3+12+3+1+2 = 80, and kBottom's 13 runs also make 80. Even positions are
  // blue, so both rulers begin and end in blue.
  static const int kTop[] = {1, 3, 4, 10, 20, 16, 1, 1, 1, 2, 3, 12, 3, 1, 2};
  static const int kBottom[] = {2, 11, 4, 3, 1, 1, 4, 31, 7, 1, 10, 2, 3};
  Ruler(door, kTop);
  SetColor(door, 15);
  SetBackground(door, 1);
  // Padding to 80 carries the blue background to the right edge and moves the cursor on to the
  // next row without a line end.
  Print(door, PadRight(CenterText(kBannerTitle, 80), 80));
  Ruler(door, kBottom);
}

void AnsiCommandLine(DoorInfo& door, int row, std::initializer_list<ColourPiece> pieces) {
  DoorGotoXY(door, 25, static_cast<std::uint8_t>(row));
  WritePieces(door, pieces);
  PrintLn(door, "");
}

void AnsiMenu(DoorInfo& door) {
  // The fixed rows below depend on this count. From the top of a cleared screen, three line ends
  // put the banner on rows 4 to 6, the heading goes on row 8 and the commands on rows 10 to 13;
  // the second banner then starts on row 15.
  DoorWriteLn(door, "", 3);
  AnsiBanner(door);
  PrintLn(door, "");
  DoorGotoXY(door, 10, 8);
  WritePieces(door, {{10, kDot}, {5, kBoxRule}, {13, std::string(kSquare) + " "}, {15, "Options Menu "},
          {13, kSquare}, {5, kBoxRule}, {10, kDot}});
  PrintLn(door, "");
  PrintLn(door, "");
  const std::string bbs = door.Caller.BbsName;
  AnsiCommandLine(door, 10, {{11, kDot}, {7, "R"}, {11, kDot}, {15, "ead the "}, {7, "C"},
                       {15, "urrent "}, {7, "M"}, {15, "essage"}});
  AnsiCommandLine(door, 11, {{11, kDot}, {7, "W"}, {11, kDot}, {15, "rite a "}, {7, "N"},
                       {15, "ew "}, {7, "M"}, {15, "essage"}});
  AnsiCommandLine(door, 12, {{11, kDot}, {7, "Q"}, {11, kDot}, {15, "uit to "}, {11, bbs}});
  AnsiCommandLine(door, 13, {{11, kDot}, {7, "L"}, {11, kDot}, {15, "og"}, {7, "O"}, {15, "ff "},
                       {11, bbs}});
  PrintLn(door, "");
  AnsiBanner(door);
  PrintLn(door, "");
}

void PlainBanner(DoorInfo& door) {
  // One column short of a full row, because PrintLn adds a line end: after 80 characters a
  // terminal that wraps at once would show an extra blank row.
  PrintLn(door, Replicate(kBoxRule, 79));
  PrintLn(door, std::string(15, ' ') + kBannerTitle);
  PrintLn(door, Replicate(kBoxRule, 79));
}

void PlainMenu(DoorInfo& door) {
  PrintLn(door, "");
  PrintLn(door, "");
  PlainBanner(door);
  DoorWriteLn(door, "", 2);
  PrintLn(door, std::string("    ") + kDot + kBoxRule + kSquare + " Options Menu " + kSquare + kBoxRule + kDot);
  PrintLn(door, "");
  const std::string indent(11, ' ');
  const std::string key_r = indent + kDot + "R" + kDot, key_w = indent + kDot + "W" + kDot;
  PrintLn(door, key_r + "ead the Current Message");
  PrintLn(door, key_w + "rite a New Message");
  PrintLn(door, indent + kDot + "Q" + kDot + "uit to " + door.Caller.BbsName.str());
  PrintLn(door, indent + kDot + "L" + kDot + "ogOff " + door.Caller.BbsName.str());
  DoorWriteLn(door, "", 2);
  PlainBanner(door);
  PrintLn(door, "");
}

void CommandPrompt(DoorInfo& door) {
  SetColor(door, 15);
  Print(door, std::string(20, ' ') + "Your Command ");
  Print(door, "[");
  SetColor(door, 10);
  Print(door, "R");
  // Each remaining letter brings its own comma, giving [R,W,Q,L,?]. The list is only text: a new
  // command also needs a case in Dispatch and a line in both menus.
  for (const char* letter : {"W", "Q", "L", "?"}) {
    SetColor(door, 7);
    Print(door, ",");
    SetColor(door, 10);
    Print(door, letter);
  }
  SetColor(door, 15);
  Print(door, "]: ");
}

void Compose(DoorInfo& door, ActivityLog& log, MenuState& state) {
  const Composed composed = ComposeMessage(door, log, state.bbs_alias, state.emotions);
  // The composer's key replaces the W that started it, so a Q from there ends the menu loop. The
  // writer it returns is the name a later LogOff puts in the log.
  state.key = composed.key;
  state.writer = composed.writer;
}

void Dispatch(DoorInfo& door, ActivityLog& log, MenuState& state) {
  // Q has no case: it falls through to default and stays in state.key, where MenuLoop finds it. An
  // unknown key does nothing either, and the menu is simply drawn again. R, W and L store the key
  // their command hands back, while ? leaves the key as it was.
  switch (state.key) {
    case 'W': Compose(door, log, state); break;
    case 'R': state.key = ReadMessage(door, log); break;
    case '?': ShowHelp(door, log); break;
    case 'L': state.key = LogOff(door, log, state.writer); break;
    default: break;
  }
}

void MenuTurn(DoorInfo& door, ActivityLog& log, MenuState& state) {
  state.emotions = PickEmotions();
  // Ctrl-Break needs no switching off: the keyboard is raw, so it is a key.
  FlushInput(door);
  DrainOutput(door);
  ClearScreen(door);
  // A display file named OYEZMENU takes the place of the built-in menu; only the file-not-found
  // result brings up the built-in one. The credit line and the prompt follow in both cases.
  if (ShowDisplayFile(door, "OYEZMENU") == kResultFileNotFound) BuiltInMenu(door);
  SetColor(door, 8);
  PrintLn(door, CenterText(kCreditLine, 80));
  CommandPrompt(door);
  // Upper-casing lets r work like R, as Dispatch and the loop's test compare capitals only.
  state.key = UpperKey(GetKey(door));
  Dispatch(door, log, state);
}

}  // namespace

void OpeningScreen(DoorInfo& door) {
  door.console.ClearWindow();
  LocalWord(door, "OYEZ");
  LocalText(door, " ");
  LocalWord(door, kProductVersion);
  LocalText(door, " ");
  LocalPiece(door, 11, "- ");
  LocalWord(door, kProductTitle);
  LocalText(door, " ");
  LocalWord(door, "Door");
  door.console.WriteLine();
  LocalText(door, kCreditLine);
  door.console.WriteLine();
  door.console.WriteLine();
  door.console.SetAttr(15);
  HostPause(door.line, 500);
  // Nothing is read here: DoorMain's checks have already been through both files, and these lines
  // only report them to the sysop between pauses.
  LocalText(door, "Reading " + DirectoryPrefix(door) + "DORINFO1.DEF");
  door.console.WriteLine();
  HostPause(door.line, 500);
  LocalText(door, "Reading " + DirectoryPrefix(door) + "EXITINFO.BBS");
  door.console.WriteLine();
  HostPause(door.line, 1000);
}

void BuiltInMenu(DoorInfo& door) {
  ClearScreen(door);
  if (door.Caller.GraphicsMode == kModeAnsi) AnsiMenu(door);
  else PlainMenu(door);
}

void MenuLoop(DoorInfo& door, ActivityLog& log, MenuState& state) {
  // The test comes after the turn, so the menu is shown at least once and the key tested is the
  // one the command left behind.
  do {
    MenuTurn(door, log, state);
  } while (state.key != 'Q');
}

void DoorMain(DoorInfo& door, ActivityLog& log) {
  // The log must be open before the checks, because a refusal for a missing drop file or exit
  // record writes its lines there and closes it.
  log.OpenLog();
  CheckEnvironment(door, log);
  MenuState state;
  // A missing or short exit record throws, so the alias is always taken from a whole record. This
  // follows CheckEnvironment because the refusal names the caller from the drop file.
  state.bbs_alias = ExitInfoAlias(CheckExitInfo(door, log));
  state.writer = door.Caller.UserName.str();
  LogStartup(door, log, state.writer);
  // The sysop meets them in the log whatever the BBS does with standard
  // error.
  for (const std::string& problem : door.host.SettingsProblems())
    log.LogLine(TimeString() + " - " + ShownText(problem));
  StartLinkFromInfo(door, 0);
  OpeningScreen(door);
  // A local session skips detection and its pauses, and keeps the GraphicsMode it already has.
  if (door.Call.BaudRate > 0) ShowDetection(door);
  TitleScreen(door);
  MenuLoop(door, log, state);
  // This throws, as does a confirmed LogOff inside the loop, so DoorMain never returns to its
  // caller.
  QuitToBbs(door, log);
}
