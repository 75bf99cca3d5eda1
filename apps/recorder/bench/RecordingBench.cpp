// The recording chain (gathering thread, writer, file) on the simulated
// 24-bit board in pattern mode at rising rates: the highest rate whose run
// loses no block and whose file verifies, against raw sequential writes of
// 3 MiB of the same size into the same folder, both ending with the data on
// the disk (fdatasync). Each run writes QOR_BENCH_BYTES (2 GiB by default)
// into QOR_BENCH_DIR (by default a folder on disk in the build tree); the
// same figures for /dev/shm and the disk-speed test's figure follow.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/recorder/Board.h"
#include "apps/recorder/DiskCheck.h"
#include "apps/recorder/GatheringThread.h"
#include "apps/recorder/WriteBehindWriter.h"
#include "apps/recorder/bench/RawWrite.h"
#include "boards/SimDevice.h"
#include "boards/SimPattern.h"
#include "boards/SimProfiles.h"
#include "sdk/QorGetCodes.h"

namespace {

namespace fs = std::filesystem;
using namespace strommel;
using strommel::bench::Clock;
using strommel::bench::RawSeconds;

constexpr std::uint32_t kRing = 8;
constexpr std::uint32_t kChannels = 8;
constexpr double kRate = 2500000.0;  // the board's highest rate per channel

struct ChainRun {
  bool ok = false;
  double bytesPerSecond = 0;
  std::uint32_t overruns = 0;
  std::string problem;
};

// One recording of `bytes` at `timeScale` (blocks come 1 / timeScale times
// faster than the board's rate), ending with the data on the disk.
ChainRun RecordChain(const std::string& folder, std::uint64_t bytes, double timeScale) {
  const std::string control = folder + "/control.txt";
  {
    FILE* f = std::fopen(control.c_str(), "w");
    std::fprintf(f, "pattern = 1\nring = %u\ntimescale = %.6f\n", kRing, timeScale);
    std::fclose(f);
  }
  ::setenv("QOR_SIMBOARD_CONTROL", control.c_str(), 1);
  simboard::SimDevice device(*simboard::FindProfile("QSB-0824P"), 0, {});
  T_Driver driver;
  driver.device = &device;
  QorDeviceKey key(1);
  device.Connect(&key, 0);
  T_Board board;
  board.Attach(&driver);
  T_MySwapClass writer;
  auto data = std::make_unique<T_Data>();
  data->device = &device;
  data->board = &board;
  data->recordedCount = kChannels;
  for (std::uint32_t c = 0; c < kChannels; ++c) {
    data->recordedChannels[c] = static_cast<std::int32_t>(c);
    data->recordedGains[c] = 1;
  }
  data->frequency = static_cast<float>(kRate);
  const std::string file = folder + "/chain.dat";
  ChainRun run;
  writer.Setup(data->frequency, 1, kChannels, 4, false, data.get(), &device, nullptr, nullptr);
  if (!data->Start(nullptr, &writer, nullptr) || writer.CreateFiles(file.c_str(), 1ull << 62, bytes) != 0) {
    run.problem = "the recording did not start";
    return run;
  }
  const auto begin = Clock::now();
  data->startEvent.Set();
  while (!data->Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  data->Shutdown();
  QorU32 lost;
  device.Get(simboard::kSimGetOverruns, &lost);
  writer.CloseFiles();
  strommel::bench::SyncFile(file);
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  run.overruns = lost.data;
  run.bytesPerSecond = static_cast<double>(bytes) / seconds;
  if (data->exitCode.load() != kExitByLimit) {
    run.problem = "ended with exit code " + std::to_string(data->exitCode.load());
  } else {
    const auto check = simboard::VerifyPatternFile(file, 1, {0, 1, 2, 3, 4, 5, 6, 7}, 4);
    run.problem = check.problem;
    run.ok = check.ok && run.overruns == 0;
  }
  fs::remove(file);
  board.attached = false;
  board.device = nullptr;
  driver.device = nullptr;
  device.Shutdown();
  return run;
}

// Rising rates until a run loses a block or fails; the best good run.
void Measure(const std::string& label, const std::string& folder, std::uint64_t bytes) {
  fs::create_directories(folder);
  const double raw = RawSeconds(folder + "/raw.dat", bytes);
  const double rawRate = raw > 0 ? static_cast<double>(bytes) / raw : 0;
  double best = 0;
  // The board's own rate is 80 MB/s; smaller time scales give faster streams.
  for (double scale : {1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625}) {
    const ChainRun run = RecordChain(folder, bytes, scale);
    std::printf("  %-10s stream %8.1f MB/s: %8.1f MB/s written, %u blocks lost%s%s\n", label.c_str(),
                80.0 / scale, run.bytesPerSecond / 1e6, run.overruns, run.problem.empty() ? "" : ", ",
                run.problem.c_str());
    if (!run.ok) break;
    best = std::max(best, 80.0e6 / scale);
  }
  std::printf("%s: raw writes %.1f MB/s; highest stream without loss %.1f MB/s; ratio %.2f (aim: at least 0.9)\n",
              label.c_str(), rawRate / 1e6, best / 1e6, rawRate > 0 ? best / rawRate : 0.0);
}

}  // namespace

int main() {
  const std::uint64_t bytes = strommel::bench::BenchBytes(2ull << 30);
  const char* chosen = std::getenv("QOR_BENCH_DIR");
  const std::string base = chosen != nullptr ? chosen : QOR_RECORDING_BENCH_DIR;
  const std::string folder = base + "/strommel-bench-" + std::to_string(::getpid());
  std::printf("Recording chain: QSB-0824P, %u channels of 4 bytes, driver ring of %u blocks, %.2f GiB per run\n",
              kChannels, kRing, static_cast<double>(bytes) / (1u << 30));
  Measure(folder, folder, bytes);
  if (fs::is_directory("/dev/shm")) Measure("/dev/shm", "/dev/shm/strommel-bench-" + std::to_string(::getpid()), bytes);
  C_VKHDDTest test;
  test.SetEnabled(true);
  double speed = 0;
  if (test.Test((folder + "/probe.dat").c_str(), &speed) == 0) std::printf("Disk-speed test: %.1f MB/s\n", speed);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::remove_all("/dev/shm/strommel-bench-" + std::to_string(::getpid()), ignored);
  return 0;
}
