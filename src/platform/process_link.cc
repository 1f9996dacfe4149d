/*
 * Gives the process one shared line object and a set of free functions that pass their arguments
 * straight to it. All state lives in that object, so whatever one caller attaches, sends or closes
 * is seen by every other. The functions add no checks or locking of their own.
 */
#include "platform/process_link.h"

#include "platform/line_forms.h"

// Constructed on the first call rather than at program start, so code running in another static
// initializer still finds it ready.
Line& ProcessLine() {
  static Line line;
  return line;
}

std::uint16_t LineInitialize() { return ProcessLine().Initialize(); }
void LineTransmit(std::uint8_t c) { ProcessLine().Transmit(c); }
void LineTransmitBytes(const char* bytes, std::size_t count) { ProcessLine().Send(bytes, count); }
std::uint8_t LineReceive() { return ProcessLine().Receive(); }
bool LinePeek(std::size_t index, std::uint8_t& byte) { return ProcessLine().Peek(index, byte); }
std::uint16_t LineStatus() { return ProcessLine().Status(); }
void LineDeinitialize() { ProcessLine().Close(); }
// Lowering goes through HangUp, a separate path from the DropCarrier and Close calls that other
// functions here make.
void LineSetDtr(bool raise) {
  if (raise) ProcessLine().RaiseDtr();
  else ProcessLine().HangUp();
}
void LineFlushOutput() { ProcessLine().Drain(); }
void LinePurgeInput() { ProcessLine().PurgeInput(); }
// Asks the class rather than the object, so this call does not construct the line.
LineDriverInfo LineInformation() { return Line::Information(); }
void LineAttach(int in_fd, int out_fd, LineKind kind, bool owned) { ProcessLine().Attach(in_fd, out_fd, kind, owned); }
void LineDetach() { ProcessLine().Detach(); }
void LineSendPending() { ProcessLine().SendPending(); }
void LinePump() { ProcessLine().Pump(); }
int LineReadFd() { return ProcessLine().ReadFd(); }
bool LineCarrier() { return ProcessLine().CarrierNow(); }
bool LineHasOutputPending() { return ProcessLine().HasOutputPending(); }
void LineDropCarrier() { ProcessLine().DropCarrier(); }
unsigned long LineWriteCalls() { return ProcessLine().WriteCalls(); }
unsigned long LineBytesWritten() { return ProcessLine().BytesWritten(); }
bool LineCharsetUndecided() { return ProcessLine().CharsetUndecided(); }
void LineDecideCharset(bool utf8) { ProcessLine().DecideCharset(utf8); }
