// Leaving the door: back to the BBS, or logging off with a hang-up.
#pragma once

[[noreturn]] void QuitToBbs();
void LogOff();        // returns when the caller does not confirm
void SpinnerWait();   // returns when a key is waiting; does not read it
