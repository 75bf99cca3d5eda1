// Replacing a file whole: a table of the cases a writer meets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinReplace.h"
#include "tests/support/ChildCall.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
// The line ends are CR LF and all files are opened in binary mode, so a writer that changed line
// ends would be caught.
const std::string kOld = "old content\r\n";
// Longer than the old text, and longer than the 16 bytes the size limit allows.
const std::string kNew = "the new content, longer than the old one\r\n";

// A file that cannot be opened gives an empty string, which differs from both texts used here.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Lists hidden names too, so a temporary file left behind shows up whatever it is called.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// What stands at the target before the write. For the two link layouts the writer is given the
// link and not the file; LinkToNothing points to a file that does not exist yet, and HardLink
// gives the file a second name.
enum class Layout { Missing, Plain, Symlink, LinkToNothing, HardLink };

struct Case {
  const char* what;
  Layout layout;
  mode_t fileMode;    // of the file as it was
  mode_t folderMode;  // of its folder while the writer runs
  bool sizeLimit;     // a file-size limit below the new content: every write fails
  int error;          // 0: written; else the errno of the refusal
  bool inPlace;       // written into the old file rather than renamed over it
};

// The writer runs in a child process: as an unprivileged user who owns the
// folder and the file when the tests run as root (whom no mode stops), else
// as the user who runs them. Its exit code: 0 written, else the errno.
int WriteAsOwner(const fs::path& folder, const fs::path& target, const Case& c) {
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      // Changes the links themselves. Following them would fail for a link whose target does not
      // exist.
      EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  }
  // Set before the fork so that the child meets it, and set back to 0755 after the child has
  // ended.
  EXPECT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. The codes 250 to 252 mark trouble in the set-up or a missing errno, and match no
    // error in the table.
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(250);
    ::umask(022);
    if (c.sizeLimit) {
      // Only the soft limit is lowered. Going past it also raises SIGXFSZ, which ends a process by
      // default, so the expected EFBIG is reached only if the writer outlives that signal.
      const rlimit limit{16, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(251);
    }
    // Cleared so that the exit code cannot carry an error left by an earlier call.
    errno = 0;
    if (win32::WriteFileReplacing(target.string(), kNew)) ::_exit(0);
    ::_exit(errno != 0 ? (errno & 0xFF) : 252);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), 0755);
  // A child ended by a signal gives -1, which no row expects, so a crash cannot pass for a
  // refusal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("qor_replace_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    ::chmod(root_.c_str(), 0755);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the rights back first, since a folder left without write permission could not be
    // emptied by an ordinary user.
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) ::chmod(entry.path().c_str(), 0755);
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(Replace, EachCaseOfTheTarget) {
  // Two rows with a writable file must be written in place: renaming over a file with a second
  // link would part the two names, and a folder of mode 0555 takes no temporary file. A read-only
  // file in a writable folder could be renamed over as far as the system is concerned, so the
  // expected EACCES means that the writer respects the file's own mode.
  const Case cases[] = {
      {"a new file", Layout::Missing, 0, 0755, false, 0, false},
      {"a plain file", Layout::Plain, 0644, 0755, false, 0, false},
      {"a private file keeps its mode", Layout::Plain, 0600, 0755, false, 0, false},
      {"a program keeps its mode", Layout::Plain, 0750, 0755, false, 0, false},
      {"through a symbolic link", Layout::Symlink, 0640, 0755, false, 0, false},
      {"through a link to a file not made yet", Layout::LinkToNothing, 0, 0755, false, 0, false},
      {"a file with a second link", Layout::HardLink, 0644, 0755, false, 0, true},
      {"a folder that takes no new file", Layout::Plain, 0640, 0555, false, 0, true},
      {"a read-only file", Layout::Plain, 0444, 0755, false, EACCES, false},
      {"a read-only file in a read-only folder", Layout::Plain, 0400, 0555, false, EACCES, false},
      {"a read-only file with a second link", Layout::HardLink, 0444, 0755, false, EACCES, false},
      {"a write that fails", Layout::Plain, 0644, 0755, true, EFBIG, false},
      {"a new file whose write fails", Layout::Missing, 0, 0755, true, EFBIG, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root_ / std::to_string(number++);
    fs::create_directories(folder);
    const fs::path file = folder / "settings.ini";
    fs::path target = file;
    // The names the folder should hold in the end. It grows along with the set-up, and
    // settings.ini joins it after a successful write even if it was not there before.
    std::set<std::string> names;
    if (c.layout != Layout::Missing && c.layout != Layout::LinkToNothing) {
      WriteBytes(file, kOld);
      ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
      names.insert("settings.ini");
    }
    if (c.layout == Layout::Symlink || c.layout == Layout::LinkToNothing) {
      target = folder / "link.ini";
      // The target is relative, so it is resolved from the folder of the link and not from the
      // current folder.
      fs::create_symlink("settings.ini", target);
      names.insert("link.ini");
    }
    if (c.layout == Layout::HardLink) {
      ASSERT_EQ(::link(file.c_str(), (folder / "other.ini").c_str()), 0);
      names.insert("other.ini");
    }
    struct stat before {};
    // Taken before WriteAsOwner hands the files to another user, so the owner seen here can differ
    // from the one expected afterwards.
    const bool existed = ::stat(file.c_str(), &before) == 0;

    ASSERT_EQ(WriteAsOwner(folder, target, c), c.error);

    if (c.error == 0) names.insert("settings.ini");
    EXPECT_EQ(Names(folder), names) << "no temporary file is left behind";
    if (c.layout == Layout::Symlink || c.layout == Layout::LinkToNothing) {
      EXPECT_TRUE(fs::is_symlink(target)) << "the link stays a link";
    }
    if (!existed) {
      if (c.error == 0) {
        EXPECT_EQ(ReadBytes(file), kNew);
        // The child's umask is 022: 0666 without those bits is 0644.
        EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0644)) << "0666 less the umask";
      }
      continue;
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A refused or failed write must leave the old text whole, neither shortened nor mixed with
    // the new one.
    EXPECT_EQ(ReadBytes(file), c.error == 0 ? kNew : kOld);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
    // When root runs the tests, the file began as root's and was given to kNobody before the
    // write, so that is the owner to be kept.
    EXPECT_EQ(after.st_uid, before.st_uid == 0 && ::geteuid() == 0 ? kNobody : before.st_uid);
    if (c.error != 0 || c.inPlace) {
      // The inode number tells the two ways of writing apart: the same number means the same file,
      // a new one means a file renamed into place.
      EXPECT_EQ(after.st_ino, before.st_ino) << "the old file itself";
    } else {
      EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    }
    if (c.layout == Layout::HardLink) {
      EXPECT_EQ(ReadBytes(folder / "other.ini"), ReadBytes(file)) << "the links stay one file";
      EXPECT_EQ(after.st_nlink, 2u);
    }
  }
}

