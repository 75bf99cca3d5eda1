// Mount points, file-system names and free space of the folders a program writes into.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/WinString.h"
#include "platform/win32/WinVolume.h"

namespace fs = std::filesystem;

namespace {

// The text goes out in one write because the kernel takes a uid_map or gid_map only as a whole. A
// short write counts as failure, and the file must already exist.
bool WriteText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// The checks every volume must pass: the root is above the path, on the same
// device, and the free space agrees with the system's.
void ExpectConsistent(const std::string& path) {
  SCOPED_TRACE(path);
  win32::VolumeInfo info;
  ASSERT_TRUE(win32::QueryVolume(path, info));
  EXPECT_FALSE(info.fileSystem.empty());
  // Symbolic links are resolved first; a path through a link need not begin with the mount point
  // it really lies on.
  const std::string real = fs::canonical(path).string();
  EXPECT_EQ(real.compare(0, info.mountPoint.size(), info.mountPoint), 0) << info.mountPoint;
  struct stat a{}, b{};
  ASSERT_EQ(::stat(info.mountPoint.c_str(), &a), 0);
  ASSERT_EQ(::stat(real.c_str(), &b), 0);
  // The prefix check alone would accept "/" for every path. Equal device numbers rule out a root
  // that lies too high.
  EXPECT_EQ(a.st_dev, b.st_dev);
  // A file system may hold blocks back for the superuser, so the caller's share can be smaller
  // than the free space.
  EXPECT_LE(info.freeToCaller, info.freeBytes);
  EXPECT_LE(info.freeBytes, info.totalBytes);

  ULARGE_INTEGER free{}, total{}, totalFree{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(win32::Utf8ToUtf16(path).c_str(), &free, &total, &totalFree));
  // Totals are compared exactly, but free space is not, since other programs may write between the
  // two queries.
  EXPECT_EQ(total.QuadPart, info.totalBytes);
  struct statvfs vfs{};
  ASSERT_EQ(::statvfs(real.c_str(), &vfs), 0);
  // f_blocks counts units of f_frsize, not f_bsize. The cast widens the product before it can
  // overflow.
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
  char16_t name[32];
  ASSERT_TRUE(GetVolumeInformationW(win32::Utf8ToUtf16(info.mountPoint).c_str(), nullptr, 0, nullptr, nullptr,
                                    nullptr, name, 32));
  EXPECT_EQ(win32::Utf16ToUtf8(name), info.fileSystem);
}

}  // namespace

TEST(Volumes, BuildFolderAndAPathNotMadeYet) {
  const char* build = std::getenv("QOR_BUILD_DIR");
  const std::string folder = build != nullptr ? build : fs::current_path().string();
  ExpectConsistent(folder);
  // A recording's folder that does not exist yet lies on its parent's volume.
  EXPECT_EQ(win32::VolumeRoot(folder + "/not/made/yet/rec.dat"), win32::VolumeRoot(folder));
  EXPECT_EQ(win32::FileSystemName(folder + "/not/made/yet"), win32::FileSystemName(folder));
  EXPECT_EQ(win32::VolumeRoot("/"), "/");
  char small[2];
  // Two characters leave room for one letter and the terminator, so the name cannot fit.
  EXPECT_FALSE(GetVolumeInformationA(folder.c_str(), nullptr, 0, nullptr, nullptr, nullptr, small, 2));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

// The child mounts in namespaces of its own and reports by exit code: 77 means the setup was
// refused, 10 to 16 name the check that failed.
TEST(Volumes, ATmpfsOfKnownSize) {
  const std::string mount = ::testing::TempDir() + "qor_volume_" + std::to_string(::getpid());
  fs::create_directories(mount);
  // Read before the fork, because after unshare the ids are unmapped and would no longer read as
  // the real ones.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    // The form is inside id, outside id, count: user 1000 writes "0 1000 1" and becomes root
    // within the namespace only.
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) ::_exit(77);
    // An unprivileged process may write gid_map only after setgroups is denied, so this comes
    // first.
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) ::_exit(77);
    // Made private so that the mount below does not spread to other namespaces.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(77);
    ::mkdir((mount + "/rec").c_str(), 0700);
    win32::VolumeInfo info;
    // Only "rec" exists, so the query has to climb past "new" and then up to the mount point.
    if (!win32::QueryVolume(mount + "/rec/new/data.dat", info)) ::_exit(10);
    if (info.mountPoint != fs::canonical(mount).string()) ::_exit(11);
    if (info.fileSystem != "tmpfs") ::_exit(12);
    if (info.totalBytes != (1u << 20)) ::_exit(13);
    // The volume holds just an empty folder, so all of its 1048576 bytes are still free.
    if (info.freeToCaller != (1u << 20)) ::_exit(14);
    char fsName[16];
    ULARGE_INTEGER free{};
    if (!GetVolumeInformationA((mount + "/rec").c_str(), nullptr, 0, nullptr, nullptr, nullptr, fsName, 16) ||
        std::strcmp(fsName, "tmpfs") != 0)
      ::_exit(15);
    if (!GetDiskFreeSpaceExA(mount.c_str(), &free, nullptr, nullptr) || free.QuadPart != (1u << 20)) ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The tmpfs was visible only to the child, so the parent removes a plain empty folder.
  fs::remove_all(mount);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Volumes, SystemTmpfsWhenThereIsOne) {
  if (win32::FileSystemName("/dev/shm") != "tmpfs") GTEST_SKIP() << "/dev/shm is not a tmpfs here";
  EXPECT_EQ(win32::VolumeRoot("/dev/shm/qor/missing"), "/dev/shm");
  ExpectConsistent("/dev/shm");
}
