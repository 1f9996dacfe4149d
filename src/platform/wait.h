// Waiting without burning a processor.
#pragma once

// Sends what the line holds, brings the view up to date, then sleeps until a
// key or a byte from the caller arrives, the line hangs up, a signal comes,
// or timeout_ms pass (at most; 0 only looks).
void HostWaitForInput(int timeout_ms);

// A pause of ms milliseconds: pending output is sent and the view refreshed
// first.
void HostPause(int ms);

// The same on the line the door was handed.
class Link;
void HostWaitForInput(Link& line, int timeout_ms);
void HostPause(Link& line, int ms);
