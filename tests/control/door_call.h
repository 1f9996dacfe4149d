// A remote call in a fresh door directory, with a scripted caller, for the
// tests of the main program's screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bulletin/activity_log.h"
#include "control/program_flow.h"
#include "door/info/door_info.h"
#include "support/door_harness.h"
#include "support/scripted_caller.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

class DoorCall : public ::testing::Test {
 protected:
  DoorCall() : old_dir_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  ~DoorCall() override {
    call_.reset();
    std::filesystem::current_path(old_dir_);
  }

  // A new call (the door set up afresh) by a caller of the given kind; a
  // table of cases starts one per case.
  void Start(std::uint8_t graphics, const std::string& bbs = "Crier's Corner") {
    call_.reset();
    call_ = std::make_unique<Parts>();
    caller().StartRemote(graphics);
    door().door.Caller.BbsName = bbs;
    exit_code = -1;
    NewMenu();
    Mark();
  }

  // A local call: nobody on the line, keys from the sysop's keyboard.
  void StartLocal(std::uint8_t graphics, const std::string& bbs = "Crier's Corner") {
    call_.reset();
    call_ = std::make_unique<Parts>();
    door().StartLocal(graphics);
    door().door.Caller.BbsName = bbs;
    exit_code = -1;
    NewMenu();
  }

  DoorHarness& door() { return call_->door; }

  ScriptedCaller& caller() { return call_->caller; }

  // What the caller has received since the last mark, and a new mark.
  std::string SinceMark() {
    const std::string& all = caller().Received();
    const std::string part = all.substr(mark_);
    mark_ = all.size();
    return part;
  }
  void Mark() { mark_ = caller().Received().size(); }

  // The menu loop of this call, with the state the main program gives it;
  // false when it ended the door.
  bool MenuReturns() {
    return Returns([this] { MenuLoop(door().door, log, menu); });
  }
  // What the menu carries from command to command (the key, the writer).
  MenuState menu;
  // The log the commands write to: closed unless a test opens it.
  ActivityLog log;

  // Runs a door operation; false when it ended the door (exit_code says how).
  template <typename F>
  bool Returns(F operation) {
    try {
      operation();
      return true;
    } catch (const CallEnded& e) {
      exit_code = DoorFinish(door().door, e);
      return false;
    }
  }

  void EmptyDirectory() {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e);
  }

  static std::string FileText(const std::string& name) { return ReadWhole(name); }

  TempDir dir;
  int exit_code = -1;

 private:
  void NewMenu() {
    menu = MenuState{};
    menu.writer = door().door.Caller.UserName.str();
  }

  struct Parts {
    DoorHarness door;
    ScriptedCaller caller{door};
  };
  std::filesystem::path old_dir_;
  std::unique_ptr<Parts> call_;
  std::size_t mark_ = 0;
};

// How often a text occurs in another.
inline int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The centring of a screen line: (80 - length) div 2 blanks in front.
inline std::string Centred(const std::string& text) {
  return std::string(text.size() < 80 ? (80 - text.size()) / 2 : 0, ' ') + text;
}
