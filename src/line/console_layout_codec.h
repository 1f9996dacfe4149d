// The door's screens on a terminal that lays text out otherwise than the
// door's console: one of the VT family (xterm, tmux, the Linux console),
// which holds the cursor at the last column until the next character comes
// and leaves the cursor where it is on a clear, or any window wider than 80
// columns. The door's console (and an ANSI-BBS terminal) moves to the next
// row as soon as column 80 is written and homes the cursor on ESC[2J.
//
// This codec follows the caller's cursor column through the door's bytes
// (text, CR, BS, TAB and the ANSI sequences that move the cursor) and adds
// what makes such a terminal do as the console does: CR LF right after a
// character written in column 80, ESC[H right after every ESC[2J. While the
// column is not known (before the first CR, clear or move to a column)
// nothing is added. The caller's bytes pass as they are.
//
// Another codec may stand below it (UTF-8, telnet): it then gets the
// door's bytes with the additions, each CP437 byte one column.
#pragma once

#include <cstddef>
#include <string>

#include "line/line_codec.h"

class ConsoleLayoutCodec : public LineCodec {
 public:
  // below may be nullptr; it is not owned. Nothing is sent at the start:
  // the codec is put above a line that is already in use.
  explicit ConsoleLayoutCodec(LineCodec* below = nullptr) : below_(below) {}

  using LineCodec::Encode;
  void Encode(const char* door_bytes, std::size_t n, std::string& wire) override;
  void Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) override;

  // The caller's cursor column as followed (1 to 80), 0 while not known.
  int Column() const { return column_; }

 private:
  enum class State { kText, kEscape, kCsi };
  void Take(char c, std::string& out);
  void TakeText(char c, std::string& out);
  void EndCsi(char final_byte, std::string& out);

  LineCodec* below_;
  State state_ = State::kText;
  std::string params_;  // a CSI's parameter bytes so far
  int column_ = 0;
  int saved_ = 0;       // the column ESC[s or ESC 7 saved
  std::string laid_;    // the door's bytes with the additions, for below_
};
