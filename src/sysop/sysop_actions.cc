#include "sysop/sysop_actions.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "bulletin/activity_log.h"
#include "bulletin/message_files.h"
#include "os/clock.h"
#include "os/dos_files.h"
#include "os/launch_process.h"
#include "os/plain_text.h"
#include "os/replace_file.h"
#include "os/settings.h"
#include "os/sysop_host.h"
#include "store/message_history.h"
#include "store/message_store.h"
#include "sysop/message_picture.h"
#include "sysop/message_screen.h"
#include "sysop/message_text.h"
#include "util/clock_strings.h"
#include "util/credits.h"

namespace {

const char* const kHistoryDirectory = "history";
const char* const kLogFile = "OYEZ.LOG";
const char* const kSettingsFile = "oyez.ini";
// With 50 ms between tries this allows about 200 of them. TakeLock's failure text spells out the
// 10 seconds, so the two change together.
constexpr int kLockGiveUpMs = 10 * 1000;
constexpr int kLockRetryMs = 50;
constexpr int kFollowPollMs = 500;

// A failure: one line on standard error, nothing changed.
struct Failed {
  std::string text;
};

int Refuse(const std::string& text) {
  std::fprintf(stderr, "oyez-sysop: %s\n", ShownText(text).c_str());
  return 1;
}

// A line on standard error about something the command goes on past.
void Warn(const std::string& text) { std::fprintf(stderr, "oyez-sysop: %s\n", ShownText(text).c_str()); }

// The commit records that taking the lock set aside.
void ReportSetAside(MessageStoreHold& hold) {
  for (const std::string& aside : hold.TakeSetAside())
    Warn(std::string(kMessageCommit) + ": not made by a save; set aside as " + aside + ", the message stays as it was");
}

// The lock, tried again until it is had or the bound has passed.
void TakeLock(MessageStoreHold& hold, bool for_writing) {
  const std::int64_t give_up = ClockMonotonicMs() + kLockGiveUpMs;
  for (;;) {
    const LockTry got = for_writing ? hold.TryWrite() : hold.TryRead();
    ReportSetAside(hold);
    if (got != LockTry::kBusy) return;
    if (ClockMonotonicMs() >= give_up)
      throw Failed{std::string(kMessageLock) + ": held by another process for 10 seconds; nothing changed"};
    ClockSleepMs(kLockRetryMs);
  }
}

std::string Read(const std::string& path) {
  std::string bytes, reason;
  if (!HistoryReadFile(path, bytes, reason)) throw Failed{reason};
  return bytes;
}

// The three files of one message, as they were when read.
struct Message {
  std::string record, ansi, plain;
  LocalTime time{};
  std::string label;  // "the current message" or "history set 42"
};

std::string TimeText(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// Throws for an unknown set and for one with a file missing, so what it returns can go straight to
// ReadSet.
HistorySet FindSet(const MessageSet& set, long number) {
  HistorySet found;
  if (!HistoryFind(kHistoryDirectory, set, number, found))
    throw Failed{"no history set " + std::to_string(number) + " (see oyez-sysop list)"};
  if (!found.missing.empty())
    throw Failed{"history set " + std::to_string(number) + " is incomplete: " + found.missing + " is missing"};
  return found;
}

// Needs a set whose missing is empty, as FindSet and List make sure of. The first of others is the
// ANSI screen and the second the plain one, the order in which Restore hands them back to the
// store.
Message ReadSet(const HistorySet& h) {
  return {Read(h.record), Read(h.others.at(0)), Read(h.others.at(1)), h.time, "history set " + std::to_string(h.number)};
}

// A record file that is there but cannot be read is a failure to report,
// never "no message". The hold says where a stopped save's files are read.
bool HasCurrent(const MessageStoreHold& hold) {
  const std::string record = hold.ReadPath(kRecordFile);
  if (record.empty()) return false;  // a stopped removal
  if (DosFileOpens(record)) return true;
  if (DosFileExists(record)) Read(DosResolve(record));
  return false;
}

// A record file without its screens is still a message (callers get the
// door's own frame round it): a listing takes what there is.
std::string ReadScreen(const MessageStoreHold& hold, const char* name, bool needed) {
  const std::string path = hold.ReadPath(name);
  if (!needed && (path.empty() || !DosFileOpens(path))) return "";
  return Read(DosResolve(path));
}

Message ReadCurrent(const MessageStoreHold& hold, bool screens_needed = true) {
  if (!HasCurrent(hold)) throw Failed{"there is no current message"};
  const std::string record = DosResolve(hold.ReadPath(kRecordFile));
  Message m{Read(record), ReadScreen(hold, kAnsiFile, screens_needed), ReadScreen(hold, kPlainFile, screens_needed),
            {}, "the current message"};
  HistoryFileTime(record, m.time);
  return m;
}

// Under the shared lock: the current message or history set N.
Message ReadChosen(const SysopOptions& options) {
  MessageStoreHold hold(CurrentMessageSet());
  TakeLock(hold, false);
  return options.has_number ? ReadSet(FindSet(hold.set(), options.number)) : ReadCurrent(hold);
}

void Print(const std::string& text) {
  if (!SysopPrint(text)) throw Failed{"standard output: cannot be written"};
}

// The picture goes to the sysop's file (named before the tool went into
// the door's directory) or to standard output, never to a terminal.
int ShowPicture(const SysopOptions& options, const Message& m) {
  std::string png, error;
  if (!DrawScreenPicture(RenderAnsiScreen(m.ansi), png, error)) throw Failed{error};
  const std::string about = m.label + ", written by " + TextAsUtf8(RecordHeadLine(m.record));
  if (options.png == "-") {
    if (SysopOutputIsTerminal()) throw Failed{"--png -: standard output is a terminal; name a file or redirect it"};
    Print(png);
    Warn("drew " + about);
    return 0;
  }
  if (!ReplaceFile(options.png, png, false, error)) throw Failed{options.png + ": " + error};
  Print("Drew " + about + ", into " + options.png + ".\n");
  return 0;
}

int Show(const SysopOptions& options) {
  const Message m = ReadChosen(options);
  if (!options.png.empty()) return ShowPicture(options, m);
  if (options.raw) {
    Print(options.plain ? m.plain : m.ansi);
    return 0;
  }
  Print(options.plain ? TextAsUtf8(FoldedAt80(m.plain)) + "\n" : ScreenAsTerminalText(RenderAnsiScreen(m.ansi)));
  std::string signed_name = SignedName(m.ansi);
  std::string about = "\n" + m.label + ": written by " + TextAsUtf8(RecordHeadLine(m.record));
  if (!signed_name.empty()) about += ", signed " + TextAsUtf8(signed_name);
  Print(about + "\nsaved " + TimeText(m.time) + "\n");
  return 0;
}

std::string ListLine(const std::string& number, const Message& m) {
  std::string name = SignedName(m.ansi);
  if (name.empty()) name = RecordHeadLine(m.record);
  char head[64];
  // The number column is as wide as "current", and TimeText pads its fields with zeros, so the
  // names line up for numbers of up to seven digits.
  std::snprintf(head, sizeof head, "%-7s  %s  ", number.c_str(), TimeText(m.time).c_str());
  return head + TextAsUtf8(name) + "  " + TextAsUtf8(FirstMessageLine(m.record)) + "\n";
}

int List() {
  MessageStoreHold hold(CurrentMessageSet());
  TakeLock(hold, false);
  std::string reason;
  if (!HistoryListable(kHistoryDirectory, reason)) throw Failed{reason};
  std::string out;
  if (HasCurrent(hold)) out += ListLine("current", ReadCurrent(hold, false));
  std::vector<std::string> odd;
  const std::vector<HistorySet> sets = HistoryList(kHistoryDirectory, hold.set(), &odd);
  for (const std::string& name : odd)
    Warn(std::string(kHistoryDirectory) + "/" + name + ": not a history set's name; left out");
  for (const HistorySet& h : sets) {
    const std::string number = std::to_string(h.number);
    if (!h.missing.empty()) {
      char head[64];
      std::snprintf(head, sizeof head, "%-7s  %s  ", number.c_str(), TimeText(h.time).c_str());
      out += std::string(head) + "(incomplete: " + h.missing + " is missing)\n";
      continue;
    }
    out += ListLine(number, ReadSet(h));
  }
  if (out.empty()) out = "no current message and no history\n";
  hold.Release();
  Print(out);
  return 0;
}

bool ScreensRemain() { return DosFileExists(kAnsiFile) || DosFileExists(kPlainFile); }

// Asked only of a person at a terminal.
bool Confirmed(const SysopOptions& options, const std::string& question) {
  // Without a terminal the answer counts as yes, so a script's remove or restore goes ahead even
  // without --yes.
  if (options.yes || !SysopOnTerminal()) return true;
  Print(question + " [y/N] ");
  std::string answer;
  // End of input counts as no, as does an empty line or any word but the four below.
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

// Whatever can be seen to fail is seen before anything changes.
void CheckWritable(const std::string& door_dir) {
  std::string reason;
  if (!SysopCanWriteIn(".", reason)) throw Failed{door_dir + reason.substr(1) + "; nothing changed"};
}

// Call under the exclusive hold and before the change, since a failure here must leave the message
// in place. Returns the new set's number, or 0 when nothing was kept.
long KeepCurrent(MessageStoreHold& hold) {
  long kept = 0;
  std::string reason;
  if (!HistoryKeep(hold, kHistoryDirectory, kept, reason))
    throw Failed{"the current message could not be kept in history: " + reason + "; nothing changed"};
  return kept;
}

int Remove(const SysopOptions& options) {
  CheckWritable(options.door_dir);
  if (!Confirmed(options, "Take the current message down?")) return Refuse("not confirmed; nothing changed");
  MessageStoreHold hold(CurrentMessageSet());
  TakeLock(hold, true);
  // The screens of a message whose record file is gone (a removal that an
  // older door stopped half-way) are no message, but they go all the same.
  const bool current = HasCurrent(hold);
  if (!current && !ScreensRemain()) throw Failed{"there is no current message to remove"};
  ActivityLog log;
  log.OpenLog();
  const long kept = current ? KeepCurrent(hold) : 0;
  MessageStoreRemove(hold);
  hold.Release();
  log.LogLine(TimeString() + " - SysOp Removed the Current Message..");
  log.CloseLog();
  Print(current ? "The current message is down; kept as history set " + std::to_string(kept) + ".\n"
                : "What was left of a removed message is gone.\n");
  return 0;
}

int Restore(const SysopOptions& options) {
  CheckWritable(options.door_dir);
  {
    // A first look, so the sysop is not asked about a set that is unknown or incomplete. This
    // hold's scope ends before the question.
    MessageStoreHold look(CurrentMessageSet());
    TakeLock(look, false);
    FindSet(look.set(), options.number);
  }
  if (!Confirmed(options, "Make history set " + std::to_string(options.number) + " the current message?"))
    return Refuse("not confirmed; nothing changed");
  MessageStoreHold hold(CurrentMessageSet());
  TakeLock(hold, true);
  // Looked up again because the history may have changed during the question. All three files are
  // in memory before KeepCurrent writes to the history.
  const Message m = ReadSet(FindSet(hold.set(), options.number));
  ActivityLog log;
  log.OpenLog();
  const long kept = KeepCurrent(hold);
  MessageStoreReplace(hold, m.record, {m.ansi, m.plain});
  hold.Release();
  log.LogLine(TimeString() + " - SysOp Restored Message #" + std::to_string(options.number) + "..");
  log.CloseLog();
  std::string told = "History set " + std::to_string(options.number) + " is the current message";
  // With no message up before the restore, kept is 0 and there is no replaced one to tell of.
  if (kept > 0) told += "; the one it replaced is history set " + std::to_string(kept);
  Print(told + ".\n");
  return 0;
}

// The last count lines of the text (LF-ended, the last one perhaps not).
std::string LastLines(const std::string& text, long count) {
  // Steps back one LF per line wanted. For "a\nb\nc\n" and a count of 2, at goes from 5 to 3 to 1,
  // and the text from 2 on is "b\nc\n". A negative count, the default, gives the whole text, as
  // does a count beyond the lines there are.
  if (count < 0) return text;
  std::size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  for (long n = 0; n < count; ++n) {
    // At 0 there is nothing before to search, and at - 1 would wrap round to a search of the whole
    // text.
    const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    if (newline == std::string::npos) return text;
    at = newline;
  }
  return count == 0 ? "" : text.substr(at + 1);
}

int Log(const SysopOptions& options) {
  SysopFollow log(DosResolve(kLogFile));
  std::string bytes, reason;
  if (!log.ReadNew(bytes, reason)) throw Failed{reason};
  // A line end that has not arrived whole waits for the next reading.
  std::string pending;
  if (!bytes.empty() && bytes.back() == '\r') {
    pending = "\r";
    bytes.pop_back();
  }
  Print(LastLines(TextAsUtf8(bytes), options.lines));
  while (options.follow) {
    ClockSleepMs(kFollowPollMs);
    if (!log.ReadNew(bytes, reason)) throw Failed{reason};
    bytes = pending + bytes;
    pending.clear();
    if (!bytes.empty() && bytes.back() == '\r') {
      pending = "\r";
      bytes.pop_back();
    }
    if (!bytes.empty() && !SysopPrint(TextAsUtf8(bytes))) return 0;  // the reader has gone
  }
  return 0;
}

// What each setting is when neither the file nor the environment gives it.
const char* DefaultOf(const std::string& key) {
  static const std::pair<const char*, const char*> kDefaults[] = {
      {"charset", "UTF-8 when a telnet caller's terminal answers so, else CP437"},
      {"telnet", "spoken on TCP lines"},
      {"history", "50"},
      {"screen", "no screen file"},
      {"write_level", "0, everyone may write"},
      {"write_every", "0, no limit"},
      {"bbs_name", "the drop file's"},
      {"sysop", "the drop file's"}};
  for (const auto& entry : kDefaults)
    if (key == entry.first) return entry.second;
  return "";
}

// As a settings file would give them, each with where it came from.
int ShowSettings(const Settings& settings) {
  std::string text;
  for (const Settings::Source& source : settings.All()) {
    std::string line = source.key + " = " + source.value;
    line.resize(std::max<std::size_t>(line.size() + 1, 28), ' ');
    std::string from = source.from.empty() ? std::string("not set: ") + DefaultOf(source.key) : source.from;
    if (!source.refused.empty()) from += " (" + source.refused + " is not used)";
    text += line + "; " + from + "\n";
  }
  Print(text);
  return 0;
}

int Dispatch(const SysopOptions& options, const Settings& settings) {
  switch (options.action) {
    case SysopAction::kShow: return Show(options);
    case SysopAction::kList: return List();
    case SysopAction::kRemove: return Remove(options);
    case SysopAction::kRestore: return Restore(options);
    case SysopAction::kLog: return Log(options);
    case SysopAction::kSettings: return ShowSettings(settings);
    default: return 1;
  }
}

}  // namespace

int SysopRun(const SysopOptions& options) {
  if (options.action == SysopAction::kHelp) {
    std::fputs(SysopUsage(), stdout);
    return 0;
  }
  if (options.action == SysopAction::kVersion) {
    std::printf("oyez-sysop %s\n", kProductVersion);
    return 0;
  }
  SysopOptions run = options;
  if (!run.png.empty() && run.png != "-") run.png = LaunchAbsolute(run.png);
  std::string reason;
  if (!SysopEnterDirectory(run.door_dir, reason)) return Refuse(reason);
  Settings settings;
  settings.Load(kSettingsFile);
  for (const std::string& problem : settings.Problems()) Warn(problem);
  try {
    return Dispatch(run, settings);
  } catch (const Failed& failed) {
    return Refuse(failed.text);
  }
}
