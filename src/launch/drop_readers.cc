#include "launch/drop_readers.h"

#include <algorithm>
#include <cstdint>

#include "launch/drop_text.h"

namespace {

constexpr std::int32_t kMaxMinutes = INT32_MAX / 60;
constexpr std::int32_t kAssumedSpeed = 38400;  // a remote call whose file gives no speed
constexpr std::int64_t kMaxNode = 65535;

bool Fail(DropError& error, int line, const std::string& what) {
  error.line = line;
  error.what = what;
  return false;
}

// A field as an error message quotes it: short enough for one line.
std::string Quoted(const std::string& text) {
  return "\"" + (text.size() > 20 ? text.substr(0, 20) + "..." : text) + "\"";
}

// The real name and the handle, each standing in for the other when the
// file leaves one blank.
bool TakeNames(const std::string& real, const std::string& handle, int line, CallerRecord& record,
               DropError& error) {
  if (real.empty() && handle.empty()) return Fail(error, line, "no caller name");
  SplitName(real.empty() ? handle : real, record.first_name, record.last_name);
  record.alias = handle.empty() ? real : handle;
  return true;
}

bool TakeNode(const DropText& text, int line, CallerRecord& record, DropError& error) {
  const std::string& field = text.Line(line);
  if (field.empty()) return true;
  const std::int64_t node = CleanNumber(field, kMaxNode);
  if (node < 0) return Fail(error, line, "node number " + Quoted(field) + " is not a number from 0 to 65535");
  record.node = static_cast<int>(node);
  return true;
}

// Minutes left: blank keeps the default, a negative count is no time left.
void TakeMinutes(const std::string& field, std::int64_t divisor, CallerRecord& record) {
  if (field.empty()) return;
  const std::int64_t value = field[0] == '-' ? 0 : LeadingNumber(field);
  if (value < 0) return;
  const std::int64_t minutes = value / divisor;
  record.minutes = static_cast<std::int32_t>(minutes > kMaxMinutes ? kMaxMinutes : minutes);
}

void TakeSecurity(const std::string& field, CallerRecord& record) {
  const std::int64_t value = LeadingNumber(field);
  record.security = value < 0 ? 0 : static_cast<std::int32_t>(value);
}

// A remote call's speed; a file that gives none (or 0) gets an assumed one,
// since the door takes speed 0 for a local call.
std::int32_t RemoteSpeed(const std::string& field) {
  const std::int64_t value = LeadingNumber(field);
  return value > 0 ? static_cast<std::int32_t>(value) : kAssumedSpeed;
}

// "COM1:", "COM0" (any case): the port number, or -1.
int PortOf(const std::string& field) {
  std::string port = UpperLetters(field);
  if (!port.empty() && port.back() == ':') port.pop_back();
  if (port.compare(0, 3, "COM") != 0) return -1;
  return static_cast<int>(CleanNumber(port.substr(3), 255));
}

// The line of a file that gives a local call or a remote one; a line the
// sysop named makes every call remote.
void TakeLine(bool remote, CallerLine remote_line, const std::string& speed, const DropOptions& options,
              CallerRecord& record) {
  if (options.line_named) {
    record.line = CallerLine::kNamed;
    record.speed = RemoteSpeed(speed);
  } else if (remote) {
    record.line = remote_line;
    record.speed = RemoteSpeed(speed);
  } else {
    record.line = CallerLine::kLocal;
  }
}

// The handle of a remote DOOR32.SYS: a descriptor the door inherits, or -1
// where the BBS runs the door on its standard streams (a socket or a
// pseudo-terminal there).
bool TakeHandle(const DropText& text, const std::string& type, CallerRecord& record, DropError& error) {
  const std::string& field = text.Line(2);
  if (field == "-1") {
    record.line = CallerLine::kStdio;
    return true;
  }
  const std::int64_t handle = CleanNumber(field);
  if (handle < 0) return Fail(error, 2, "handle " + Quoted(field) + " is not a descriptor number");
  record.line = type == "2" ? CallerLine::kSocket : CallerLine::kSerial;
  record.handle = static_cast<int>(handle);
  record.handle_line = 2;
  return true;
}

// 11 lines: comm type, handle, baud, BBS software, user record, real name,
// handle, security, minutes left, emulation, node.
bool ReadDoor32(const DropText& text, const DropOptions& options, CallerRecord& record, DropError& error) {
  const std::string& type = text.Line(1);
  if (type != "0" && type != "1" && type != "2")
    return Fail(error, 1, "comm type " + Quoted(type) + " is not 0 (local), 1 (serial) or 2 (telnet)");
  TakeLine(type != "0", CallerLine::kStdio, text.Line(3), options, record);
  if (type != "0" && !options.line_named && !TakeHandle(text, type, record, error)) return false;
  record.software = text.Line(4);
  record.bbs_name = SoftwareName(record.software);
  if (!TakeNames(text.Line(6), text.Line(7), 6, record, error)) return false;
  TakeSecurity(text.Line(8), record);
  TakeMinutes(text.Line(9), 1, record);
  const std::string& emulation = text.Line(10);
  record.graphics = emulation == "0" ? 0 : emulation == "2" ? 2 : 1;  // RIP and "max" speak ANSI
  return TakeNode(text, 11, record, error);
}

// 31 lines, or 52: port, speed, parity, node, DTE speed, ..., user's full
// name (10), location (11), security (15), seconds (18) and minutes (19)
// left, graphics (20); the long form adds the sysop (35) and the alias (36).
bool ReadDoorSys(const DropText& text, const DropOptions& options, CallerRecord& record, DropError& error) {
  const int port = PortOf(text.Line(1));
  if (port < 0) return Fail(error, 1, "port " + Quoted(text.Line(1)) + " is not COM0: to COM255:");
  TakeLine(port != 0, CallerLine::kStdio, LeadingNumber(text.Line(2)) > 0 ? text.Line(2) : text.Line(5), options,
           record);
  if (!TakeNode(text, 4, record, error)) return false;
  if (!TakeNames(text.Line(10), text.Line(36), 10, record, error)) return false;
  record.location = text.Line(11);
  TakeSecurity(text.Line(15), record);
  if (!text.Line(19).empty()) TakeMinutes(text.Line(19), 1, record);
  else TakeMinutes(text.Line(18), 60, record);
  const std::string graphics = UpperLetters(text.Line(20));
  record.graphics = graphics == "NG" || graphics == "7E" ? 0 : 1;
  record.sysop_name = text.Line(35);
  return true;
}

// WWIV's lines: user number, handle, real name, ..., security (11), ANSI
// (14), seconds left (16), speed or "KB" for a local call (21), COM port,
// BBS name (23), sysop (24).
bool ReadChainTxt(const DropText& text, const DropOptions& options, CallerRecord& record, DropError& error) {
  if (CleanNumber(text.Line(1)) < 0)
    return Fail(error, 1, "user number " + Quoted(text.Line(1)) + " is not a number");
  if (!TakeNames(text.Line(3), text.Line(2), 2, record, error)) return false;
  TakeSecurity(text.Line(11), record);
  record.graphics = text.Line(14) == "0" ? 0 : 1;
  TakeMinutes(text.Line(16), 60, record);
  TakeLine(LeadingNumber(text.Line(21)) > 0, CallerLine::kStdio, text.Line(21), options, record);
  record.bbs_name = text.Line(23);
  record.sysop_name = text.Line(24);
  return true;
}

// The door's own lines: BBS, sysop first and last, port, speed, network,
// caller first and last, location, graphics, security, minutes left.
bool ReadDorinfo(const DropText& text, const DropOptions& options, CallerRecord& record, DropError& error) {
  if (PortOf(text.Line(4)) < 0) return Fail(error, 4, "port " + Quoted(text.Line(4)) + " is not COM0 to COM255");
  record.bbs_name = text.Line(1);
  record.sysop_name = text.Line(2);
  if (!text.Line(3).empty()) record.sysop_name += " " + text.Line(3);
  TakeLine(LeadingNumber(text.Line(5)) > 0, CallerLine::kStdio, text.Line(5), options, record);
  record.first_name = text.Line(7);
  if (record.first_name.empty()) return Fail(error, 7, "no caller name");
  // "NIGHTOWL" and "NIGHTOWL": a BBS that knows one name writes it twice.
  if (!SameTextIgnoringCase(text.Line(8), record.first_name)) record.last_name = text.Line(8);
  record.alias = record.first_name + (record.last_name.empty() ? "" : " " + record.last_name);
  record.location = text.Line(9);
  const std::int64_t graphics = CleanNumber(text.Line(10), 255);
  record.graphics = graphics >= 0 && graphics <= 2 ? static_cast<int>(graphics) : 0;
  if (options.rbbs_graphics && graphics == 2) record.graphics = 1;
  TakeSecurity(text.Line(11), record);
  TakeMinutes(text.Line(12), 1, record);
  return true;
}

}  // namespace

