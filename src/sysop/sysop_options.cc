/*
 * Turns the argument list of oyez-sysop into a SysopOptions, or into one line of error text. A
 * single pass sorts the arguments into options, stored at once, and plain words, kept for later.
 * Only when the pass is over is the first word looked up as the command, so options may stand
 * before or after it. The checks that depend on the command, on its operand and on which options
 * it takes, come last, and the first refusal ends the parse.
 */
#include "sysop/sysop_options.h"

#include <map>

namespace {

// The map is built on the first call and shared by later ones, so an iterator from one call can be
// compared with end() from another, as Run does.
const std::map<std::string, SysopAction>& Commands() {
  static const std::map<std::string, SysopAction> commands{{"show", SysopAction::kShow},
                                                           {"list", SysopAction::kList},
                                                           {"remove", SysopAction::kRemove},
                                                           {"restore", SysopAction::kRestore},
                                                           {"log", SysopAction::kLog},
                                                           {"settings", SysopAction::kSettings}};
  return commands;
}

// A plain decimal count: digits only, not too many of them.
bool Count(const std::string& text, long& value) {
  // Nine digits at most keep the value within 999999999, which fits even a 32-bit long, so
  // std::stol cannot throw. Signs and spaces are refused too, and value is left alone on failure.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stol(text);
  return true;
}

struct Parser {
  const std::vector<std::string>& args;
  SysopOptions& options;
  std::string& error;
  // Shared by Run and Value: Value moves it past an argument it takes, so that Run does not read
  // that argument again as a word or an option.
  std::size_t at = 0;
  std::vector<std::string> words;  // the command and its operand

  // Returns false so that a check can set the error and fail in one return statement.
  bool Refuse(const std::string& text) {
    error = text;
    return false;
  }

  // The value of an option given as "--name VALUE" or "--name=VALUE".
  bool Value(const std::string& arg, const std::string& name, std::string& value) {
    // With "--png=a.png" and the name "--png", the first six characters match "--png=" and the
    // value is "a.png". "--png=" gives an empty value, which is left to the caller to refuse.
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
      value = arg.substr(name.size() + 1);
      return true;
    }
    if (at + 1 >= args.size()) return Refuse(name + " needs a value");
    // The next argument is taken whatever it looks like: "--png -" needs this to mean standard
    // output, but "--png --raw" likewise makes "--raw" the file name.
    value = args[++at];
    return true;
  }

  bool Option(const std::string& arg) {
    std::string value;
    if (arg == "--help" || arg == "-h") options.action = SysopAction::kHelp;
    else if (arg == "--version") options.action = SysopAction::kVersion;
    else if (arg == "--plain") options.plain = true;
    else if (arg == "--raw") options.raw = true;
    else if (arg == "--yes") options.yes = true;
    else if (arg == "-f") options.follow = true;
    else if (arg == "--png" || arg.rfind("--png=", 0) == 0) {
      if (!Value(arg, "--png", value)) return false;
      // Fits reads an empty png as "not given", so an empty name must not get through here.
      if (value.empty()) return Refuse("--png needs a file (- for standard output)");
      options.png = value;
    } else if (arg == "--door-dir" || arg.rfind("--door-dir=", 0) == 0) {
      if (!Value(arg, "--door-dir", value)) return false;
      if (value.empty()) return Refuse("--door-dir needs a directory");
      options.door_dir = value;
    } else if (arg == "-n") {
      // Only a separate "-n" reaches this branch; "-n5" and "-n=5" end as unknown options.
      if (!Value(arg, "-n", value)) return false;
      if (!Count(value, options.lines)) return Refuse("-n: \"" + value + "\" is not a number of lines");
    } else {
      return Refuse("unknown option " + arg + " (see oyez-sysop --help)");
    }
    return true;
  }

