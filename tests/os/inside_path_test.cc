// Paths inside the door's directory with things planted in them: nothing is
// followed, nothing blocks, and each refusal says what it found.
#include "os/inside_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os/plain_text.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace fs = std::filesystem;

namespace {

// The door's directory as the working directory, with an outside beside it
// that nothing may reach.
class Planted : public ::testing::Test {
 protected:
  // The working directory is saved before it changes, and the relative names below are created
  // only after the move into door. That makes six entries there: a file, a directory, three links
  // and a FIFO.
  Planted() : before_(fs::current_path()) {
    fs::create_directory(root_.path() + "door");
    fs::create_directory(root_.path() + "outside");
    outside_ = root_.path() + "outside/";
    std::ofstream(outside_ + "secret") << "secret";
    fs::current_path(root_.path() + "door");
    std::ofstream("FILE") << "file";
    fs::create_directory("DIR");
    fs::create_symlink(outside_ + "secret", "LINK");
    fs::create_symlink(outside_ + "new", "DANGLING");
    fs::create_directory_symlink(outside_, "LINKDIR");
    mkfifo("FIFO", 0666);
  }
  // Leaves the door's directory before the members are destroyed, so the process does not stay in
  // a directory that belongs to root_.
  ~Planted() override { fs::current_path(before_); }

  TempDir root_;
  std::string outside_;
  fs::path before_;
};

// The error is the same whether the link is the last component or a directory on the way: ELOOP in
// both.
TEST_F(Planted, OpeningAFileTakesARegularFileOnly) {
  struct Case {
    const char* path;
    int flags;
    int error;  // 0: opens
  } const cases[] = {
      {"FILE", O_RDONLY, 0},
      {"NEW", O_WRONLY | O_CREAT | O_EXCL, 0},
      {"DIR/NEW", O_WRONLY | O_CREAT, 0},
      {"LINK", O_RDONLY, ELOOP},
      {"LINK", O_WRONLY | O_APPEND | O_CREAT, ELOOP},
      {"DANGLING", O_WRONLY | O_CREAT, ELOOP},
      {"FIFO", O_RDONLY, kNotRegularFile},
      {"FIFO", O_WRONLY | O_APPEND, kNotRegularFile},
      {"DIR", O_RDONLY, EISDIR},
      {"LINKDIR/secret", O_RDONLY, ELOOP},
      {"LINKDIR/new", O_WRONLY | O_CREAT, ELOOP},
      {"FILE/x", O_RDONLY, ENOTDIR},
      {"MISSING", O_RDONLY, ENOENT},
  };
  for (const Case& c : cases) {
    errno = 0;
    const int fd = InsideOpenFile(c.path, c.flags);
    // errno counts only when the open failed; a descriptor is matched against 0.
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error) << c.path;
    if (fd < 0) continue;
    // Opening a FIFO must not wait, yet a descriptor that is handed out must not be left
    // non-blocking for its user.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
    close(fd);
  }
  // DANGLING and LINKDIR/new both lead to this one name, so its absence shows that neither O_CREAT
  // went through a link.
  EXPECT_FALSE(fs::exists(outside_ + "new"));
  EXPECT_EQ(ReadWhole(outside_ + "secret"), "secret");
  EXPECT_EQ(SystemErrorText(ELOOP), "a symbolic link, not followed");
  EXPECT_EQ(SystemErrorText(kNotRegularFile), "not a regular file");
}

TEST_F(Planted, DirectoriesAreNeverReachedThroughALink) {
  // An existing real directory counts as success, while a link to one or a plain file in its place
  // is refused.
  EXPECT_EQ(InsideMakeDirectory("DIR"), 0);
  EXPECT_EQ(InsideMakeDirectory("NEWDIR"), 0);
  EXPECT_TRUE(fs::is_directory("NEWDIR"));
  errno = 0;
  EXPECT_EQ(InsideMakeDirectory("LINKDIR"), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(InsideMakeDirectory("FILE"), -1);
  EXPECT_EQ(errno, ENOTDIR);
  std::vector<std::string> names;
  EXPECT_FALSE(InsideList("LINKDIR", names));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(InsideOpenDirectory("LINKDIR"), -1);
  EXPECT_EQ(InsideSync("LINKDIR"), -1);
  ASSERT_TRUE(InsideList("", names));
  // The six planted entries and NEWDIR; links and the FIFO are listed as names like the rest.
  EXPECT_EQ(names.size(), 7u);
  // A path the sysop named is taken as given up to its last component.
  const int fd = InsideOpenFile(fs::absolute("LINKDIR/secret").string(), O_RDONLY);
  // The absolute path still has LINKDIR in it, as making a path absolute resolves no links. The
  // relative form of the same path is refused with ELOOP.
  EXPECT_GE(fd, 0);
  close(fd);
}

// What is renamed, removed or linked is the name itself, a link included.
TEST_F(Planted, RenamesRemovalsAndLinksActOnTheNameNotWhatItLeadsTo) {
  // The link itself is replaced. From here on LINK is a regular file holding "file", and FILE is
  // gone; the steps below build on that.
  ASSERT_EQ(InsideRename("FILE", "LINK"), 0);
  EXPECT_EQ(ReadWhole("LINK"), "file");
  EXPECT_FALSE(fs::is_symlink("LINK"));
  EXPECT_EQ(ReadWhole(outside_ + "secret"), "secret");
  EXPECT_EQ(InsideUnlink("DANGLING"), 0);
  EXPECT_FALSE(fs::is_symlink("DANGLING"));
  errno = 0;
  EXPECT_EQ(InsideRename("LINK", "LINKDIR/stolen"), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(fs::exists(outside_ + "stolen"));
  // This needs the refused rename above to have left LINK in place.
  EXPECT_EQ(InsideLink("LINK", "DIR/KEPT"), 0);
  EXPECT_EQ(ReadWhole("DIR/KEPT"), "file");
  struct stat st {};
  ASSERT_EQ(InsideStatus("LINKDIR", st), 0);
  // The status describes the link, not the directory it points to, but a link earlier in the path
  // is still refused.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(InsideStatus("LINKDIR/secret", st), -1);
  // Failures are rename's own otherwise.
  EXPECT_EQ(InsideRename("MISSING", "DIR/X"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(InsideRename("LINK", "DIR"), -1);
  EXPECT_EQ(errno, EISDIR);
}

}  // namespace