TEST_F(Replace, OwnerAndGroupAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const fs::path file = root_ / "data.bin";
  WriteBytes(file, kOld);
  ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
  // The mode is set after the owner, because a change of owner may clear the set-group-id bit. The
  // mode includes that bit, so the check below notices if the writer loses it.
  ASSERT_EQ(::chmod(file.c_str(), 02640), 0);
  ASSERT_TRUE(win32::WriteFileReplacing(file.string(), kNew));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 8765u);
  EXPECT_EQ(after.st_mode & 07777, 02640u);
  EXPECT_EQ(ReadBytes(file), kNew);
}

TEST_F(Replace, WhatCannotBeAFileIsRefusedWithItsReason) {
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {"", ENOENT},
      {(root_ / "no" / "such" / "folder.ini").string(), ENOENT},
      {root_.string(), EISDIR},
      {root_.string() + "/.", EISDIR},
  };
  ASSERT_TRUE(Names(root_).empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Both error channels are cleared for each row. The writer has to set errno and also the
    // matching Win32 code, and leftovers from the row before could hide that one is missing.
    SetLastError(0);
    errno = 0;
    EXPECT_FALSE(win32::WriteFileReplacing(c.path, kNew));
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(GetLastError(), WinErrorFromErrno(c.error));
  }
  // A link into a folder that is not there (a disk that is not mounted).
  fs::create_symlink(root_ / "unmounted" / "file.ini", root_ / "link.ini");
  errno = 0;
  EXPECT_FALSE(win32::WriteFileReplacing((root_ / "link.ini").string(), kNew));
  EXPECT_EQ(errno, ENOENT);
  // The link is still there and nothing was put next to it, so the failed write left no trace.
  EXPECT_EQ(Names(root_), std::set<std::string>{"link.ini"});
}

TEST_F(Replace, ANewPrivateFileGetsTheModeAsked) {
  const fs::path file = root_ / "hive.reg";
  // The umask belongs to the whole process, so it is put back right after the call. The check in
  // between is an EXPECT, because an ASSERT would return before that.
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(win32::WriteFileReplacing(file.string(), kNew, 0600));
  ::umask(mask);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0600));
  EXPECT_EQ(ReadBytes(file), kNew);
}

// A socket file bound at `path`; the descriptor (the caller closes it).
int BindSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts as zeros and its last byte is never written, so the path stays
  // terminated. The path must fit into sun_path.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  return fd;
}

