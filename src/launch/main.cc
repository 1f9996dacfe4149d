// oyez-launch: started by a BBS in place of the door, with the drop file
// the BBS wrote for the call; writes the door's node files and becomes the
// door.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launch/drop_readers.h"
#include "launch/launch_plan.h"
#include "os/dos_files.h"
#include "os/launch_process.h"
#include "os/plain_text.h"
#include "os/settings.h"
#include "util/credits.h"

namespace {

constexpr std::size_t kMaxDropBytes = 64 * 1024;  // far more than any drop file holds

[[noreturn]] void Refuse(const std::string& text, int code = 1) {
  std::fprintf(stderr, "oyez-launch: %s\n", ShownText(text).c_str());
  std::exit(code);
}

// Stops at one character, so / stays / and does not become an empty path.
std::string WithoutSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A node directory given: the drop file the BBS wrote for this call, the
// newest of those there; which one is said when there is a choice.
std::string DropFilePath(const std::string& given) {
  if (!DosIsDirectory(given)) return given;
  std::vector<std::string> names;
  std::string error;
  if (!LaunchListDirectory(given, names, error)) Refuse(given + ": " + error);
  const std::string dir = WithoutSlash(given);
  std::vector<DropCandidate> found;
  for (const std::string& name : KnownDropFiles(names)) {
    DropCandidate candidate{name, 0};
    if (LaunchModifiedTime(dir + "/" + name, candidate.modified_ns)) found.push_back(candidate);
  }
  const std::string name = ChooseDropFile(found);
  if (name.empty()) Refuse(given + ": no DOOR32.SYS, DOOR.SYS, CHAIN.TXT or DORINFOx.DEF in this directory");
  if (found.size() > 1) {
    std::string others;
    for (const DropCandidate& candidate : found)
      if (candidate.name != name) others += (others.empty() ? "" : ", ") + candidate.name;
    const std::string took = dir + ": took " + name + ", the newest drop file (also there: " + others + ")";
    std::fprintf(stderr, "oyez-launch: %s\n", ShownText(took).c_str());
  }
  return dir + "/" + name;
}

bool LineNamed(const LaunchOptions& options) { return !options.line.empty() || EnvSet("OYEZ_LINE"); }

CallerRecord ReadCaller(const std::string& path, const LaunchOptions& options) {
  DropKind kind;
  int name_node = 0;
  if (!DropKindOfName(path, kind, name_node))
    Refuse(path + ": not a drop file name (DOOR32.SYS, DOOR.SYS, CHAIN.TXT or DORINFOx.DEF)");
  std::string bytes, error;
  if (!DosReadHead(path, kMaxDropBytes, bytes, error)) Refuse(path + ": " + error);
  CallerRecord record;
  DropError bad;
  DropOptions drop_options;
  drop_options.rbbs_graphics = options.rbbs_graphics;
  drop_options.line_named = LineNamed(options);
  if (!ReadDropBytes(kind, name_node, bytes, drop_options, record, bad))
    Refuse(path + (bad.line > 0 ? ":" + std::to_string(bad.line) : std::string()) + ": " + bad.what);
  if (record.line == CallerLine::kSocket || record.line == CallerLine::kSerial) {
    const std::string handle =
        path + ":" + std::to_string(record.handle_line) + ": handle " + std::to_string(record.handle);
    if (!LaunchDescriptorOpen(record.handle)) Refuse(handle + " is not an open descriptor");
    if (!LaunchDescriptorIsLine(record.handle)) Refuse(handle + " is neither a socket nor a terminal");
  }
  ApplyNameOptions(options, record);
  return record;
}

LaunchSurroundings Surroundings(const LaunchOptions& options, const Settings& settings,
                                const std::string& drop_path, const CallerRecord& record) {
  LaunchSurroundings around;
  const std::string door_dir = options.door_dir.empty() ? "." : options.door_dir;
  if (!DosIsDirectory(door_dir)) Refuse(door_dir + ": the door's directory does not exist");
  around.door_dir = WithoutSlash(LaunchAbsolute(door_dir));
  if (!options.node_dir.empty()) around.node_dir = WithoutSlash(LaunchAbsolute(options.node_dir));
  const std::string self_dir = LaunchSelfDirectory();
  around.door_program = LaunchFindProgram("oyez", self_dir);
  if (around.door_program.empty())
    Refuse("oyez: the door's binary is neither beside oyez-launch (" + self_dir + ") nor on PATH");
  around.drop_dir = LaunchAbsolute(DirectoryOf(drop_path));
  around.ra_set = EnvSet("RA");
  around.line_set = EnvSet("OYEZ_LINE");
  around.telnet_set = std::getenv("OYEZ_TELNET") != nullptr || !settings.FromFile("telnet").empty();
  around.hangup_set = std::getenv("OYEZ_HANGUP_FILE") != nullptr;
  around.handle_on_loopback = record.line == CallerLine::kSocket && LaunchPeerIsLoopback(record.handle);
  return around;
}

// Into --node-dir as the sysop named it, or into nodes/N/ of the door's
// directory, which others may have planted things in.
void WriteNodeFiles(const LaunchPlan& plan, const LaunchOptions& options) {
  const std::vector<std::pair<std::string, std::string>> files = {{"DORINFO1.DEF", plan.dorinfo},
                                                                  {"EXITINFO.BBS", plan.exitinfo}};
  const bool own = !options.node_dir.empty();
  const std::string base = own ? WithoutSlash(plan.node_dir) : plan.door_dir;
  const std::string inside = own ? "" : plan.node_dir.substr(plan.door_dir.size() + 1);
  std::string error;
  if (!LaunchWriteFiles(base, inside, files, error)) Refuse(error);
}

// The door's oyez.ini: its bbs_name and sysop stand in for the options the
// command line leaves out; its telnet setting is the door's to use. What is
// wrong in it the door says when it reads it; a dry run, which starts no
// door, says it here.
Settings DoorSettings(LaunchOptions& options) {
  Settings settings;
  const std::string door_dir = options.door_dir.empty() ? "." : options.door_dir;
  if (!DosIsDirectory(door_dir)) return settings;
  settings.Load(WithoutSlash(LaunchAbsolute(door_dir)) + "/oyez.ini");
  if (options.dry_run)
    for (const std::string& problem : settings.Problems())
      std::fprintf(stderr, "oyez-launch: %s\n", ShownText(problem).c_str());
  if (options.bbs_name.empty()) options.bbs_name = settings.FromFile("bbs_name");
  if (options.sysop.empty()) options.sysop = settings.FromFile("sysop");
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions options;
  std::string error;
  if (!ParseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
    Refuse(error + " (oyez-launch --help shows the usage)", 2);
  if (options.help) {
    std::fputs(LaunchUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("oyez-launch %s\n", kProductVersion);
    return 0;
  }
  const Settings settings = DoorSettings(options);
  const std::string drop_path = DropFilePath(options.drop_file);
  const CallerRecord record = ReadCaller(drop_path, options);
  const LaunchPlan plan = MakeLaunchPlan(record, options, Surroundings(options, settings, drop_path, record));
  if (options.dry_run) {
    std::fputs(DescribePlan(plan).c_str(), stdout);
    return 0;
  }
  WriteNodeFiles(plan, options);
  std::fflush(nullptr);
  Refuse(LaunchExec(plan.door_dir, plan.program, plan.argv, plan.env));
}
