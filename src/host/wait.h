// Waiting without burning a processor, on the line and the keyboard the door
// was handed.
#pragma once

class Keyboard;
class Link;

// Sends what the line holds, brings the view up to date, then sleeps until a
// key or a byte from the caller arrives, the line hangs up, a signal comes,
// or timeout_ms pass (at most; 0 only looks). A line without descriptors
// (a test's) is asked whether bytes are ready; without any, the wait sleeps
// its time on the clock. When the line is all there is to watch and its
// reads can block, the wait is that read, which wakes with the key: its timeout
// may then run late by the kernel's timer granularity, and a signal that
// lands between the last look at the signal flags and the read is seen when
// the timeout ends. Waits shorter than 50 ms are polled.
void HostWaitForInput(Link& line, Keyboard& keyboard, int timeout_ms);

// A pause of ms milliseconds: the line's pending output is sent and the
// view refreshed first.
void HostPause(Link& line, int ms);
