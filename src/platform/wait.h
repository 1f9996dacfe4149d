// Waiting without burning a processor, on the line and the keyboard the door
// was handed.
#pragma once

class Keyboard;
class Link;

// Sends what the line holds, brings the view up to date, then sleeps until a
// key or a byte from the caller arrives, the line hangs up, a signal comes,
// or timeout_ms pass (at most; 0 only looks). A line without descriptors
// (a test's) is asked whether bytes are ready; without any, the wait sleeps
// its time on the clock.
void HostWaitForInput(Link& line, Keyboard& keyboard, int timeout_ms);

// A pause of ms milliseconds: the line's pending output is sent and the
// view refreshed first.
void HostPause(Link& line, int ms);
