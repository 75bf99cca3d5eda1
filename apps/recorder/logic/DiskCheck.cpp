/*
 * Examines the place a recording is to be written to. CheckTargetDisk completes the path, queries
 * its volume and uses LargestFileOf to turn the file system's name into a code and a file size
 * limit. Apart from that, C_VKHDDTest measures the write speed of a folder with a temporary file
 * and remembers the result per folder. The test deletes its file and tries to remove the folder
 * levels it had to create.
 */
#include "apps/recorder/logic/DiskCheck.h"

#include <chrono>
#include <cstring>
#include <new>

#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecordingPaths.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinVolume.h"

namespace strommel {

namespace {

// The largest signed 64-bit value, used where no smaller limit is known.
constexpr std::uint64_t kUnlimited = 0x7FFFFFFFFFFFFFFFull;

struct FileSystemKind {
  const char* name;
  int code;
  std::uint64_t largestFile;
};

// Names as the system gives them (and the Windows names, which a network or
// user-space file system may report).
constexpr FileSystemKind kFileSystems[] = {
    {"FAT16", kDiskFat16, 0xFFFFFFFFull},
    {"FAT32", kDiskFat32, 0xFFFFFFFFull},
    {"NTFS", kDiskNtfs, 0x00000FFFFFFF0000ull},
    {"FAT", kDiskFat, 0xFFFFFFFFull},
    {"vfat", kDiskFat32, 0xFFFFFFFFull},
    {"msdos", kDiskFat, 0xFFFFFFFFull},
    {"ntfs", kDiskNtfs, 0x00000FFFFFFF0000ull},
    {"ntfs3", kDiskNtfs, 0x00000FFFFFFF0000ull},
    {"fuseblk", kDiskNtfs, 0x00000FFFFFFF0000ull},
    {"exfat", kDiskLinux, 0xFFFFFFFFFFFFFFFFull},
    {"ext2", kDiskLinux, 1ull << 44},
    {"ext3", kDiskLinux, 1ull << 44},
    {"ext4", kDiskLinux, 1ull << 44},
    {"xfs", kDiskLinux, 1ull << 63},
    {"btrfs", kDiskLinux, 0xFFFFFFFFFFFFFFFFull},
    {"f2fs", kDiskLinux, 4228213542912ull},
    {"tmpfs", kDiskLinux, kUnlimited},
    {"nfs", kDiskLinux, kUnlimited},
    {"nfs4", kDiskLinux, kUnlimited},
    {"cifs", kDiskLinux, kUnlimited},
    {"smb3", kDiskLinux, kUnlimited},
};

}  // namespace

// The comparison is case sensitive, which is why "NTFS" and "ntfs" have rows of their own. A name
// not in the table is given kDiskLinux and no practical limit. `code` may be null.
std::uint64_t LargestFileOf(const std::string& fileSystem, int* code) {
  for (const FileSystemKind& k : kFileSystems) {
    if (fileSystem == k.name) {
      if (code != nullptr) *code = k.code;
      return k.largestFile;
    }
  }
  if (code != nullptr) *code = kDiskLinux;
  return kUnlimited;
}

bool CheckTargetDisk(const std::string& path, DiskInfo& info) {
  // Reset first, so that a failed query leaves no values of an earlier disk. The completed path
  // and the unknown-volume code are still filled in on failure.
  info = DiskInfo{};
  info.completedPath = CompletePath(path);
  win32::VolumeInfo volume;
  if (info.completedPath.empty() || !win32::QueryVolume(info.completedPath, volume)) {
    info.code = kDiskUnknownVolume;
    DebugPrint(__LINE__, "CheckTargetDisk: \"%s\" cannot be queried (%u)", info.completedPath.c_str(),
               GetLastError());
    return false;
  }
  info.root = volume.mountPoint;
  info.fileSystem = volume.fileSystem;
  // Clearing the top bit keeps the number non-negative when it is handled as a signed 64-bit
  // value; all ones become 2^63 - 1.
  info.freeBytes = volume.freeToCaller & 0x7FFFFFFFFFFFFFFFull;
  info.largestFile = LargestFileOf(volume.fileSystem, &info.code);
  return true;
}

C_VKHDDTest::C_VKHDDTest() = default;

C_VKHDDTest::~C_VKHDDTest() {
  if (file != nullptr) CloseHandle(file);
}

// Returns 0 with `*speed` set, or a negative code with it untouched: -6 switched off, -3 no path,
// -1 no folder in it, -4 no memory, -2 file trouble, -5 no pass long enough to measure. `speed`
// must not be null.
int C_VKHDDTest::Test(const char* path, double* speed) {
  if (!enabled) return -6;
  if (path == nullptr || *path == '\0') return -3;
  const std::string folder = FolderOf(path);
  if (folder.empty()) return -1;
  for (const S_HDDInfo& known : cache) {
    // Folders are matched by their exact text, so a second test of the same folder writes nothing
    // and returns the earlier figure.
    if (known.folder == folder) {
      *speed = known.speed;
      return 0;
    }
  }
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockBytes]);
  if (block == nullptr) return -4;
  std::memset(block.get(), 0x5A, kBlockBytes);

  std::vector<std::string> created;
  CreateMissingLevels(folder + "/", PathRoot(folder), &created);
  auto removeLevels = [&] {
    // Walks the list backwards so that inner folders go before the ones holding them. It stops at
    // the first that cannot be removed, since its parents are then not empty either.
    for (auto level = created.rbegin(); level != created.rend(); ++level)
      if (!RemoveDirectoryA(level->c_str())) break;
  };
  char name[MAX_PATH] = {};
  // With 0 as the number the call picks an unused name and creates the file itself. The open below
  // therefore overwrites an existing file, and must delete it if it fails.
  if (GetTempFileNameA(folder.c_str(), "HDD_TEST_TEMP", 0, name) == 0) {
    removeLevels();
    return -2;
  }
  file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The destructor closes any handle that is not null, so the invalid value must not stay in the
    // member.
    file = nullptr;
    DeleteFileA(name);
    removeLevels();
    return -2;
  }
  // The order matters: the file was opened without sharing, so it is closed before it is deleted,
  // and the folders can go only once it is gone.
  auto finish = [&](int result) {
    CloseHandle(file);
    file = nullptr;
    DeleteFileA(name);
    removeLevels();
    return result;
  };

  // Each pass writes 5 x k blocks and ends when they are on the disk; the
  // first pass that takes a measurable time gives the speed.
  using Clock = std::chrono::steady_clock;
  // Pass k writes 5, 10, 15 and so on blocks and is timed by itself. A pass that rounds down to 0
  // ms is followed by a larger one.
  for (std::uint32_t k = 1; k <= 1000; ++k) {
    const auto begin = Clock::now();
    for (std::uint32_t i = 0; i < 5 * k; ++i) {
      DWORD written = 0;
      if (!WriteFile(file, block.get(), kBlockBytes, &written, nullptr)) return finish(-2);
    }
    // Without the flush the pass would mostly time the copy into the system's cache.
    if (!FlushFileBuffers(file)) return finish(-2);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    // Bytes per millisecond divided by 1000 are millions of bytes per second: 5000000 bytes in 50
    // ms give 100. The test for more than 0 also keeps the division defined.
    if (ms > 0) {
      *speed = static_cast<double>(std::uint64_t{5} * k * kBlockBytes) / static_cast<double>(ms) / 1000.0;
      cache.push_back({folder, *speed});
      return finish(0);
    }
  }
  return finish(-5);
}

}  // namespace strommel
