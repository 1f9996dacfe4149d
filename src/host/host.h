// The door's process on Linux: start, signals, environment, the start of the
// call (which line, whether a terminal shows the console), the alarm and the
// one way out.
#pragma once

#include <string>
#include <vector>

#include "os/call_end.h"
#include "os/settings.h"
#include "os/signals.h"

class Keyboard;
class Line;
class Link;

// The door's run as the main program starts it: its arguments, and how a
// call begins and ends. It is made on the caller's line and the local
// keyboard, which the start of a remote or local call attaches. The signals
// it catches are the process's (see HostHangupSignalled).
class Host {
 public:
  // Signals and standard streams are set up; nothing is shown yet.
  Host(int argc, char** argv, Line& line, Keyboard& keyboard) : Host(line, keyboard) { Start(argc, argv); }
  Host(Line& line, Keyboard& keyboard) : line_(line), keyboard_(keyboard) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  void Start(int argc, char** argv);

  std::string Argument(int index) const;  // "" when absent; 0 is the program

  // A setting (os/settings.h): its environment variable's value, else
  // oyez.ini's in the door's directory (read by Start), else "".
  std::string Setting(const char* key) const { return settings_.Get(key); }
  // What is wrong in oyez.ini or the variables, one text each (the door's
  // log records them; standard error has them once the call begins).
  const std::vector<std::string>& SettingsProblems() const { return settings_.Problems(); }

  // The call begins. A remote call opens the caller's line (OYEZ_LINE) on
  // the host's line; a terminal on standard input and output that is not
  // the line shows the local console and gives the keyboard its keys.
  // Returns false when the line could not be opened (one line on standard
  // error has named the value and the reason). A line that is already
  // attached is kept, with its keys.
  bool BeginCall(bool remote);

  // The orderly end of a run on the line the door worked on (the host's own,
  // or a test's), once a CallEnded has been caught: a file failure is named
  // on standard error (one line: the file and the system's reason), what the
  // line holds gets a last chance to leave, the screen dump is written, the
  // terminals are put back as they were, the line is let go. The process may
  // then exit.
  void Finish(Link& line, const CallEnded& end);

  // Tests attach their own line and keyboard: with manual attachment on,
  // BeginCall leaves the line, the keyboard and the terminal alone (and
  // answers true).
  void SetManualAttach(bool manual) { manual_attach_ = manual; }

  // Whether anyone can see the local console in this call: the sysop's
  // terminal, the screen dump, or a local call's screen on standard error.
  // A test that attaches its own line is taken to look, unless it sets
  // otherwise.
  bool ConsoleWatched() const;
  void SetConsoleWatched(bool watched) { watched_ = watched ? 1 : 0; }

 private:
  void ShowConsoleBeside(int line_fd);
  void TellSettingsProblems();
  void KeepStderrOffTheLine(int line_fd);
  bool BeginRemoteCall(const std::string& value);
  void BeginLocalCall();

  Line& line_;
  Keyboard& keyboard_;
  std::vector<std::string> args_;
  Settings settings_;
  bool settings_told_ = false;
  bool manual_attach_ = false;
  int watched_ = -1;  // set by a test: 0 or 1
  bool local_line_told_ = false;  // a second start of a local call says it once
};

std::string HostEnv(const char* name);  // "" when unset

// The PC speaker's siren: the view's bell, for about a second.
void HostAlarm();


