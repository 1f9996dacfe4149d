// Leaving the door: back to the BBS, or logging off with a hang-up.
#pragma once

// The farewell; then throws CallEnded, as every end of a call does.
[[noreturn]] void QuitToBbs();
// Returns when the caller does not confirm; otherwise hangs up and throws
// CallEnded.
void LogOff();
void SpinnerWait();   // returns when a key is waiting; does not read it
