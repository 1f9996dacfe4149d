// The door's process on Linux: start, signals, environment, the start of the
// call (which line, whether a terminal shows the console), the alarm and the
// one way out.
#pragma once

#include <string>

#include "platform/call_end.h"

// Signals and standard streams are set up; nothing is shown yet.
void HostStart(int argc, char** argv);

std::string HostArgument(int index);  // "" when absent; 0 is the program
std::string HostEnv(const char* name);  // "" when unset

// The call begins. A remote call opens the caller's line (OYEZ_LINE);
// a terminal on standard input and output that is not the line shows the
// local console. Returns false when the line could not be opened (one line
// on standard error has named the value and the reason).
bool HostBeginCall(bool remote);

// The PC speaker's siren: the view's bell, for about a second.
void HostAlarm();

// SIGHUP has come (the BBS hung up on the caller).
bool HostHangupSignalled();
// SIGTERM, SIGINT or another signal that would end the process (SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF) has come: the door
// should end at once.
bool HostTerminateRequested();

// The orderly end of a run, once a CallEnded has been caught: a file failure
// is named on standard error (one line: the file and the system's reason),
// pending output is sent, the screen dump written, the terminals put back as
// they were. The process may then exit.
void HostFinish(const CallEnded& end);

// Tests attach their own line and keyboard: with manual attachment on,
// HostBeginCall leaves the line, the keyboard and the terminal alone (and
// answers true). HostBeginCall also keeps a line that is already attached.
void HostSetManualAttach(bool manual);
