#include "os/settings.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <ini.h>

#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/read_whole.h"

namespace {

constexpr std::size_t kFileLimit = 64 * 1024;

enum class Kind { kCharset, kYesNo, kNumber, kText };

struct Key {
  const char* name;
  const char* variable;  // nullptr: the command line's, not the environment's
  Kind kind;
  long max = 0;              // a number: from 0 to max
  const char* noun = "";     // and what it counts, for a value that is not one
};

const Key kKeys[] = {
    {"charset", "OYEZ_CHARSET", Kind::kCharset},
    {"telnet", "OYEZ_TELNET", Kind::kYesNo},
    {"history", "OYEZ_HISTORY", Kind::kNumber, 999999999, "a count"},
    {"screen", "OYEZ_SCREEN", Kind::kText},
    {"write_level", "OYEZ_WRITE_LEVEL", Kind::kNumber, 65535, "a security level"},
    {"write_every", "OYEZ_WRITE_EVERY", Kind::kNumber, 525600, "a number of minutes"},
    {"bbs_name", nullptr, Kind::kText},
    {"sysop", nullptr, Kind::kText},
};

const Key* FindKey(const std::string& name) {
  for (const Key& key : kKeys)
    if (name == key.name) return &key;
  return nullptr;
}

// A whole number from 0 to max; -1 for anything else.
long Number(const std::string& text, long max) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value <= max ? value : -1;
}

// The value as the key takes it, or "" with why set.
std::string Checked(const Key& key, const std::string& value, std::string& why) {
  const std::string lowered = LowerAsciiText(value);
  switch (key.kind) {
    case Kind::kCharset:
      if (lowered == "cp437" || lowered == "utf-8" || lowered == "utf8" || lowered == "auto") return lowered;
      why = "not cp437, utf-8 or auto";
      return "";
    case Kind::kYesNo:
      if (lowered == "yes" || lowered == "on" || lowered == "true" || lowered == "1") return "1";
      if (lowered == "no" || lowered == "off" || lowered == "false" || lowered == "0") return "0";
      why = "not yes or no";
      return "";
    case Kind::kNumber:
      if (Number(value, key.max) >= 0) return value;
      why = std::string("not ") + key.noun + " from 0 to " + std::to_string(key.max);
      return "";
    case Kind::kText:
      if (value.empty()) why = "empty";
      for (const char c : value)
        if (IsControlByte(c)) why = "holds a control character";
      return why.empty() ? value : "";
  }
  return "";
}

// The file's text fed to the parser a line at a time, counted.
struct Reading {
  Settings* settings;
  const std::string* text;
  std::size_t at = 0;
  int line = 0;
  bool line_start = true;
  bool indented = false;  // the line begins with a blank
  bool key_above = false;  // a key since the last section line
};

char* NextLine(char* into, int room, void* stream) {
  Reading& r = *static_cast<Reading*>(stream);
  if (r.at >= r.text->size() || room < 2) return nullptr;
  std::size_t end = r.text->find('\n', r.at);
  end = end == std::string::npos ? r.text->size() : end + 1;
  const std::size_t take = std::min(end - r.at, static_cast<std::size_t>(room - 1));
  std::memcpy(into, r.text->data() + r.at, take);
  into[take] = '\0';
  r.at += take;
  const bool starts = r.line_start;
  r.line_start = into[take - 1] == '\n';
  if (!starts) return into;  // the rest of a line too long for one piece
  ++r.line;
  // A line the parser would take for nothing at all: not blank, not a
  // comment, not a section, not a key and a value.
  std::string seen(into);
  while (!seen.empty() && (seen.back() == '\n' || seen.back() == '\r')) seen.pop_back();
  if (r.line == 1 && seen.compare(0, 3, "\xEF\xBB\xBF") == 0) seen.erase(0, 3);  // a UTF-8 mark
  const std::size_t first = seen.find_first_not_of(" \t");
  // The parser takes an indented line for more of the value above.
  r.indented = first != std::string::npos && first > 0;
  if (first != std::string::npos && seen[first] == '[') r.key_above = false;
  const bool goes_on = r.indented && r.key_above;  // the parser's to name
  if (first != std::string::npos && !goes_on && seen[first] != ';' && seen[first] != '#' && seen[first] != '[' &&
      seen.find('=') == std::string::npos && seen.find(':') == std::string::npos)
    r.settings->Problem(r.line, "not a key = value line");
  return into;
}

