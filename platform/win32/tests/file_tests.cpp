// Files, folders and temporary files through handles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/WinFile.h"
#include "platform/win32/WinString.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own. The process id keeps parallel runs apart, while the
// tests of one process reuse the name one after another, so both SetUp and TearDown clear it.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("qor_files_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  // The temporary stream is closed at the end of the statement, so the text is in the file when
  // Write returns.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  fs::path root_;
};

// i * 7 alone would repeat every 256 bytes; the i / 251 term shifts it. Byte 0 is 0 but byte 256
// is 1793, stored as 1, so a piece written twice or left out shows up in a comparison.
std::vector<char> Pattern(std::size_t size) {
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Runs `body` in a child process; its exit code is the result (77: cannot run here).
template <typename Body>
int InChild(Body body) {
  // Limits, namespaces and alarms set by the body end with the child. A failed expectation in
  // there would not reach the parent's results, so a body reports through its return value, which
  // must fit in 0 to 255.
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be written twice.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Kept above every exit code: an alarm, signal 14, gives 1014.
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Writes `size` pattern bytes with one WriteFile call; checks that it fails
// with 112 and that the file holds exactly the bytes reported, in order.
int WriteUntilFull(const std::string& path, std::size_t size) {
  // Each check has its own code from 10 to 15, so the number seen by the parent names the step
  // that failed.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 10;
  const std::vector<char> data = Pattern(size);
  // A count neither caller expects: if WriteFile left it alone, the comparison with the file's
  // size would return 14.
  DWORD written = 12345;
  const BOOL ok = WriteFile(file, data.data(), static_cast<DWORD>(size), &written, nullptr);
  // Read before CloseHandle, so that no later call can replace the code.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (ok) return 11;
  if (error != ERROR_DISK_FULL) return 12;
  // The write has to be a partial one: something fitted, but not everything.
  if (written == 0 || written >= size) return 13;
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses make this a variable; without them the line would declare a function.
  const std::vector<char> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (back.size() != written) return 14;
  if (std::memcmp(back.data(), data.data(), written) != 0) return 15;
  return 0;
}

// The text goes out in a single write, because the kernel takes an id map in one piece and only
// once. Without O_CREAT a missing file is a failure.
bool WriteText(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
  ::close(fd);
  return ok;
}

}  // namespace

TEST_F(Files, OpenDispositionsAndErrors) {
  Write(Path("old"), "abc");
  fs::create_directory(Path("dir"));
  // Success and error code are separate columns because an open can succeed and still report
  // something: OPEN_ALWAYS on "old" gives a handle and ERROR_ALREADY_EXISTS.
  struct Case {
    std::string path;
    DWORD access, disposition;
    bool ok;
    DWORD error;
  } cases[] = {
      {Path("old"), GENERIC_READ, OPEN_EXISTING, true, 0},
      {Path("none"), GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {Path("no/such"), GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
      {Path("dir"), GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
      {Path("old"), GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS},
      {Path("old"), GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {Path("new1"), GENERIC_WRITE, OPEN_ALWAYS, true, 0},
      {Path("new2"), GENERIC_WRITE, CREATE_NEW, true, 0},
      {Path("old"), GENERIC_READ, 9, false, ERROR_INVALID_PARAMETER},
      {"", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND},
  };
  // The rows run in order in one folder. "new1" and "new2" must not exist before their row, and no
  // row may empty "old", which later ones open again.
  for (const auto& c : cases) {
    // A value no row expects, so the rows with error 0 prove that a successful open resets the
    // last error.
    SetLastError(777);
    HANDLE file = CreateFileA(c.path.c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.ok) << c.path << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // CREATE_ALWAYS empties an existing file and says it existed.
  HANDLE file = CreateFileW(win32::Utf8ToUtf16(Path("old")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The file held the 3 bytes of "abc" until this open.
  EXPECT_EQ(GetFileSize(file, nullptr), 0u);
  CloseHandle(file);
}

// An open that must not wait refuses a named pipe, with or without a reader (here the reader
// is held by the test, so that an open that did not refuse it would not wait either), and
// opens a file as any open does.
TEST_F(Files, AnOpenThatMustNotWaitRefusesANamedPipe) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // Without a reader, an open for writing would normally wait. With one it would succeed even in
  // non-blocking mode, so there the refusal has to come from the file being a pipe.
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "with a reader" : "without a reader");
    // On Linux, opening a pipe for both reading and writing does not wait for another end, and the
    // handle counts as a reader.
    const int held = reader ? ::open(Path("pipe").c_str(), O_RDWR | O_NONBLOCK) : -1;
    // In a child that an alarm ends: an open that waited would fail the test, not hang it.
    EXPECT_EQ(InChild([this] {
                ::alarm(20);
                // Clears any code inherited from the parent, so that ERROR_BAD_PIPE can only come
                // from the open.
                SetLastError(0);
                HANDLE h = CreateFileA(Path("pipe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_NO_WAIT, nullptr);
                // The last error was set in the child, so it is judged here and only the verdict
                // is returned.
                return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_BAD_PIPE ? 0 : 1;
              }),
              0);
    if (held >= 0) ::close(held);
  }
  // CREATE_ALWAYS must not have replaced the pipe with an ordinary file.
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  HANDLE h = CreateFileA(Path("file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_NO_WAIT, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
  CloseHandle(h);
  std::ifstream in(Path("file"));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "abc");
}

TEST_F(Files, NotSharedLocksOutOtherHandlesAndSharedReadHandleSeesWrites) {
  const std::string path = Path("rec.dat");
  // A share mode of 0 shuts out every other handle, even one of this process that itself offers
  // full sharing.
  HANDLE lone = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(lone, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // A refused CREATE_ALWAYS leaves the locked file as it is.
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(lone, "xyz", 3, &written, nullptr));
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  // Emptying the file before asking for the lock would leave 0 bytes here.
  EXPECT_EQ(fs::file_size(path), 3u);
  // Ends the lock; the shared opens below would be refused while it lasted.
  CloseHandle(lone);

  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, 0, nullptr);
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const std::vector<char> data = Pattern(1000);
  ASSERT_TRUE(WriteFile(writer, data.data(), 1000, &written, nullptr));
  EXPECT_EQ(written, 1000u);
  char back[300] = {};
  DWORD read = 0;
  LARGE_INTEGER at{};
  // The first read covers bytes 600 to 899. The second starts at 900, where 100 of the 1000 bytes
  // are left for a request of 300.
  at.QuadPart = 600;
  ASSERT_TRUE(SetFilePointerEx(reader, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(ReadFile(reader, back, 300, &read, nullptr));
  EXPECT_EQ(read, 300u);
  EXPECT_EQ(std::memcmp(back, data.data() + 600, 300), 0);
  // Reading at the end gives fewer bytes and succeeds.
  ASSERT_TRUE(ReadFile(reader, back, 300, &read, nullptr));
  EXPECT_EQ(read, 100u);
  EXPECT_TRUE(FlushFileBuffers(writer));
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(reader, &size));
  EXPECT_EQ(size.QuadPart, 1000);
  CloseHandle(writer);
  CloseHandle(reader);
}

TEST_F(Files, PositionsBeyondFourGigabytes) {
  const std::string path = Path("big.dat");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // 0x140000003: the low part is 0x40000003 and the high part 1, so code that drops the upper half
  // lands at about 1 GiB. The gap before the data takes no disk space where sparse files are
  // supported.
  const std::uint64_t far = (5ull << 30) + 3;  // sparse
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(far);
  at.OffsetHigh = static_cast<DWORD>(far >> 32);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "tail", 4, &done, &at));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(static_cast<std::uint64_t>(size.QuadPart), far + 4);
  DWORD high = 0;
  // Low half of the size, 0x40000007; the high half comes back through the pointer.
  EXPECT_EQ(GetFileSize(file, &high), static_cast<DWORD>(far + 4));
  EXPECT_EQ(high, 1u);
  // The positioned write left the file pointer at 0; seek there by parts.
  LONG distanceHigh = static_cast<LONG>(far >> 32);
  // The distance is split into a signed low part and a high part passed by address; the result is
  // the low half of the new position.
  EXPECT_EQ(SetFilePointer(file, static_cast<LONG>(static_cast<DWORD>(far)), &distanceHigh, FILE_BEGIN),
            static_cast<DWORD>(far));
  char back[8] = {};
  ASSERT_TRUE(ReadFile(file, back, 8, &done, nullptr));
  // Only 4 of the 8 bytes asked for exist, and the buffer gets no terminator, so the count gives
  // the string its length.
  EXPECT_EQ(std::string(back, done), "tail");
  // One byte into "tail", so two bytes read there are "ai".
  at.Offset += 1;
  ASSERT_TRUE(ReadFile(file, back, 2, &done, &at));
  EXPECT_EQ(std::string(back, done), "ai");
  LARGE_INTEGER back64{};
  // A position before the start of the file must be refused.
  back64.QuadPart = -10;
  EXPECT_FALSE(SetFilePointerEx(file, back64, nullptr, FILE_BEGIN));
  CloseHandle(file);
}

TEST_F(Files, FileSizeLimitFailsTheWriteWith112InsteadOfASignal) {
  const std::string path = Path("limited.dat");
  // The limit is set in a child because a lowered hard limit cannot be raised again without
  // privilege, and it would hold for the tests that follow.
  const int result = InChild([&] {
    rlimit limit{10000, 10000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    // 25000 bytes against a limit of 10000: one part fits and the rest must fail with 112. If the
    // size signal ended the child, the result would be 1000 plus its number.
    return WriteUntilFull(path, 25000);
  });
  if (result == 77) GTEST_SKIP() << "no file-size limit can be set";
  EXPECT_EQ(result, 0);
  // The bytes before the limit stay in the file.
  EXPECT_EQ(fs::file_size(path), 10000u);
}

TEST_F(Files, ShortWritesFillASmallTmpfsAndReport112WithNothingDuplicated) {
  const std::string mount = Path("small");
  fs::create_directory(mount);
  // Read before the child enters a new user namespace, where the ids are unmapped until the maps
  // are written.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const int result = InChild([&] {
    // A tmpfs of 64 KiB in a mount namespace of our own.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
    // Inside id, outside id, count: "0 1000 1" makes user 1000 root within the namespace, which
    // gives it the right to mount.
    const std::string uidMap = "0 " + std::to_string(uid) + " 1";
    const std::string gidMap = "0 " + std::to_string(gid) + " 1";
    if (!WriteText("/proc/self/uid_map", uidMap.c_str())) return 77;
    // An unprivileged process must give up setgroups before it may write its group map. The result
    // is not tested here; a refusal shows when the map is written.
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/gid_map", gidMap.c_str())) return 77;
    // Stops mounts from spreading back to the namespace the child came from.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    // 1 MiB is sixteen times the size of the file system, so the write has to run out of room.
    return WriteUntilFull(mount + "/full.dat", 1 << 20);
  });
  if (result == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
  // The file is checked inside the child only: its tmpfs is not visible from this namespace and
  // goes away with the child.
  EXPECT_EQ(result, 0);
}

TEST_F(Files, FoldersAndAttributes) {
  const std::string a = Path("a");
  EXPECT_TRUE(CreateDirectoryA(a.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(a.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last folder of a path is made; the missing "x" is not created on the way.
  EXPECT_FALSE(CreateDirectoryA(Path("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The Cyrillic name goes in as UTF-16 and is found again below by its UTF-8 form, so both kinds
  // of call must agree on the name on disk.
  EXPECT_TRUE(CreateDirectoryW(win32::Utf8ToUtf16(a + "/Данные").c_str(), nullptr));
  Write(a + "/Данные/f.txt", "1");
  EXPECT_EQ(GetFileAttributesA(a.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(win32::Utf8ToUtf16(a + "/Данные/f.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(Path("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(win32::FolderExists(a));
  EXPECT_FALSE(win32::FileExists(a));
  EXPECT_TRUE(win32::FileExists(a + "/Данные/f.txt"));
  // Still holds f.txt. The removals further down go from the inside out: the file, its folder,
  // then the outer one.
  EXPECT_FALSE(RemoveDirectoryA((a + "/Данные").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // DeleteFile is for files; a folder gives access denied even though it exists.
  EXPECT_FALSE(DeleteFileA((a + "/Данные").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileW(win32::Utf8ToUtf16(a + "/Данные/f.txt").c_str()));
  EXPECT_FALSE(DeleteFileA((a + "/Данные/f.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA((a + "/Данные").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(a.c_str()));
  EXPECT_FALSE(win32::FolderExists(a));
}

TEST_F(Files, TemporaryFilesAreNewExclusiveAndPrivate) {
  char16_t first[MAX_PATH];
  char16_t second[MAX_PATH];
  const std::u16string folder = win32::Utf8ToUtf16(root_.string());
  // A number of 0 asks for a free one and creates the file. The first file is still there at the
  // second call, so the two must differ.
  const UINT a = GetTempFileNameW(folder.c_str(), u"HDD_TEST_TEMP", 0, first);
  const UINT b = GetTempFileNameW(folder.c_str(), u"HDD_TEST_TEMP", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  const std::string name = win32::Utf16ToUtf8(first);
  EXPECT_EQ(fs::path(name).parent_path(), root_);
  // Only the first three characters of "HDD_TEST_TEMP" go into the name.
  EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "HDD");
  EXPECT_EQ(fs::path(name).extension(), ".TMP");
  struct stat st{};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  // Read and write for the owner, nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // The recorder's next step: open it again, not shared, created anew.
  HANDLE file = CreateFileW(first, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening it unshared works only if no handle from GetTempFileNameW is still holding the file.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // A number given only makes the name.
  char made[MAX_PATH];
  // The number appears in hexadecimal, 0x1F as "1F", and a prefix shorter than three characters is
  // used whole: "ab1F.TMP".
  EXPECT_EQ(GetTempFileNameA(root_.c_str(), "ab", 0x1F, made), 0x1Fu);
  EXPECT_EQ(std::string(made), root_.string() + "/ab1F.TMP");
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ(GetTempFileNameA((root_ / "missing").c_str(), "x", 0, made), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder of 300 characters cannot fit a buffer of MAX_PATH, 260, so the call must fail and not
  // write past its end.
  EXPECT_EQ(GetTempFileNameA(std::string(300, 'a').c_str(), "x", 0, made), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}
