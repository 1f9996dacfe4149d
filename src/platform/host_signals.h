// The host's signal pipe, for the platform's own waits: every signal the
// host catches writes a byte to it, so that a poll() that includes it wakes
// even when the signal came just before the poll began.
#pragma once

// Readable after a signal came; -1 before a host has started.
int HostSignalFd();

// Empties the pipe (the flags the signals set stay as they are).
void HostDrainSignalFd();

// Puts the line's descriptors back in the modes they had before the call
// (terminal settings, file flags). Async-signal-safe, for a last-resort exit
// from a signal handler; the line stays attached.
void LineRestoreModesNow();