int TakeKey(void* user, const char* section, const char* name, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  const bool goes_on = r.indented && r.key_above;
  r.key_above = true;
  if (goes_on)
    r.settings->Problem(r.line, std::string("an indented line goes on with the value of ") + (name ? name : "") +
                                    " above, which takes one line; it is not used");
  else
    r.settings->Take(r.line, section ? section : "", name ? name : "", value ? value : "");
  return 1;
}

// The numbers are checked wherever they come from; the line's settings
// (charset, telnet) are checked, and their problems told, where the line
// is opened.
bool NumberKind(Kind kind) { return kind == Kind::kNumber; }

// The key's variable when it is set and may be used, else nullptr.
const char* UsableVariable(const Key& key) {
  const char* set = key.variable ? std::getenv(key.variable) : nullptr;
  if (!set || !*set) return nullptr;
  std::string why;
  return !NumberKind(key.kind) || !Checked(key, set, why).empty() ? set : nullptr;
}

}  // namespace

bool Settings::Load(const std::string& path) {
  path_ = path;
  values_.clear();
  problems_.clear();
  refused_.clear();
  for (const Key& key : kKeys) {
    const char* set = key.variable ? std::getenv(key.variable) : nullptr;
    std::string why;
    if (set && *set && NumberKind(key.kind) && Checked(key, set, why).empty()) {
      problems_.push_back(std::string(key.variable) + "=" + set + ": " + why + "; it is not used");
      refused_[key.name] = key.variable;
    }
  }
  const int fd = InsideOpenFile(path, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    problems_.push_back(path + ": " + SystemErrorText(errno) + "; its settings are not used");
    return false;
  }
  std::string text;
  const int error = ReadWholeAndClose(fd, text, kFileLimit);
  if (error != 0 || text.size() > kFileLimit) {
    problems_.push_back(path + ": " + (error != 0 ? SystemErrorText(error) : std::string("longer than 64 kB")) +
                        "; its settings are not used");
    return false;
  }
  Reading reading{this, &text};
  ini_parse_stream(NextLine, &reading, TakeKey, &reading);
  return true;
}

void Settings::Take(int line, const std::string& section, const std::string& key, const std::string& value) {
  if (!section.empty() && LowerAsciiText(section) != "oyez") {
    Problem(line, "[" + section + "]: not a section of OYEZ's; " + key + " is not used");
    return;
  }
  const Key* known = FindKey(LowerAsciiText(key));
  if (!known) {
    Problem(line, "\"" + key + "\": not a setting of OYEZ's");
    return;
  }
  std::string why;
  const std::string checked = Checked(*known, value, why);
  if (!why.empty()) {
    Problem(line, std::string(known->name) + " = \"" + value + "\": " + why + "; the default is used");
    values_.erase(known->name);
    refused_[known->name] = path_ + ":" + std::to_string(line);
    return;
  }
  values_[known->name] = {checked, line};
  refused_.erase(known->name);
}

void Settings::Problem(int line, const std::string& text) {
  problems_.push_back(path_ + ":" + std::to_string(line) + ": " + text);
}

std::string Settings::FromFile(const std::string& key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? "" : found->second.text;
}

std::string Settings::Get(const std::string& key) const {
  const Key* known = FindKey(key);
  const char* set = known ? UsableVariable(*known) : nullptr;
  // A number that is not one was told of at the start: the file's counts.
  return set ? set : FromFile(key);
}

std::vector<Settings::Source> Settings::All() const {
  std::vector<Source> all;
  for (const Key& key : kKeys) {
    Source source{key.name, Get(key.name), "", ""};
    const auto refused = refused_.find(key.name);
    if (refused != refused_.end()) source.refused = refused->second;
    const auto found = values_.find(key.name);
    if (UsableVariable(key)) {
      source.from = key.variable;
    } else if (found != values_.end()) {
      source.from = path_ + ":" + std::to_string(found->second.line);
      if (key.kind == Kind::kYesNo) source.value = source.value == "1" ? "yes" : "no";
    }
    all.push_back(source);
  }
  return all;
}
