// ANSI and AVATAR text: sent raw to the caller, drawn on the local console
// the way the caller's terminal draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "door/info/door_info.h"
#include "door/info/screen_state.h"

// The local side of ANSI and AVATAR text: drawn on a console model as the
// caller's terminal draws it, the terminal's state kept in a ScreenState.
// It needs nothing else of the door, so another program of the project can
// draw into a console of its own.
class LocalRenderer {
 public:
  LocalRenderer(Console& console, ScreenState& screen) : console_(console), screen_(screen) {}

  // While the end of an ANSI text is drawn without its beginning (the
  // console following its cursor), what the drawing alone makes certain of
  // the state: the colours (bold and blink with them) once a code resets
  // them, the saved cursor once it is saved from a certain cursor.
  struct Certainty {
    bool colours = false;
    bool saved = false;
  };
  void Follow(Certainty* certainty) { certainty_ = certainty; }
  // A save and a restore of the cursor, as they bear on the certainty.
  void NoteSaved();
  void NoteRestored();

  void DrawAnsi(const char* text, std::size_t size);
  void DrawAvatar(const char* text, std::size_t size);
  // The cursor moved count cells up, down, left or right ('U', 'D', 'L',
  // 'R', either case) and kept in the window; false for another direction.
  bool Move(std::uint8_t count, char direction);
  // One SGR number applied to a colour taken apart; bold and blink are kept
  // in the state.
  void ApplySgrCode(std::uint8_t code, std::uint8_t& fore, std::uint8_t& back);

  Console& console() { return console_; }
  ScreenState& screen() { return screen_; }

 private:
  Console& console_;
  ScreenState& screen_;
  Certainty* certainty_ = nullptr;
};

// A byte that ends an ANSI code (the letter that says what it does).
bool AnsiFinalLetter(unsigned char c);

// --- The door's writers, on the door's console and screen state ---

// The text to a caller of that kind, drawn locally as the caller's terminal
// draws it, then the line ends. kResultWrongMode (and nothing shown) for a
// caller of the other known kind; kResultNotStarted before the door starts.
std::uint8_t AnsiWriteLn(DoorInfo& door, const std::string& text, int line_ends);
std::uint8_t AvatarWriteLn(DoorInfo& door, const std::string& text, int line_ends);
// The local side alone of a line the caller has been sent in that mode
// (0 plain, 1 ANSI, 2 AVATAR): drawn as the writers draw it, then the line
// ends.
void DrawLocally(DoorInfo& door, std::uint8_t mode, const char* text, std::size_t size, int line_ends);
// The same through a renderer made once for many lines; plain text rings
// its bells only with bells set.
void DrawLocally(LocalRenderer& renderer, bool bells, std::uint8_t mode, const char* text, std::size_t size,
                 int line_ends);
// A bad direction answers kResultBadDirection.
std::uint8_t MoveCursor(DoorInfo& door, std::uint8_t count, char direction);
