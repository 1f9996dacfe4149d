/*
 * Turns the command line into LaunchOptions, and these with the caller's record and the
 * surroundings into a LaunchPlan, which can be printed or carried out. ParseLaunchOptions comes
 * first; ApplyNameOptions must have completed the record before MakeLaunchPlan, which builds both
 * node files from it. What the environment already sets arrives as flags in LaunchSurroundings, so
 * that such a setting is kept unless an option overrides it.
 */
#include "launch/launch_plan.h"

#include "launch/drop_text.h"
#include "launch/node_files.h"
#include "os/plain_text.h"

namespace {

// An option added here needs its own branch in SetValue, whose last else stores whatever is left
// as the telnet value.
bool TakesValue(const std::string& option) {
  return option == "--door-dir" || option == "--node-dir" || option == "--bbs-name" || option == "--sysop" ||
         option == "--line" || option == "--telnet";
}

// Success is read from error being empty, so error must be empty on entry. An option given twice
// keeps its last value.
bool SetValue(const std::string& option, const std::string& value, LaunchOptions& options, std::string& error) {
  if (option == "--door-dir") options.door_dir = value;
  else if (option == "--node-dir") options.node_dir = value;
  else if (option == "--bbs-name") options.bbs_name = value;
  else if (option == "--sysop") options.sysop = value;
  else if (option == "--line") options.line = value;
  else options.telnet = value;
  // An empty options.line means that the drop file decides, so an empty value is refused rather
  // than taken for no option at all.
  if (option == "--line" && value.empty()) error = "--line needs a value";
  if (option == "--telnet" && value != "yes" && value != "no") error = "--telnet is yes or no, not \"" + value + "\"";
  return error.empty();
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && SameTextIgnoringCase(text.substr(0, start.size()), start);
}

bool SetFlag(const std::string& option, LaunchOptions& options) {
  if (option == "--rbbs-graphics") options.rbbs_graphics = true;
  else if (option == "--dry-run") options.dry_run = true;
  else if (option == "--help" || option == "-h") options.help = true;
  else if (option == "--version") options.version = true;
  else return false;
  return true;
}

// An empty dir would come out as "/", so callers rule that out first.
std::string WithSlash(const std::string& dir) { return !dir.empty() && dir.back() == '/' ? dir : dir + "/"; }

// Shown as a shell would take it back: plain words bare, others in quotes.
std::string ShellWord(const std::string& word) {
  // An empty word counts as not plain: bare it would vanish from the command, so it is shown as
  // ''.
  bool plain = !word.empty();
  for (const char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '-' || c == ':' || c == '=' || c == ',';
    plain = plain && ok;
  }
  if (plain) return word;
  std::string out = "'";
  // A quote cannot stand inside single quotes, so each one closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

bool ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options, std::string& error) {
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!options_end && arg == "--") {
      options_end = true;
      continue;
    }
    // A lone "-" falls through and is taken as the DROPFILE, as is anything after "--".
    if (!options_end && arg.size() > 1 && arg[0] == '-') {
      std::string value;
      const std::size_t equals = arg.find('=');
      // Only long options split, and at the first "=": --bbs-name=A=B gives the value "A=B", while
      // -h=x stays whole and is unknown.
      const bool inline_value = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
      if (inline_value) {
        value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
      if (TakesValue(arg)) {
        if (!inline_value) {
          if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
          }
          // The next argument is the value whatever it looks like: "--sysop --dry-run" names the
          // sysop "--dry-run" and leaves dry_run off.
          value = args[++i];
        }
        if (!SetValue(arg, value, options, error)) return false;
        continue;
      }
      // A flag written with a value, such as --dry-run=no, is refused as unknown instead of being
      // switched on.
      if (!inline_value && SetFlag(arg, options)) continue;
      error = "unknown option " + arg;
      return false;
    }
    if (!options.drop_file.empty()) {
      error = "one DROPFILE only (" + options.drop_file + " and " + arg + ")";
      return false;
    }
    options.drop_file = arg;
  }
  if (options.drop_file.empty() && !options.help && !options.version) {
    error = "no DROPFILE given";
    return false;
  }
  return true;
}

// Kept by hand: a new option belongs here as well as in TakesValue and SetValue, or in SetFlag.
std::string LaunchUsage() {
  return "Usage: oyez-launch [options] DROPFILE\n"
         "Starts the OYEZ door for one caller from the drop file the BBS wrote:\n"
         "DOOR32.SYS, DOOR.SYS, CHAIN.TXT or DORINFOx.DEF (any case), or the BBS's\n"
         "node directory that holds one.\n"
         "\n"
         "  --door-dir DIR     the door's directory (default: the current directory)\n"
         "  --node-dir DIR     where the door's files for this call go\n"
         "                     (default: DOOR-DIR/nodes/NODE/)\n"
         "  --line FORM        the caller's line, as OYEZ_LINE names it (stdio, fd:N,\n"
         "                     tcp:HOST:PORT, ...), whatever the drop file says\n"
         "  --telnet yes|no    telnet on the caller's line on or off (default: on\n"
         "                     where the door holds the caller's own TCP connection)\n"
         "  --rbbs-graphics    DORINFO graphics 2 means ANSI\n"
         "  --bbs-name NAME    the BBS's name (default: from the drop file)\n"
         "  --sysop NAME       the sysop's name (default: from the drop file, or Sysop)\n"
         "  --dry-run          print the files and the command, start nothing\n"
         "  --help             print this and exit\n"
         "  --version          print the version and exit\n";
}