bool DropKindOfName(const std::string& path, DropKind& kind, int& name_node) {
  const std::string name = UpperLetters(path.substr(path.rfind('/') + 1));
  name_node = 0;
  if (name == "DOOR32.SYS") kind = DropKind::kDoor32;
  else if (name == "DOOR.SYS") kind = DropKind::kDoorSys;
  else if (name == "CHAIN.TXT") kind = DropKind::kChainTxt;
  else if (name.size() == 12 && name.compare(0, 7, "DORINFO") == 0 && name.compare(8, 4, ".DEF") == 0) {
    const char x = name[7];
    if (x >= '1' && x <= '9') name_node = x - '0';
    else if (x == '0') name_node = 10;
    else if (x >= 'A' && x <= 'Z') name_node = x - 'A' + 11;
    else return false;
    kind = DropKind::kDorinfo;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> KnownDropFiles(const std::vector<std::string>& names) {
  std::vector<std::string> known;
  for (const std::string& name : names) {
    DropKind kind;
    int node = 0;
    if (DropKindOfName(name, kind, node)) known.push_back(name);
  }
  return known;
}

std::string ChooseDropFile(const std::vector<DropCandidate>& found) {
  const DropCandidate* best = nullptr;
  int best_rank = 0;
  for (const DropCandidate& candidate : found) {
    DropKind kind;
    int node = 0;
    if (!DropKindOfName(candidate.name, kind, node)) continue;
    // Lower ranks first; DORINFO1.DEF before DORINFO2.DEF and the rest.
    const int rank = kind == DropKind::kDoor32    ? 1
                     : kind == DropKind::kDoorSys ? 2
                     : kind == DropKind::kChainTxt ? 3
                                                   : 3 + node;
    const bool better = best == nullptr || candidate.modified_ns > best->modified_ns ||
                        (candidate.modified_ns == best->modified_ns && rank < best_rank);
    if (better) {
      best = &candidate;
      best_rank = rank;
    }
  }
  return best ? best->name : "";
}

std::string SoftwareName(const std::string& id) {
  std::vector<std::string> words;
  bool cut = false;
  std::size_t from = 0;
  while (!cut && from < id.size()) {
    const std::size_t start = id.find_first_not_of(' ', from);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(id.find(' ', start), id.size());
    const std::string word = id.substr(start, end - start);
    from = end;
    const std::string upper = UpperLetters(word);
    const bool digit_first = word[0] >= '0' && word[0] <= '9';
    const bool v_number = word.size() > 1 && upper[0] == 'V' && word[1] >= '0' && word[1] <= '9';
    cut = digit_first || v_number || upper == "V" || upper == "VER" || upper == "VER." || upper == "VERSION" ||
          upper == "FOR";
    if (!cut) words.push_back(word);
  }
  // "Mystic BBS v1.12": the generic word goes with the version.
  if (cut && words.size() > 1 && UpperLetters(words.back()) == "BBS") words.pop_back();
  if (!cut) return id;
  std::string name;
  for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
  return name;
}

bool ReadDropBytes(DropKind kind, int name_node, const std::string& bytes, const DropOptions& options,
                   CallerRecord& record, DropError& error) {
  const DropText text(bytes);
  if (text.LineCount() == 0) return Fail(error, 0, "the file is empty");
  record = CallerRecord{};
  record.kind = kind;
  switch (kind) {
    case DropKind::kDoor32: return ReadDoor32(text, options, record, error);
    case DropKind::kDoorSys: return ReadDoorSys(text, options, record, error);
    case DropKind::kChainTxt: return ReadChainTxt(text, options, record, error);
    case DropKind::kDorinfo:
      record.node = name_node;
      return ReadDorinfo(text, options, record, error);
  }
  return Fail(error, 0, "not a drop file");
}