// A kept file (a user's settings) is never replaced by what is no regular
// file: a device is written where it stands, a named pipe or a socket is
// refused without waiting and stays; a document keeps being replaced.
TEST_F(Replace, AKeptFileThatIsNoRegularFileIsNeverReplaced) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  // The settings file is a link to the pipe, so the refusal has to look at what the link leads to
  // and not at the link.
  fs::create_symlink(root_ / "pipe", root_ / "settings.ini");
  const int socket = BindSocket(root_ / "socket");
  for (const char* name : {"settings.ini", "pipe", "socket"}) {
    SCOPED_TRACE(name);
    const std::string path = (root_ / name).string();
    // The call runs in a child, and the number the lambda returns comes back as the result: 0 for
    // written, else the errno.
    EXPECT_EQ(qortest::InChild([&path] {
                return win32::WriteFileReplacing(path, kNew, 0666, win32::NotRegular::Keep) ? 0 : errno;
              }),
              ESPIPE);
  }
  ::close(socket);
  EXPECT_TRUE(fs::is_fifo(root_ / "pipe"));
  EXPECT_TRUE(fs::is_symlink(root_ / "settings.ini"));
  EXPECT_TRUE(fs::is_socket(root_ / "socket"));
  EXPECT_EQ(Names(root_), (std::set<std::string>{"pipe", "settings.ini", "socket"}));
  EXPECT_EQ(win32::SaveProblemText(ESPIPE), "it is a named pipe or a socket");
  EXPECT_EQ(win32::SaveProblemText(EFBIG), std::strerror(EFBIG)) << "a size limit of the disk is no bound of a read";

  // A device node (one that takes what is written, as the null device does).
  if (::mknod((root_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no device node here";
  // The link to the pipe makes way for a link of the same name to the device.
  fs::remove(root_ / "settings.ini");
  fs::create_symlink(root_ / "null", root_ / "settings.ini");
  EXPECT_EQ(qortest::InChild([this] {
              return win32::WriteFileReplacing((root_ / "settings.ini").string(), kNew, 0666, win32::NotRegular::Keep)
                         ? 0
                         : errno;
            }),
            0);
  EXPECT_TRUE(fs::is_character_file(root_ / "null"));
  EXPECT_TRUE(fs::is_symlink(root_ / "settings.ini"));
  // A document in a device's place is replaced, as before.
  EXPECT_TRUE(win32::WriteFileReplacing((root_ / "null").string(), kNew));
  // A null device would read back empty. Getting the text shows that a regular file now stands in
  // its place.
  EXPECT_EQ(ReadBytes(root_ / "null"), kNew);
}

// Reading a small file whole never waits and never reads without end.
TEST_F(Replace, ASmallFileIsReadWithoutWaitingAndWithinItsBound) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  WriteBytes(root_ / "exact", std::string(100, 'x'));
  WriteBytes(root_ / "longer", std::string(101, 'x'));
  // One device never ends and the other ends at once. With a bound of 100 the first must fail with
  // EFBIG, while the second is a valid empty file.
  fs::create_symlink("/dev/zero", root_ / "zero");
  fs::create_symlink("/dev/null", root_ / "null");
  const int socket = BindSocket(root_ / "socket");
  struct Row {
    const char* name;
    int error;  // 0: read
    std::size_t size;
  };
  const Row rows[] = {{"pipe", ESPIPE, 0},     {"socket", ESPIPE, 0},  {"zero", EFBIG, 0}, {"null", 0, 0},
                      {"exact", 0, 100},       {"longer", EFBIG, 0},  {"missing", ENOENT, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (root_ / row.name).string();
    EXPECT_EQ(qortest::InChild([&path, &row] {
                std::string text;
                errno = 0;
                // 255 means that a failed read left text behind and 254 that the size was wrong.
                // Both lie apart from the errors in the table, so each fault is told by its own
                // number.
                if (!win32::ReadSmallFile(path.c_str(), text, 100)) return text.empty() ? errno : 255;
                return text.size() == row.size ? 0 : 254;
              }),
              row.error);
  }
  // A named pipe with a writer that never ends is refused the same way.
  const int writer = ::open((root_ / "pipe").c_str(), O_RDWR);
  EXPECT_EQ(qortest::InChild([this] {
              std::string text;
              return win32::ReadSmallFile((root_ / "pipe").c_str(), text) ? 0 : errno;
            }),
            ESPIPE);
  ::close(writer);
  ::close(socket);
  // The bound of the programs' files: 16 MiB and not a byte more.
  EXPECT_EQ(win32::kSmallFileLimit, std::size_t{16} << 20);
  // These files use the default bound: exactly 16 MiB is read whole, and one byte more is refused.
  WriteBytes(root_ / "exact", std::string(win32::kSmallFileLimit, 'x'));
  std::string text;
  EXPECT_TRUE(win32::ReadSmallFile((root_ / "exact").c_str(), text));
  EXPECT_EQ(text.size(), win32::kSmallFileLimit);
  WriteBytes(root_ / "longer", std::string(win32::kSmallFileLimit + 1, 'x'));
  errno = 0;
  EXPECT_FALSE(win32::ReadSmallFile((root_ / "longer").c_str(), text));
  EXPECT_EQ(errno, EFBIG);
  // The text still held the 16 MiB of the read before, so empty here means that the failed read
  // cleared it.
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(win32::ReadProblemText(EFBIG), "it is longer than 16 MiB");
}

}  // namespace