// Names are cleaned before they are tested, so one of only blanks leaves the file's name in place.
// main fills options left empty from oyez.ini beforehand, so the order is command line, oyez.ini,
// drop file, default.
void ApplyNameOptions(const LaunchOptions& options, CallerRecord& record) {
  if (!CleanField(options.bbs_name).empty()) record.bbs_name = CleanField(options.bbs_name);
  if (!CleanField(options.sysop).empty()) record.sysop_name = CleanField(options.sysop);
  if (record.bbs_name.empty()) record.bbs_name = "BBS";
  if (record.sysop_name.empty()) record.sysop_name = "Sysop";
}

std::string LineValue(const CallerRecord& record) {
  switch (record.line) {
    case CallerLine::kLocal: return "";
    case CallerLine::kSocket:
    case CallerLine::kSerial: return "fd:" + std::to_string(record.handle);
    case CallerLine::kStdio: return "stdio";
    case CallerLine::kNamed: return "";
  }
  return "";
}

// Only the start of the id is compared, since the platform and version follow the name in it.
bool FromSynchronet(const CallerRecord& record) {
  return record.kind == DropKind::kDoor32 && StartsWithIgnoringCase(record.software, "Synchronet");
}

// A line the sysop named makes record.line kNamed, so this is false for it even when Synchronet
// wrote the file.
bool BbsSpeaksTelnet(const CallerRecord& record, const LaunchSurroundings& around) {
  return record.line == CallerLine::kSocket && FromSynchronet(record) && around.handle_on_loopback;
}

LaunchPlan MakeLaunchPlan(const CallerRecord& record, const LaunchOptions& options, const LaunchSurroundings& around) {
  LaunchPlan plan;
  // For door directory /opt/oyez and node 3 the default is /opt/oyez/nodes/3/. WriteNodeFiles in
  // main.cc cuts door_dir and one slash off its front, so the default must keep beginning that
  // way.
  plan.node_dir = WithSlash(around.node_dir.empty() ? around.door_dir + "/nodes/" + std::to_string(record.node)
                                                    : around.node_dir);
  plan.dorinfo = DorinfoBytes(record);
  plan.exitinfo = ExitInfoBytes(record);
  plan.door_dir = around.door_dir;
  plan.program = around.door_program;
  plan.argv = {around.door_program, plan.node_dir};
  if (!around.ra_set) plan.env.emplace_back("RA", around.door_dir);
  // --line wins, then an OYEZ_LINE already set, then the drop file. An empty result adds no entry,
  // which leaves the environment as it is.
  const std::string line = !options.line.empty() ? options.line : around.line_set ? "" : LineValue(record);
  if (!line.empty()) plan.env.emplace_back("OYEZ_LINE", line);
  // An explicit --telnet beats both the environment and oyez.ini. Without it telnet is only ever
  // turned off here, and only when neither of those two has a say.
  if (!options.telnet.empty()) plan.env.emplace_back("OYEZ_TELNET", options.telnet == "yes" ? "1" : "0");
  else if (!around.telnet_set && BbsSpeaksTelnet(record, around)) plan.env.emplace_back("OYEZ_TELNET", "0");
  // The request goes where the drop file was found, not into the door's own node directory: a file
  // in /sbbs/node1 gives /sbbs/node1/hangup.now.
  if (!around.hangup_set && FromSynchronet(record) && !around.drop_dir.empty())
    plan.env.emplace_back("OYEZ_HANGUP_FILE", WithSlash(around.drop_dir) + "hangup.now");
  return plan;
}

std::string DescribePlan(const LaunchPlan& plan) {
  std::string out = ShownText(plan.node_dir) + "DORINFO1.DEF:\n";
  std::size_t from = 0;
  while (from < plan.dorinfo.size()) {
    // Relies on every line of dorinfo, the last included, ending in CR LF: at npos, end + 2 would
    // wrap round to 1 and the loop would start over.
    const std::size_t end = plan.dorinfo.find("\r\n", from);
    out += "  " + plan.dorinfo.substr(from, end - from) + "\n";
    from = end + 2;
  }
  // The alias is stored as a length byte followed by its text. The cast keeps a length above 127
  // from turning negative where char is signed.
  const unsigned char length = static_cast<unsigned char>(plan.exitinfo[kExitAliasOffset]);
  out += ShownText(plan.node_dir) + "EXITINFO.BBS: " + std::to_string(plan.exitinfo.size()) + " bytes, BBS alias \"" +
         plan.exitinfo.substr(kExitAliasOffset + 1, length) + "\"\n";
  // Control bytes in a path are shown, never sent to the terminal.
  out += "cd " + ShellWord(ShownText(plan.door_dir)) + " &&";
  for (const auto& [name, value] : plan.env) out += " " + name + "=" + ShellWord(ShownText(value));
  out += " exec " + ShellWord(ShownText(plan.program));
  // Starts at 1 because argv[0] is the program, already shown after exec.
  for (std::size_t i = 1; i < plan.argv.size(); ++i) out += " " + ShellWord(ShownText(plan.argv[i]));
  return out + "\n";
}
