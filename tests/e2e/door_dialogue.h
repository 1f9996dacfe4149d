// A caller's way through a real door on a socket: to the menu, a message
// written and saved, the current one read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/door_process.h"

// One step of a test's dialogue: the test stops when the text does not come.
inline void Step(DoorProcess& door, const std::string& text, const std::string& answer) {
  ASSERT_TRUE(AnswerWhen(door, text, answer)) << "waiting for " << text << " got " << door.received;
}

// The door as far as its menu prompt; "" or the step that did not come.
inline std::string ToTheMenu(DoorProcess& door) {
  if (!AnswerWhen(door, "\x1b[6n", "\x1b[1;1R")) return "detection";
  if (!AnswerWhen(door, "cOnTinUe", " ")) return "title";
  if (!ReadUntil(door, "Your Command") || !ReadUntil(door, "]: ")) return "menu";
  return "";
}

// From the menu, a one-line message in bright red with a double border,
// entered and kept at "Save This Message?".
inline std::string EnterAndKeep(DoorProcess& door, const std::string& line) {
  Send(door, "w");
  if (!AnswerWhen(door, "Choose a Color, ", "12\r")) return "colour";
  if (!AnswerWhen(door, "Border Type [", "1")) return "border";
  if (!TypeLineWhen(door, "\x1b[7;1H", line + "\r")) return "line 1";
  if (!TypeLineWhen(door, "\x1b[8;1H", "\r")) return "line 2";
  if (!AnswerWhen(door, "Save This Message? (", "y")) return "save";
  return "";
}

// From the menu, a one-line message up to "Saving Your Message..".
inline std::string WriteUpToTheSave(DoorProcess& door, const std::string& line) {
  const std::string entered = EnterAndKeep(door, line);
  if (!entered.empty()) return entered;
  if (!AnswerWhen(door, "Sign With Your BBS Alias? (", "n")) return "alias";
  if (!AnswerWhen(door, "Wish to Pick an Alias? (", "n")) return "pick";
  if (!AnswerWhen(door, "Remain \"Anonymous\"? (", "n")) return "anonymous";
  if (!AnswerWhen(door, "Wish to Center Your Message? (", "n")) return "centre";
  if (!AnswerWhen(door, "Personalize Emotions? (", "n")) return "emotions";
  if (!ReadUntil(door, "Saving Your Message..")) return "saving";
  return "";
}

// From the menu, a one-line message signed with the BBS alias and two
// emotion words of the caller's own, saved, up to the key after "Done!".
inline std::string WriteSignedWithTheAlias(DoorProcess& door, const std::string& line) {
  const std::string entered = EnterAndKeep(door, line);
  if (!entered.empty()) return entered;
  if (!AnswerWhen(door, "Sign With Your BBS Alias? (", "y")) return "alias";
  if (!AnswerWhen(door, "Wish to Center Your Message? (", "n")) return "centre";
  if (!AnswerWhen(door, "Personalize Emotions? (", "y")) return "emotions";
  if (!AnswerWhen(door, "Enter Emotion #1", "Quietly\r")) return "emotion 1";
  if (!AnswerWhen(door, "Enter Emotion #2", "Murmurs\r")) return "emotion 2";
  if (!AnswerWhen(door, "[Press Any Key]: ", "x")) return "done";
  return "";
}

// A whole round from the menu back to it: a message written, then read.
inline std::string WriteAndRead(DoorProcess& door, const std::string& line) {
  const std::string failed = WriteUpToTheSave(door, line);
  if (!failed.empty()) return failed;
  if (!AnswerWhen(door, "[Press Any Key]: ", "x")) return "done";
  if (!AnswerWhen(door, "Your Command", "r") || !ReadUntil(door, "[Press Any Key]: ")) return "read";
  if (door.received.find("The Message is Busy!") != std::string::npos) return "busy";
  if (!AnswerWhen(door, "[Press Any Key]: ", "x")) return "read key";
  if (!ReadUntil(door, "Your Command") || !ReadUntil(door, "]: ")) return "menu";
  return "";
}

