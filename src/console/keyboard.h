// The local keyboard, as the door sees it: a key-pressed test and a read of
// one byte, where an extended key (F1-F10, cursor keys, Home, End, PgUp,
// PgDn, Ins, Del) reads as NUL followed by its PC scan code and a lone ESC
// is byte 27.
//
// The keys come from a source chosen at the start of the call:
//  - a terminal in raw mode (signals off, so Ctrl-C is an ordinary key),
//    whose escape sequences are decoded into scan codes;
//  - a pipe or file on standard input in a local call, taken byte by byte,
//    so that a local call can be scripted;
//  - nothing (a remote call on stdio: standard input is the caller's).
// Tests and scripts can also inject keys directly.
#pragma once

#include <cstddef>
#include <string>

#include "text/key_decoder.h"

class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  bool KeyPressed();
  unsigned char ReadKey();  // NUL when no key is waiting

  // Drops the keys typed ahead. A script's keys that the door has not asked
  // for yet are not typed ahead: they stay in the script.
  void DiscardWaiting();

  // Keys typed in by a test or a script, queued after those already waiting.
  void Inject(const std::string& keys);

  // The source of keys. A terminal source decodes escape sequences. The
  // descriptor stays the caller's: the keyboard never closes it.
  void Attach(int fd, bool terminal);
  void Detach();
  int Fd() const { return fd_; }  // the descriptor to wait on, -1 when there is none

  // A script on standard input has given its last key and the door has taken
  // it: no key will ever come again.
  bool ScriptEnded() const;

  // Reads whatever the source has without blocking; called by the wait when
  // its descriptor is readable and by KeyPressed.
  void Pump();

  // Milliseconds until an incomplete escape sequence must be given up and
  // taken as plain keys (-1 when none is pending); the wait uses it as a bound.
  int PendingTimeoutMs() const;

 private:
  std::size_t Waiting() const { return queue_.size() - head_; }
  void Compact();
  void Take(const std::string& bytes);
  void Finish();
  bool ReadOnce(std::size_t size);
  void ExpireStale();

  int fd_ = -1;                // -1: no source, or the source is done
  bool terminal_ = false;
  bool script_done_ = false;   // a script source has come to its end
  KeyDecoder decoder_;
  std::string queue_;          // keys waiting, oldest first, from head_ on
  std::size_t head_ = 0;
};
