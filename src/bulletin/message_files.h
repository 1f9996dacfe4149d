// The three files of the current message, made from a draft: the record
// file OYEZ.DAT (its presence means that a message exists), the ANSI screen
// OYEZ.ANS and the plain screen OYEZ.ASC. Pure functions: each gives the
// whole content of its file.
//
// All three are CP437 with CR LF line ends and no end-of-file byte. Every
// line of the record file ends with a line end; the last line of either
// display form has none.
#pragma once

#include <string>
#include <vector>

#include "bulletin/message_draft.h"
#include "store/message_store.h"

inline constexpr const char* kMessageBase = "OYEZ";  // the display files' base name
inline constexpr const char* kRecordFile = "OYEZ.DAT";
inline constexpr const char* kAnsiFile = "OYEZ.ANS";
inline constexpr const char* kPlainFile = "OYEZ.ASC";
inline constexpr const char* kMessageLock = "OYEZ.LCK";
// Present only while a save is being completed (or after one was stopped
// half-way): it names the new files that replace the three above.
inline constexpr const char* kMessageCommit = "OYEZ.CMT";

// The three files, their lock and their commit record, as one set.
MessageSet CurrentMessageSet();

// What the files show beyond the draft.
struct MessageSignature {
  std::string record_name;   // the writer's name before an alias: OYEZ.DAT
  std::string display_name;  // the name after it: OYEZ.ANS and OYEZ.ASC
  std::string emotions;      // adverb, a blank, verb
  std::string time;          // the save's TimeString
  std::string date;          // and DateString
};

std::string RecordFileText(const MessageDraft& draft, const MessageSignature& sign);
std::string AnsiFileText(const MessageDraft& draft, const MessageSignature& sign);
std::string PlainFileText(const MessageDraft& draft, const MessageSignature& sign);

// The message as the log copies it, one line per message line.
std::vector<std::string> LogCopyLines(const MessageDraft& draft);
