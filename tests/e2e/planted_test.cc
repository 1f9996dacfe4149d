// Things planted in the door's directory by another user of the door's
// group: a link to a file elsewhere, a dangling link, a FIFO, a directory
// where a file belongs and a file where a directory belongs, in place of
// each file and directory the three programs use. A whole call through the
// launcher and every command of the sysop's tool run over each, as root and
// as a user of the group: nothing outside the directory is read, written or
// created, nothing hangs, every end has a sound exit code and every line on
// standard error names what it refused, and a message typed is saved or
// kept in rejected/.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr gid_t kDoorGroup = 64000;
const char kSecret[] = "SECRET-TEXT-NOT-FOR-CALLERS";
const char kTyped[] = "Planted wall line";

enum class Plant { kLink, kDangling, kFifo, kDirectory, kFile };
const char* const kPlantNames[] = {"link", "dangling link", "FIFO", "directory", "file"};

std::string Golden(const std::string& name) {
  return ReadWhole(std::string(std::getenv("OYEZ_SOURCE")) + "/tests/bulletin/golden/" + name);
}

struct Case {
  std::string name;  // inside the door directory
  Plant plant;
  bool as_member;    // run as a user of the door's group (else as root)
  std::string Label() const {
    return name + " as " + kPlantNames[static_cast<int>(plant)] + (as_member ? ", group member" : ", root");
  }
};

struct Outcome {
  std::string failures;  // "" when every check held
};

// The room for one case: a bin of the programs, the door directory with a
// current message and one history set, the BBS's node directory, and the
// outside that nothing may reach.
class Room {
 public:
  // bin: the programs, copied where the group's user can run them.
  Room(const Case& c, const std::string& bin) : case_(c), bin_(bin) {
    door_ = root_.path() + "door/";
    node_ = root_.path() + "node/";
    outside_ = root_.path() + "outside/";
    for (const std::string& d : {door_, node_, outside_}) fs::create_directory(d);
    fs::permissions(root_.path(), fs::perms(0755));
    std::ofstream(outside_ + "secret") << kSecret;
    EXPECT_EQ(chown((outside_ + "secret").c_str(), 0, kDoorGroup), 0);
    chmod((outside_ + "secret").c_str(), 0640);  // the group could read it, were it followed
    std::ofstream(node_ + "DOOR.SYS")
        << "COM1:\r\n19200\r\n8\r\n1\r\n19200\r\nY\r\nN\r\nY\r\nY\r\nAnn Lee\r\nLeeds\r\n";
    for (const char* ext : {".DAT", ".ANS", ".ASC"}) {
      std::ofstream(door_ + "OYEZ" + ext, std::ios::binary) << Golden(std::string("hello") + ext);
      fs::create_directories(door_ + "history");
      std::ofstream(door_ + "history/000001-19991230T080000" + ext, std::ios::binary)
          << Golden(std::string("centred") + ext);
    }
    std::ofstream(door_ + "OYEZ.LOG", std::ios::binary) << "a log line\r\n";
    EXPECT_EQ(std::system(("chown -R 0:" + std::to_string(kDoorGroup) + " " + door_ + " && chmod -R g+w " + door_ +
                           " && find " + door_ + " -type d -exec chmod 2775 {} +")
                              .c_str()),
              0);
    PlantIt();
  }

