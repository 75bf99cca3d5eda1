// Named mutexes and mappings: one object for the processes of one user, none
// shared with another user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/WinNamedObjects.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinSync.h"

namespace fs = std::filesystem;

namespace {

const char16_t kMutexName[] = u"__Vandrel__is__present__already__";
const char16_t kMapName[] = u"$VANDREL_FILE_MAP$";

// Gives each test an empty runtime folder of its own, so the names used here cannot meet objects
// of a program that is really running.
class NamedObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart.
    root_ = fs::path(::testing::TempDir()) / ("qor_named_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    saved_ = saved == nullptr ? "" : saved;
    // Kept beside the text because an empty saved_ could also mean a variable that was set but
    // empty.
    hadSaved_ = saved != nullptr;
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  void TearDown() override {
    if (hadSaved_) {
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    fs::remove_all(root_);
  }
  fs::path root_;
  std::string saved_;
  bool hadSaved_ = false;
};

// A pipe to tell a child process when to go on.
struct Signal {
  // The pipe must exist before fork, so that both processes inherit the same two ends.
  int fds[2];
  Signal() { EXPECT_EQ(::pipe(fds), 0); }
  ~Signal() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Give() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  // Blocks until the other side has given its byte; false means that nothing could be read.
  bool Take() {
    char c;
    return ::read(fds[0], &c, 1) == 1;
  }
};

}  // namespace

TEST_F(NamedObjects, ExistsWhileAHandleIsOpenAndNamesStayInTheUsersFolder) {
  HANDLE first = CreateMutexW(nullptr, FALSE, kMutexName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexW(nullptr, FALSE, kMutexName);
  ASSERT_NE(second, nullptr);
  // An existing name still yields a valid handle. Only the last error tells the two cases apart,
  // so it is read before another Win32 call can change it.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The mutex serves to show presence and cannot be waited on.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  CloseHandle(first);
  CloseHandle(second);
  HANDLE again = CreateMutexA(nullptr, FALSE, "Local\\__Vandrel__is__present__already__");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // the last close ended the object

  // Every name is one file of the user's private folder, whatever it holds.
  HANDLE odd = CreateMutexA(nullptr, FALSE, "../../escape/Имя");
  ASSERT_NE(odd, nullptr);
  const std::string folder = win32::NamedObjectFolder();
  EXPECT_EQ(folder, (root_ / "run" / "qor").string());
  struct stat st{};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The .lock file belongs to the folder itself and stands for no object.
    if (name == ".lock") continue;
    ++files;
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // Only "again" and "odd" are open now, so the count also shows that closed objects leave no file
  // behind.
  EXPECT_EQ(files, 2);
  EXPECT_FALSE(fs::exists(root_ / "escape"));
  CloseHandle(odd);
  CloseHandle(again);

  // Asking for ownership at creation is refused with an error instead of being ignored.
  EXPECT_EQ(CreateMutexA(nullptr, TRUE, "owned"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Opening, unlike creating, never makes the mapping.
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kMapName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedObjects, TwoProcessesOfOneUserShareAMapping) {
  const std::u16string directory = u"/opt/Vandrel/";
  Signal ready, done;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The first copy: mutex and mapping with its folder in it.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, kMapName);
    // The last error here is that of the mapping, the later call. If the mapping existed already,
    // the child ends with 10, since it has to be the first copy.
    if (mutex == nullptr || mapping == nullptr || GetLastError() != ERROR_SUCCESS) ::_exit(10);
    auto* view = static_cast<char16_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (view == nullptr) ::_exit(11);
    // The closing null is copied too: 13 characters and the null take 28 of the 520 bytes.
    std::memcpy(view, directory.c_str(), (directory.size() + 1) * sizeof(char16_t));
    UnmapViewOfFile(view);
    // Given only after the text is written, so the parent never reads a half-filled mapping. The
    // child then keeps both handles open until the parent is done, or the objects could vanish too
    // early.
    ready.Give();
    done.Take();
    CloseHandle(mapping);
    CloseHandle(mutex);
    ::_exit(0);
  }
  ASSERT_TRUE(ready.Take());
  // The second copy sees both.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kMapName);
  ASSERT_NE(opened, nullptr);
  auto* view = static_cast<const char16_t*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::u16string(view), directory);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address is no longer a view after the first unmap, so a second one fails.
  EXPECT_FALSE(UnmapViewOfFile(view));
  // Asks for 4096 bytes, but the object exists with 520 and keeps that size, as the failed
  // 4096-byte view below shows.
  HANDLE created = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kMapName);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  view = static_cast<const char16_t*>(MapViewOfFile(created, FILE_MAP_READ, 0, 0, 520));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::u16string(view), directory);  // the existing mapping, not a new one
  UnmapViewOfFile(view);
  EXPECT_EQ(MapViewOfFile(created, FILE_MAP_READ, 0, 0, 4096), nullptr);  // beyond its 520 bytes
  // The child may close its handles now. It must have ended before the parent closes its own and
  // checks that the name is gone.
  done.Give();
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(created);
  CloseHandle(opened);
  CloseHandle(mutex);
  // Everyone has closed it: gone.
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kMapName), nullptr);
  HANDLE fresh = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, kMapName);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  view = static_cast<const char16_t*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], 0);  // a new mapping starts zeroed
  UnmapViewOfFile(view);
  CloseHandle(fresh);
}

TEST_F(NamedObjects, AnotherUserHasObjectsOfItsOwn) {
  // Changing the owner of a folder and switching to another user both need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const uid_t other = 65534;
  const fs::path home = root_ / "other";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), other, other), 0);
  // Only root_ itself changes hands; the run folder inside stays root's and closed to others.
  ASSERT_EQ(::chown(root_.c_str(), other, other), 0);  // so that it can reach its home
  HANDLE mine = CreateMutexW(nullptr, FALSE, kMutexName);
  ASSERT_NE(mine, nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Status 77 tells the parent to skip instead of fail.
    if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(77);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    // Our runtime folder belongs to root: refused, the user's own is used.
    HANDLE theirs = CreateMutexW(nullptr, FALSE, kMutexName);
    if (theirs == nullptr) ::_exit(10);
    // The parent still holds a mutex of this name, so success here proves that the two users do
    // not share it.
    if (GetLastError() != ERROR_SUCCESS) ::_exit(11);
    // rfind from position 0 tests only the beginning: the folder must lie below the other user's
    // home.
    if (win32::NamedObjectFolder().rfind(home.string(), 0) != 0) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  CloseHandle(mine);
  ::chown(root_.c_str(), 0, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
