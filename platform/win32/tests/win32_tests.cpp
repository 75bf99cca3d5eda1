/*
 * Runs the Win32-style calls and the win32 helpers for text, errors, locks, events, floating
 * point, folders and time against known inputs. Failing calls are checked twice, by their return
 * value and by the error number they leave behind. Tests that change the environment, the umask or
 * the current folder put them back, because these belong to the whole process. Work that could
 * kill the program with a signal runs in a child process, and threads are joined before the
 * objects they use go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/win32/QorVersion.h"
#include "platform/win32/WinCpu.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFloat.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinTime.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

TEST(Utf, RussianRoundTrip) {
  const char* text = "Ошибок нет. Проверка: ёЁ, 1/2 €";
  // With no buffer the call only measures. The length -1 means "up to the terminator", which is
  // then counted too.
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  ASSERT_GT(wide, 0);
  std::u16string buffer(static_cast<std::size_t>(wide), u'\0');
  // CP_ACP is given the same UTF-8 bytes and must give the same length, so the ANSI code page is
  // UTF-8 here.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), wide), wide);
  EXPECT_EQ(buffer[0], u'О');
  EXPECT_EQ(buffer.back(), u'\0');
  const int narrow = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), -1, nullptr, 0, nullptr, nullptr);
  ASSERT_EQ(narrow, static_cast<int>(std::strlen(text)) + 1);
  std::string back(static_cast<std::size_t>(narrow), '\0');
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, buffer.data(), -1, back.data(), narrow, nullptr, nullptr), narrow);
  EXPECT_STREQ(back.c_str(), text);
  EXPECT_EQ(win32::Utf16ToUtf8(win32::Utf8ToUtf16(text)), text);
}

// Six Cyrillic letters need 7 UTF-16 units or 13 UTF-8 bytes with the terminator. The buffers hold
// 3 and 4, and the calls must return 0 instead of a shortened text.
TEST(Utf, TooSmallBufferFailsWith122) {
  const char* text = "Привет";
  char16_t small[3];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[4];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Привет", -1, narrow, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Utf, InvalidInput) {
  // 0xD0 opens a two-byte sequence, but 'b' cannot continue it. The lone byte becomes U+FFFD and
  // 'b' is kept, not swallowed.
  const char bad[] = {'a', static_cast<char>(0xD0), 'b', 0};
  EXPECT_EQ(win32::Utf8ToUtf16(bad), u"a\uFFFDb");
  char16_t out[8];
  // The flag turns the same input from a replacement into a failure.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // A four-byte sequence becomes a surrogate pair and back.
  EXPECT_EQ(win32::Utf16ToUtf8(win32::Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
  // A truncated sequence at the very end.
  EXPECT_EQ(win32::Utf8ToUtf16(std::string_view("x\xE2\x82", 3)), u"x\uFFFD\uFFFD");
}

TEST(Strings, CaseInsensitive) {
  EXPECT_EQ(_stricmp("sigmork", "SIGMORK"), 0);
  EXPECT_LT(_stricmp("abc", "abd"), 0);
  // With the case ignored the first three letters are equal, so the longer string is the greater
  // one.
  EXPECT_GT(_stricmp("abcd", "ABC"), 0);
  EXPECT_EQ(_wcsicmp(u"IQorDevice", u"iqordevice"), 0);
  EXPECT_TRUE(win32::EqualsNoCase(std::string_view("Drivers"), std::string_view("DRIVERS")));
  EXPECT_FALSE(win32::EqualsNoCase(std::string_view("Driver"), std::string_view("Drivers")));
  char16_t buffer[4];
  // The count includes the terminator: 4 leaves room for three letters.
  lstrcpynW(buffer, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
}

TEST(SystemText, KnownAndUnknownNumbers) {
  char buffer[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 2, 0, buffer,
                                 sizeof buffer, nullptr);
  ASSERT_GT(n, 2u);
  // The returned length leaves out the terminator but includes the closing line break.
  const std::string text(buffer, n);
  EXPECT_EQ(text, "The system cannot find the file specified.\r\n");
  for (DWORD id : {0u, 3u, 5u, 6u, 8u, 32u, 87u, 112u, 122u, 126u, 127u, 183u, 193u, 234u, 259u, 317u, 1114u}) {
    std::string t;
    EXPECT_TRUE(win32::SystemErrorText(id, t)) << id;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n") << id;
  }
  SetLastError(0);
  // A number without a text returns 0 and sets its own error, so callers can tell it from a buffer
  // that is too small.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 54321, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

  char16_t* allocated = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
  // hence the cast. The call fills in the pointer, and the caller must release the text with
  // LocalFree.
  const DWORD w = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5, 0,
                                 reinterpret_cast<char16_t*>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::u16string(allocated, w), u"Access is denied.\r\n");
  LocalFree(allocated);

  SetLastError(0);
  char tiny[5];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, tiny, sizeof tiny, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(LastError, IsPerThreadAndMapsErrno) {
  SetLastError(5);
  // A new thread starts at 0, and the 2 it sets must not replace the 5 of this thread.
  std::thread([] { EXPECT_EQ(GetLastError(), 0u); SetLastError(2); }).join();
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(WinErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
  EXPECT_EQ(WinErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
  EXPECT_EQ(WinErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
}

TEST(Sync, CriticalSectionIsReentrant) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // This is the third entry by the same thread, so three leaves are needed before another thread
  // can get in.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // Starts as true, so the false expected below can only come from the other thread's attempt.
  std::atomic<bool> otherGotIt{true};
  // The attempt needs a second thread; the owner would simply enter again. One entry is still held
  // at this point.
  std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs) != FALSE; }).join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    otherGotIt = TryEnterCriticalSection(&cs) != FALSE;
    // The section belongs to the thread that entered it, so the leave has to happen here and not
    // after the join.
    if (otherGotIt) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGotIt);
  DeleteCriticalSection(&cs);
}

TEST(Sync, Interlocked) {
  volatile LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Four threads add 10000 each. A plain increment could lose updates and end below 40000.
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  // The call returns the value after the change, not the one before.
  EXPECT_EQ(InterlockedDecrement(&counter), 39999);
}

TEST(Sync, AutoResetEventWakesExactlyOneOfTwo) {
  // The first FALSE selects automatic reset, the second an event that starts unset.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  std::atomic<int> woken{0};
  // The waits' bound only keeps a fault from hanging the test.
  auto waiter = [&] {
    if (WaitForSingleObject(event, 60000) == WAIT_OBJECT_0) ++woken;
  };
  std::thread a(waiter), b(waiter);
  // The event stays set until a wait takes it, whenever the threads get there.
  SetEvent(event);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls instead of sleeping for a fixed time, so a slow machine gets up to a minute and a fast
  // one goes on at once.
  while (woken.load() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(woken.load(), 1);
  // A second wake for the other would show by now; the next set releases it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(woken.load(), 1) << "one set wakes one waiter";
  // Without this second set the remaining thread would sit out its full minute and the final count
  // would stay at 1.
  SetEvent(event);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // reset by the wake
  CloseHandle(event);
}

TEST(Sync, ManualResetEventStaysSet) {
  // The first argument asks for manual reset, the second for an unset start, so the short wait
  // below must time out.
  Event event(true, false);
  EXPECT_FALSE(event.Wait(10));
  std::atomic<int> woken{0};
  // Each wait adds its result as 0 or 1. Both must pass on a single Set, whether they began before
  // or after it.
  std::thread a([&] { woken += event.Wait(INFINITE); }), b([&] { woken += event.Wait(INFINITE); });
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

namespace {
// Returning from the handler would run into the same trapping instruction again, so the process
// ends here. Code 3 means a trap escaped the guard, code 4 that the traps were not restored.
void OnFpe(int) { std::_Exit(3); }

// Exits 0 when the guarded operations raised no trap and the traps are on again.
[[noreturn]] void DivideInsideGuardWithTrapsEnabled() {
  constexpr int kTraps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  std::signal(SIGFPE, OnFpe);
  feenableexcept(kTraps);
  // volatile keeps the compiler from working out the divisions in advance, which would leave
  // nothing to trap at run time.
  volatile double zero = 0.0, one = 1.0;
  {
    win32::FloatExceptionGuard guard;
    // 1/0 would raise the divide-by-zero trap, and infinity minus infinity the invalid-operation
    // trap.
    volatile double inf = one / zero;
    volatile double nan = inf - inf;
    (void)nan;
  }
  // Read after the inner block, once the guard's destructor has run. All three traps must be on
  // again, including overflow, which nothing here provokes.
  std::_Exit((fegetexcept() & kTraps) == kTraps ? 0 : 4);
}
}  // namespace

TEST(Float, GuardMasksTrapsAndRestoresThem) {
  // In a child process, so that an escaping trap cannot take the test program down.
  EXPECT_EXIT(DivideInsideGuardWithTrapsEnabled(), ::testing::ExitedWithCode(0), "");
}

TEST(Float, ClearFpReportsAndClears) {
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double zero = 0.0;
  {
    win32::FloatExceptionGuard guard;
    volatile double r = 1.0 / zero;
    (void)r;
  }
  // Raised after the guard has ended, so the check does not depend on which flags the guard leaves
  // behind.
  std::feraiseexcept(FE_INEXACT);
  // The result is tested against the FE_ constants, and the call must also leave no flag standing.
  EXPECT_NE(_clearfp() & FE_INEXACT, 0u);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(Cpu, FeatureTestsAreConsistent) {
#if defined(__x86_64__)
  // SSE2 and MMX belong to the x86-64 baseline, so these hold on any such processor.
  EXPECT_TRUE(win32::CpuidAvailable());
  EXPECT_TRUE(win32::CpuHasSSE2());
  EXPECT_TRUE(win32::CpuHasMMX());
#else
  EXPECT_FALSE(win32::CpuHasSSE2());
#endif
  if (win32::CpuHasAVX2()) {
    EXPECT_TRUE(win32::CpuHasSSE2());
  }
}

// Points HOME into a scratch folder and removes the XDG variables, so the results do not depend on
// the user's own settings and nothing is made in the real home.
class KnownFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qortest::MakeScratchFolder("qor-folders");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "home");
    saveHome_ = Env("HOME");
    saveXdg_ = Env("XDG_CONFIG_HOME");
    saveState_ = Env("XDG_STATE_HOME");
    setenv("HOME", (root_ / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
  }
  void TearDown() override {
    Restore("HOME", saveHome_);
    Restore("XDG_CONFIG_HOME", saveXdg_);
    Restore("XDG_STATE_HOME", saveState_);
    qortest::RemoveScratch(root_);
  }
  // The value is copied, since a later setenv may invalidate the pointer from getenv. An empty
  // optional means the variable was not set, which is different from set but empty.
  static std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      // A variable that was absent is removed again; setting it to an empty text would not be the
      // same state.
      unsetenv(name);
    }
  }
  fs::path root_;
  std::optional<std::string> saveHome_, saveXdg_, saveState_;
};

TEST_F(KnownFolders, FollowXdgConfigHomeAndDocuments) {
  const std::string home = (root_ / "home").string();
  EXPECT_EQ(win32::AppDataFolder(), home + "/.config");
  EXPECT_EQ(win32::DocumentsFolder(), home);  // no Documents folder yet
  fs::create_directories(root_ / "home" / "Documents");
  EXPECT_EQ(win32::DocumentsFolder(), home + "/Documents");

  const std::string xdg = (root_ / "cfg").string();
  // The trailing slash must not show up in the result.
  setenv("XDG_CONFIG_HOME", (xdg + "/").c_str(), 1);
  EXPECT_EQ(win32::AppDataFolder(), xdg);
  fs::create_directories(xdg);
  std::ofstream(xdg + "/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Докум\"\n";
  // The entry wins over the existing Documents folder, with $HOME expanded, although the folder it
  // names has not been made.
  EXPECT_EQ(win32::DocumentsFolder(), home + "/Докум");

  const std::string deep = (root_ / "a" / "b" / "c").string();
  EXPECT_TRUE(win32::EnsureFolder(deep));
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(KnownFolders, StateFolderAndPrivateLevels) {
  EXPECT_EQ(win32::StateFolder(), (root_ / "home" / ".local" / "state").string());
  setenv("XDG_STATE_HOME", (root_ / "state/").c_str(), 1);
  EXPECT_EQ(win32::StateFolder(), (root_ / "state").string());
  setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as XDG says
  EXPECT_EQ(win32::StateFolder(), (root_ / "home" / ".local" / "state").string());

  // Every level made is 0700 whatever the umask; existing levels stay as they are.
  fs::create_directories(root_ / "open");
  fs::permissions(root_ / "open", fs::perms(0755));
  // With no umask a folder requested as 0777 would come out open to everyone, so 0700 below proves
  // that the mode itself was narrow.
  const mode_t saved = umask(0);
  const fs::path deep = root_ / "open" / "maker" / "program";
  EXPECT_TRUE(win32::EnsureFolder(deep.string() + "/"));
  umask(saved);
  for (const fs::path& level : {root_ / "open" / "maker", deep}) {
    EXPECT_EQ(fs::status(level).permissions(), fs::perms::owner_all) << level;
  }
  EXPECT_EQ(fs::status(root_ / "open").permissions(), fs::perms(0755));
  EXPECT_TRUE(win32::EnsureFolder(deep.string()));  // already there
  std::ofstream((root_ / "file").string()) << "x";
  // A file is not accepted as a folder, neither as the target nor as a level on the way to it.
  EXPECT_FALSE(win32::EnsureFolder((root_ / "file").string()));
  EXPECT_FALSE(win32::EnsureFolder((root_ / "file" / "below").string()));
  EXPECT_FALSE(win32::EnsureFolder(""));
}

// The one folder maker: the levels it makes, their modes, the root it never
// makes, and why it fails.
TEST_F(KnownFolders, CreateFoldersLevelByLevel) {
  fs::create_directories(root_ / "disk");
  std::ofstream((root_ / "file").string()) << "x";
  const std::string top = root_.string();
  struct Case {
    const char* what;
    // A non-empty root must already exist; levels are made only below it. An empty root sets no
    // such limit.
    std::string path, root;
    unsigned mode;
    // 0 for success, otherwise the errno value, expected both as the result and in errno.
    int error;
    // Outermost level first, with doubled and trailing slashes removed. Levels that were already
    // there are not listed.
    std::vector<std::string> created;
    fs::perms perms;  // of each level made
  };
  const Case cases[] = {
      {"shared levels: 0777 less the umask", top + "/disk/rec/day", top + "/disk", 0777, 0,
       {top + "/disk/rec", top + "/disk/rec/day"}, fs::perms(0755)},
      {"private levels: 0700 exactly", top + "/home/.config/maker", "", 0700, 0,
       {top + "/home/.config", top + "/home/.config/maker"}, fs::perms(0700)},
      {"doubled and trailing slashes", top + "//disk//x/", "", 0700, 0, {top + "/disk/x"}, fs::perms(0700)},
      {"all there: nothing made", top + "/disk/rec", top + "/disk", 0777, 0, {}, fs::perms::none},
      {"a missing root is never made", top + "/unmounted/rec", top + "/unmounted", 0777, ENOENT, {}, fs::perms::none},
      {"a file in the way", top + "/file/below", "", 0700, ENOTDIR, {}, fs::perms::none},
      {"a file where the folder should be", top + "/file", "", 0700, ENOTDIR, {}, fs::perms::none},
      {"no path", "", "", 0700, ENOENT, {}, fs::perms::none},
  };
  // Fixes the outcome for the shared levels: 0777 without the bits of 022 is 0755. The private
  // 0700 is not affected by it.
  const mode_t saved = umask(022);
  // The order of the cases matters: "all there" finds the disk/rec folder that the first case
  // made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> created;
    errno = 0;
    EXPECT_EQ(win32::CreateFolders(c.path, c.mode, c.root, &created), c.error);
    if (c.error != 0) {
      EXPECT_EQ(errno, c.error);
    } else {
      EXPECT_TRUE(fs::is_directory(c.path));
    }
    // Checked for failures too, where the list must stay empty.
    EXPECT_EQ(created, c.created);
    for (const std::string& level : created) EXPECT_EQ(fs::status(level).permissions(), c.perms) << level;
  }
  umask(saved);
  EXPECT_FALSE(fs::exists(root_ / "unmounted"));
  EXPECT_EQ(fs::status(root_ / "disk").permissions(), fs::perms(0755)) << "an existing level stays as it is";

  // A relative path is made below the current folder.
  const fs::path here = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(win32::CreateFolders("rel/a", 0700), 0);
  // Put back directly after the call, since the current folder is shared by the process and root_
  // is about to be deleted.
  fs::current_path(here);
  EXPECT_TRUE(fs::is_directory(root_ / "rel" / "a"));
}

TEST(Program, PathAndVersion) {
  // Tied to the name of the test executable; renaming that program means changing this text.
  EXPECT_EQ(fs::path(win32::ProgramPath()).filename(), "win32_tests");
  EXPECT_EQ(fs::path(win32::ProgramFolder()), fs::path(win32::ProgramPath()).parent_path());
  EXPECT_GE(QOR_VERSION_MAJOR, 1);
  EXPECT_STRNE(QOR_VERSION_TEXT, "");
}

TEST(Time, LocalTimeAndTicks) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  EXPECT_GE(t.wYear, 2024);
  EXPECT_LT(t.wMilliseconds, 1000);
  const ULONGLONG a = GetTickCount64();
  Sleep(20);
  // Allows one millisecond less than the sleep, as ticks are whole milliseconds.
  EXPECT_GE(GetTickCount64() - a, 19u);
}