  Outcome Run() {
    Outcome o;
    const RunAs member{64001, kDoorGroup, 002};
    const RunAs* as = case_.as_member ? &member : nullptr;
    std::string screens;
    // The sysop looks first, at what was planted; then a call; then the
    // sysop changes the wall.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"list"}, {"show"}, {"show", "--plain"}, {"show", "1"}, {"show", "--raw", "1"}, {"log", "-n", "5"}}) {
      std::vector<std::string> argv{bin_ + "oyez-sysop"};
      argv.insert(argv.end(), command.begin(), command.end());
      const ToolRun run = RunTool(door_, argv, as, 30);
      screens += run.out;
      Check(o, "oyez-sysop " + command[0] + " before the call", run.status, run.err, {0, 1});
    }
    // The call: through the launcher on the BBS's node directory.
    DoorProcess door = StartLauncherOnSocket(root_.path(), {"--door-dir", door_, "--bbs-name", "Wall", node_}, {},
                                             as, bin_ + "oyez-launch");
    bool typed = false;
    if (ToTheMenu(door).empty()) {
      Send(door, "r");
      if (ReadUntil(door, "[Press Any Key]: ", 15)) Send(door, "x");
      if (ReadUntil(door, "Your Command", 15) && ReadUntil(door, "]: ", 5)) {
        const std::string stopped = WriteUpToTheSave(door, kTyped);
        typed = stopped.empty() || stopped == "saving";
        if (stopped.empty()) AnswerWhen(door, "[Press Any Key]: ", "x", 40);
        if (ReadUntil(door, "Your Command", 10)) {
          Send(door, "q");
          AnswerWhen(door, "Press *ANY* Key to Quit: ", "x", 10);
        }
      }
    }
    const int status = WaitForExit(door, 60);
    screens += door.received;
    Check(o, "the call", status, ReadStderr(door), {0, 1, 2});
    if (typed && !MessageSavedOrKept()) o.failures += "the typed message is neither saved nor in rejected/\n";

    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"restore", "1", "--yes"}, {"list"}, {"remove", "--yes"}}) {
      std::vector<std::string> argv{bin_ + "oyez-sysop"};
      argv.insert(argv.end(), command.begin(), command.end());
      const ToolRun run = RunTool(door_, argv, as, 30);
      screens += run.out;
      Check(o, "oyez-sysop " + command[0], run.status, run.err, {0, 1});
    }
    if (screens.find(kSecret) != std::string::npos) o.failures += "the outside file's text was shown\n";
    CheckOutside(o);
    return o;
  }

 private:
  void PlantIt() {
    const std::string path = door_ + case_.name;
    fs::remove_all(path);
    for (fs::path parent = fs::path(path).parent_path(); parent.string().size() >= door_.size();
         parent = parent.parent_path()) {
      fs::create_directories(parent);
      EXPECT_EQ(chown(parent.c_str(), 0, kDoorGroup), 0);
      chmod(parent.c_str(), 02775);
    }
    switch (case_.plant) {
      case Plant::kLink: fs::create_symlink(outside_ + "secret", path); break;
      case Plant::kDangling: fs::create_symlink(outside_ + "new", path); break;
      case Plant::kFifo: mkfifo(path.c_str(), 0666); break;
      case Plant::kDirectory:
        fs::create_directory(path);
        chmod(path.c_str(), 02775);
        break;
      case Plant::kFile: std::ofstream(path) << "planted"; break;
    }
    if (case_.plant == Plant::kLink && fs::path(case_.name).extension().empty()) {  // a directory's link
      fs::remove(path);
      fs::create_directory_symlink(outside_, path);
    }
    EXPECT_EQ(lchown(path.c_str(), 0, kDoorGroup), 0);
  }

  bool MessageSavedOrKept() const {
    if (ReadWhole(door_ + "OYEZ.ASC").find(kTyped) != std::string::npos) return true;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(door_ + "rejected", ignored))
      if (ReadWhole(entry.path().string()).find(kTyped) != std::string::npos) return true;
    // The history keeps what the sysop's remove took down.
    for (const auto& entry : fs::directory_iterator(door_ + "history", ignored))
      if (ReadWhole(entry.path().string()).find(kTyped) != std::string::npos) return true;
    return false;
  }

  void Check(Outcome& o, const std::string& what, int status, const std::string& err,
             const std::vector<int>& codes) const {
    if (status < 0) {
      o.failures += what + " hung\n";
      return;
    }
    bool sound = false;
    for (int code : codes) sound = sound || (WIFEXITED(status) && WEXITSTATUS(status) == code);
    if (!sound) o.failures += what + " ended with status " + std::to_string(status) + "\n";
    const std::string base = fs::path(case_.name).filename().string();
    std::size_t from = 0;
    while (from < err.size()) {
      const std::size_t end = err.find('\n', from);
      const std::string line = err.substr(from, end - from);
      from = end == std::string::npos ? err.size() : end + 1;
      // A line about what was planted names it; other lines are the
      // ordinary ones (an empty wall, a missing set).
      const bool names_it = line.find(base) != std::string::npos || line.find("no current message") != std::string::npos ||
                            line.find("no history set") != std::string::npos ||
                            line.find("is incomplete") != std::string::npos;
      if (!names_it) o.failures += what + ": a line that names nothing planted: " + line + "\n";
    }
  }

  void CheckOutside(Outcome& o) const {
    if (ReadWhole(outside_ + "secret") != kSecret) o.failures += "the outside file was written\n";
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(outside_)) {
      (void)entry;
      ++entries;
    }
    if (entries != 1) o.failures += "something was created outside\n";
  }

  Case case_;
  TempDir root_;
  std::string bin_, door_, node_, outside_;
};

std::vector<Case> Cases(bool with_member) {
  const std::vector<std::string> files = {"OYEZ.LOG", "OYEZ.DAT", "OYEZ.ANS", "OYEZ.ASC", "OYEZ.LCK", "OYEZ.CMT",
                                          "OYEZMENU.ANS", "OYEZHELP.ANS", "history/000001-19991230T080000.DAT",
                                          "nodes/1/DORINFO1.DEF"};
  const std::vector<std::string> directories = {"history", "rejected", "nodes", "nodes/1"};
  std::vector<Case> cases;
  for (bool member : {false, true}) {
    if (member && !with_member) continue;
    for (const std::string& f : files)
      for (Plant p : {Plant::kLink, Plant::kDangling, Plant::kFifo, Plant::kDirectory}) cases.push_back({f, p, member});
    for (const std::string& d : directories)
      for (Plant p : {Plant::kLink, Plant::kDangling, Plant::kFifo, Plant::kFile}) cases.push_back({d, p, member});
  }
  return cases;
}

TEST(PlantedThings, NothingLeadsOutsideHangsOrLosesAMessage) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as root and as a user of the door's group";
  signal(SIGPIPE, SIG_IGN);  // a door that ended early is written to all the same
  const std::vector<Case> cases = Cases(true);
  // Copied before any process starts: a copy still open for writing in one
  // thread while another forks could not be run (ETXTBSY).
  TempDir programs;
  for (const char* program : {"oyez", "oyez-launch", "oyez-sysop"})
    fs::copy_file(BesideTheDoor(program), programs.path() + program);
  fs::permissions(programs.path(), fs::perms(0755));
  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::thread> workers;
  std::mutex next_lock;
  std::size_t next = 0;
  for (int w = 0; w < 24; ++w) {
    workers.emplace_back([&] {
      for (;;) {
        std::size_t i;
        {
          std::lock_guard<std::mutex> hold(next_lock);
          if (next == cases.size()) return;
          i = next++;
        }
        Room room(cases[i], programs.path());
        outcomes[i] = room.Run();
      }
    });
  }
  for (std::thread& t : workers) t.join();
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(outcomes[i].failures, "") << cases[i].Label();
}

}  // namespace
