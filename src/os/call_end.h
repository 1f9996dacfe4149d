// How a call ends. Every way out of the door, from a key wait five calls
// deep as much as from the main program, throws one CallEnded; the main
// program catches it, runs the orderly end and returns its exit code.
// Nothing below the main program ends the process, and nothing below it
// reports a file failure: another program that uses the same units (the
// message store, the log) catches the CallEnded and tells it its own way.
#pragma once

#include <string>

enum class CallEnd {
  kQuit,         // back to the BBS
  kLogOff,       // the caller logged off; the line was hung up
  kCarrierLost,  // the caller is gone, or a local script of keys ran dry
  kInactivity,
  kTimeLimit,
  kSignalled,    // SIGTERM and its kind, or SIGHUP on a local call
  kRefused,      // the start-up checks found the door cannot run
  kFileFailure,  // a file failed in a way the door does not expect
};

struct CallEnded {
  CallEnd reason;
  int exit_code;
  // A file failure's file and the system's reason, for the one line on
  // standard error that the orderly end writes.
  std::string file = "", why = "";
};

inline constexpr int kFileFailureExitCode = 2;

// A file failure the door does not expect: the end to throw.
inline CallEnded FileFailure(const std::string& file, const std::string& why) {
  return {CallEnd::kFileFailure, kFileFailureExitCode, file, why};
}

// Whether the call got as far as the door's link: every end but a refusal
// and a file failure closes the link before the process ends.
inline bool EndClosesLink(CallEnd reason) {
  return reason != CallEnd::kRefused && reason != CallEnd::kFileFailure;
}
