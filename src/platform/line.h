// The caller's line (one per process), behind the nine functions of a
// resident serial driver.
//
// Output goes into a transmit buffer; the buffer is written out when it
// fills, before any pause or wait, before any receive, status, flush or
// purge, and at the end: a whole screen leaves in a few writes and nothing is
// held back while the door waits. Input is read into a receive buffer.
// Carrier is "the connection is still open" on sockets and pipes (end of
// file, hang-up, reset or EPIPE clear it) and DCD on a serial device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint16_t kDriverSignature = 0x1954;

// Status word: high byte is line status, low byte modem status.
inline constexpr std::uint16_t kStatusDataReady = 0x0100;
inline constexpr std::uint16_t kStatusCarrier = 0x0080;

struct LineDriverInfo {
  std::uint8_t version;
  std::uint8_t revision;
  std::string id;
};

std::uint16_t LineInitialize();      // 04h: kDriverSignature when usable
void LineTransmit(std::uint8_t c);   // 01h
// 01h for a run of bytes: the same as transmitting each in turn.
void LineTransmitBytes(const char* bytes, std::size_t count);
std::uint8_t LineReceive();          // 02h: 0 when nothing is there
// A look ahead without taking: the received byte that the index-th
// LineReceive from now would give (0 is the next); false when it has not
// arrived yet.
bool LinePeek(std::size_t index, std::uint8_t& byte);
std::uint16_t LineStatus();          // 03h
void LineDeinitialize();             // 05h
void LineSetDtr(bool raise);         // 06h: lowering hangs up
void LineFlushOutput();              // 08h
void LinePurgeInput();               // 0Ah
LineDriverInfo LineInformation();    // 1Bh

// --- Host side -----------------------------------------------------------

// What carries the caller's bytes; chosen by the host at the call's start.
enum class LineKind { kNone, kStream, kSocket, kDevice };

// Uses descriptors in_fd and out_fd (the same one for a socket). The line
// owns them when owned is true and closes them on release.
void LineAttach(int in_fd, int out_fd, LineKind kind, bool owned);
void LineDetach();
bool LineAttached();

// Writes out the transmit buffer (the wait and every pause call it). A line
// that accepts no byte of it for 60 seconds counts as a lost carrier; once
// the carrier is lost, only what the line takes at once is written.
void LineSendPending();

// The last attempt at the end of the run: waits at most limit_ms for the
// line to take a byte, even after the carrier was lost, and not at all once
// the run was told to terminate.
void LineSendPendingWithin(int limit_ms);

// Reads what the line has without blocking; sees hang-ups. The wait calls
// it when its poll finds the line readable. Between two waits the driver's
// status and receive read the line only while the last read did not find
// it empty: a key then costs one wake-up, one read and its echo.
void LinePump();

// For the wait: the output's descriptor when it is not the input's and can
// still be written (a pipe whose reader goes away shows it there), else -1;
// and what the wait's poll saw, taken without looking again: the input
// readable, the output hung up.
int LineOutputWatchFd();
void LineTakeWaitEvents(bool readable, bool output_hung_up);

// Time has passed without the wait looking at the line (a pause, a sleep):
// the next status or receive reads it again.
void LineInputMayHaveCome();

int LineReadFd();  // -1 when no line is attached
bool LineCarrier();
bool LineHasOutputPending();

// Marks the carrier lost (SIGHUP from the BBS counts as that).
void LineDropCarrier();

// Counters for the benchmark: write and read calls made, bytes written.
unsigned long LineWriteCalls();
unsigned long LineReadCalls();
unsigned long LineBytesWritten();
