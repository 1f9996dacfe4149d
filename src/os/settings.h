// The door's settings file, oyez.ini in the door's directory, read alike by
// the door, the launcher and the sysop's tool:
//
//   ; a comment
//   charset = auto          ; cp437, utf-8 or auto          (OYEZ_CHARSET)
//   telnet = no             ; yes or no                     (OYEZ_TELNET)
//   history = 200           ; replaced messages kept        (OYEZ_HISTORY)
//   screen = /tmp/oyez.txt  ; the local screen as text      (OYEZ_SCREEN)
//   write_level = 20        ; the security level W needs    (OYEZ_WRITE_LEVEL)
//   write_every = 30        ; minutes between a caller's saves (OYEZ_WRITE_EVERY)
//   bbs_name = The Night Owl  ; the launcher's default for --bbs-name
//   sysop = Anne Smith        ; and for --sysop
//
// Keys may stand at the top or under [oyez]. The environment's variable
// (and the launcher's command line) wins over the file. A missing file is
// no settings; a line or a value that is not one of these is a problem,
// named with the file and its line, and the key keeps its default.
#pragma once

#include <map>
#include <string>
#include <vector>

class Settings {
 public:
  // Reads the file (a path inside the door's directory, or the sysop's own:
  // never through a link, never a FIFO). False when it was there and could
  // not be read (a problem says why); a missing file is true, and empty.
  bool Load(const std::string& path);

  // The key's value: its environment variable's when that is set and not
  // empty, else the file's, else "". Values are as the file gives them,
  // but yes and no (on, off, true, false, 1, 0) are "1" and "0".
  std::string Get(const std::string& key) const;

  // The file's value alone, "" when it gives none.
  std::string FromFile(const std::string& key) const;

  // Every key, in the file's order above, with its value (as Get gives it)
  // and where that came from: the variable's name, "FILE:LINE", or "" when
  // it has none (the default).
  struct Source {
    std::string key, value, from;
    std::string refused;  // the file's line or the variable not used for it, "" for none
  };
  std::vector<Source> All() const;

  // One text per problem: "oyez.ini:3: ...".
  const std::vector<std::string>& Problems() const { return problems_; }

  // Called by the reader for each key of the file.
  void Take(int line, const std::string& section, const std::string& key, const std::string& value);
  void Problem(int line, const std::string& text);

 private:
  std::string path_;
  struct Value {
    std::string text;
    int line;
  };
  std::map<std::string, Value> values_;
  std::map<std::string, std::string> refused_;
  std::vector<std::string> problems_;
};
