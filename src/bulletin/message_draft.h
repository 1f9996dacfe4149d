// The message being composed: filled stage by stage by the composer and
// turned into the three message files when it is saved. One lives for one
// call of ComposeMessage.
#pragma once

#include <cstdint>

#include "bulletin/emotions.h"
#include "util/bounded_text.h"

inline constexpr int kMaxMessageLines = 10;

struct MessageDraft {
  // Lines[0 .. LineTotal-1] as typed, pipe colour codes included; a saved
  // message has no empty line.
  BoundedText<80> Lines[kMaxMessageLines];
  std::int16_t LineTotal = 0;
  std::uint8_t Colour = 15;   // text attribute of the message text
  Text ColourCode;            // the ANSI code of that colour
  BoundedText<2> ColourAnswer;  // as typed at the colour prompt
  std::uint8_t Border = 2;    // 1 double, 2 single (the ANSI form only)
  bool Centre = false;
  bool UseAlias = false;      // the display forms are signed with Alias
  BoundedText<30> Alias;
  Text Writer;                // the record file's name: the caller's, or the anonymous wording
  EmotionWords Emotions;      // after the name: the pair drawn at the menu, or another
  bool SaveIt = false;
};
