// The volume that receives a recording: its file system (which sets the
// largest file the writer may make), its free space, and how fast data can
// be written into the target folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace strommel {

// Result codes of CheckTargetDisk: a positive code names the kind of file
// system; -3 the volume cannot be queried.
inline constexpr int kDiskFat16 = 1;
inline constexpr int kDiskFat32 = 2;
inline constexpr int kDiskNtfs = 3;
inline constexpr int kDiskFat = 4;
inline constexpr int kDiskLinux = 5;  // a Linux or network file system
inline constexpr int kDiskUnknownVolume = -3;

// What the check found.
struct DiskInfo {
  int code = 0;
  std::string fileSystem;           // as the system names it
  std::uint64_t freeBytes = 0;      // free to the caller (highest bit cleared)
  std::uint64_t largestFile = 0;    // bytes
  std::string root;                 // the mount point
  std::string completedPath;        // the path completed against the current folder
};

// The largest file of a file system, by the system's name for it; a name
// that is not known counts as unlimited (2^63 - 1), as the writer's write
// error still ends a recording at a real limit. `code` receives its kind.
std::uint64_t LargestFileOf(const std::string& fileSystem, int* code = nullptr);

// Checks the volume of `path` (completed against the current folder when it
// is relative). False with code -3 when the volume cannot be queried.
bool CheckTargetDisk(const std::string& path, DiskInfo& info);

// The disk-speed test: writes a temporary file into the target folder and
// measures how fast it reaches the disk; each folder is measured once per run
// of the program.
class C_VKHDDTest {
 public:
  static constexpr std::uint32_t kBlockBytes = 5242880;

  C_VKHDDTest();
  ~C_VKHDDTest();
  C_VKHDDTest(const C_VKHDDTest&) = delete;
  C_VKHDDTest& operator=(const C_VKHDDTest&) = delete;

  void SetEnabled(bool on) { enabled = on; }
  bool Enabled() const { return enabled; }

  // The speed in 10^6 bytes per second of writing into the folder of `path`
  // (up to its last "/"): 0, or -1 the path has no folder, -2 the temporary
  // file cannot be made, opened or written, -3 no path, -4 no memory, -5 the
  // clock did not move in 1000 passes, -6 the test is switched off. Missing
  // folder levels are made for the test and removed after it, deepest first.
  int Test(const char* path, double* speed);

  // Folders measured so far, in order.
  struct S_HDDInfo {
    std::string folder;
    double speed = 0.0;
  };
  const std::vector<S_HDDInfo>& Cache() const { return cache; }

 private:
  std::vector<S_HDDInfo> cache;
  void* file = nullptr;  // the temporary file while a test runs
  bool enabled = false;
};

}  // namespace strommel
