// The process's signals. A hang-up (SIGHUP) and a request to end (SIGTERM
// and every other signal whose default would end the process) set flags
// that every wait reads, and write a byte to a pipe that every wait
// watches, so that a poll() wakes even for a signal that came just before
// it began. Faults put the terminals back and then take their course.
#pragma once

// Installs the handlers (once per process; a second call only changes the
// restore function). restore puts the terminals back; it must be
// async-signal-safe, and it runs on a fault, on a second request to end
// before the first was acted on (the process then ends with exit code 3
// and one line on standard error), and at the process's exit.
void SignalsCatch(void (*restore)());

// Readable after a signal came; -1 before the handlers are installed.
int HostSignalFd();

// Empties the pipe (the flags the signals set stay as they are).
void HostDrainSignalFd();

// SIGHUP has come (the BBS hung up on the caller).
bool HostHangupSignalled();
// SIGTERM, SIGINT or another signal that would end the process has come:
// the door should end at once.
bool HostTerminateRequested();