  // Options that the command does not take are refused rather than ignored.
  bool Fits() {
    const SysopAction a = options.action;
    if ((options.plain || options.raw || !options.png.empty()) && a != SysopAction::kShow)
      return Refuse("--plain, --raw and --png go with show");
    // Only show gets this far with any of the three set.
    if (!options.png.empty() && (options.plain || options.raw)) return Refuse("--png draws the ANSI screen alone");
    if (options.yes && a != SysopAction::kRemove && a != SysopAction::kRestore)
      return Refuse("--yes goes with remove and restore");
    // Count never yields a negative number, so lines >= 0 means that -n was given, "-n 0"
    // included.
    if ((options.follow || options.lines >= 0) && a != SysopAction::kLog) return Refuse("-n and -f go with log");
    return true;
  }

  // Needs options.action already set from the command and at least one word. Only show and restore
  // take a second word: "show 3 4" is refused over "4", "list 3" over "3".
  bool Operand() {
    const bool numbered = options.action == SysopAction::kShow || options.action == SysopAction::kRestore;
    const std::string& command = words.front();
    if (words.size() > (numbered ? 2u : 1u)) return Refuse(command + ": unexpected \"" + words.back() + "\"");
    if (words.size() == 2) {
      if (!Count(words[1], options.number))
        return Refuse(command + ": \"" + words[1] + "\" is not a history set number");
      // Tells "show 0" from a plain "show", since number is 0 in both.
      options.has_number = true;
    }
    if (options.action == SysopAction::kRestore && !options.has_number)
      return Refuse("restore needs the number of a history set (see oyez-sysop list)");
    return true;
  }

  bool Run() {
    for (at = 0; at < args.size(); ++at) {
      const std::string& arg = args[at];
      // A lone "-" or an empty argument counts as a word, not an option.
      if (arg.size() > 1 && arg[0] == '-') {
        if (!Option(arg)) return false;
      } else {
        words.push_back(arg);
      }
    }
    // Help and version need no command, and any words beside them go unchecked. An unknown option
    // has already been refused by now, and the later of the two wins.
    if (options.action == SysopAction::kHelp || options.action == SysopAction::kVersion) return true;
    if (words.empty()) return Refuse("no command given (see oyez-sysop --help)");
    const auto found = Commands().find(words.front());
    if (found == Commands().end()) return Refuse("unknown command \"" + words.front() + "\" (see oyez-sysop --help)");
    options.action = found->second;
    // Operand runs first, so "restore --plain" complains of the missing number before the
    // misplaced option.
    return Operand() && Fits();
  }
};

}  // namespace

bool ParseSysopOptions(const std::vector<std::string>& args, SysopOptions& options, std::string& error) {
  // Starts from the defaults, so nothing of an earlier parse remains. After a refusal, options may
  // hold what was read up to that point.
  options = SysopOptions{};
  Parser parser{args, options, error, 0, {}};
  return parser.Run();
}

const char* SysopUsage() {
  return "Usage: oyez-sysop [--door-dir DIR] COMMAND\n"
         "The sysop's tool for the OYEZ wall, safe while nodes run the door.\n"
         "\n"
         "  show [--plain | --raw] [N]   the current message (or history set N) as a\n"
         "                               caller sees it, then who wrote it and when\n"
         "  show --png FILE [N]          the same drawn as a PNG picture (- for standard\n"
         "                               output)\n"
         "  list                         the current message and the history, newest first\n"
         "  remove [--yes]               take the current message down (kept in history)\n"
         "  restore N [--yes]            make history set N the current message again\n"
         "  log [-n LINES] [-f]          the activity log as UTF-8 text; -f follows it\n"
         "  settings                     the door's settings, from oyez.ini and the\n"
         "                               environment, and where each comes from\n"
         "\n"
         "  --door-dir DIR   the door's directory (default: the current one)\n"
         "  --help, --version\n"
         "\n"
         "Exit status 0 on success, 1 on any failure (nothing is changed then).\n";
}
