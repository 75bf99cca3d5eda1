// The recording chain (gathering thread, writer, file) on the simulated
// 24-bit board in pattern mode: the highest stream whose run loses no block
// and whose file verifies, against raw sequential writes of 3 MiB of the same
// size into the same folder, both ending with the data on the disk
// (fdatasync). The stream doubles from the board's own 80 MB/s until a run
// loses a block (halves when the first one does), then the rate is bisected
// between the last good and the first bad one until they lie within 10 % of
// each other. Each run prints the stream offered, the stream the board really
// delivered (the bytes it gave, lost blocks included, over the time until the
// recording ended) and the rate written (the bytes recorded over the time
// until they were on the disk); the ratio is the rate written at the highest
// stream without loss over the raw rate. The raw writes run on a thread of
// the gathering thread's priority. The search (the later ones starting where the previous
// one ended) and the raw writes are each done three times and their medians
// compared. Each run writes QOR_BENCH_BYTES (2 GiB by default) into
// QOR_BENCH_DIR (by default a folder on disk in the build tree); the same
// figures for /dev/shm and the disk-speed test's figure follow, with the
// machine's load.
//
// The recorder's writes and the raw ones go through the same pacing
// (DiskPace.h): after every write, less than 96 MiB of the file are left
// for the kernel and the disk to write, so that both meet the disk's steady
// speed, as a recording that runs past what the caches hold does, and not
// the caches'.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/DiskCheck.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "apps/recorder/bench/DiskPace.h"
#include "apps/recorder/bench/RawWrite.h"
#include "boards/SimDevice.h"
#include "boards/SimPattern.h"
#include "boards/SimProfiles.h"
#include "platform/win32/WinThread.h"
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
  double delivered = 0;  // bytes per second from the board, lost blocks included, until the recording ended
  double written = 0;    // bytes per second until they were on the disk
  std::uint32_t overruns = 0;
  std::string problem;
};

// One recording of `bytes` at `timeScale` (blocks come 1 / timeScale times
// faster than the board's rate), ending with the data on the disk.
ChainRun RecordChain(const std::string& folder, std::uint64_t bytes, double timeScale) {
  const std::string control = folder + "/control.txt";
  {
    FILE* f = std::fopen(control.c_str(), "w");
    std::fprintf(f, "pattern = 1\nring = %u\ntimescale = %.9g\n", kRing, timeScale);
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
  strommel::bench::FollowWrites(file);
  ChainRun run;
  writer.Setup(data->frequency, 1, kChannels, 4, false, data.get(), &device, nullptr, nullptr);
  if (!data->Start(nullptr, &writer, nullptr) || writer.CreateFiles(file.c_str(), 1ull << 62, bytes) != 0) {
    run.problem = "the recording did not start";
    strommel::bench::StopFollowing();
    return run;
  }
  const auto begin = Clock::now();
  data->startEvent.Set();
  while (!data->Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double gathered = std::chrono::duration<double>(Clock::now() - begin).count();
  data->Shutdown();
  QorU32 lost;
  device.Get(simboard::kSimGetOverruns, &lost);
  writer.CloseFiles();
  strommel::bench::SyncFile(file);
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  strommel::bench::StopFollowing();
  run.overruns = lost.data;
  const double blockBytes = static_cast<double>(board.init.bufferSize) * kChannels * 4;
  run.delivered = (static_cast<double>(bytes) + blockBytes * lost.data) / gathered;
  run.written = static_cast<double>(bytes) / seconds;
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

constexpr double kBoardStream = 80.0e6;  // bytes per second at the board's own rate
constexpr int kRuns = 3;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// A stream tried and the rate written at it, in bytes per second.
struct Step {
  double stream = 0;
  double written = 0;
};

// One run at a stream of `stream` bytes per second, printed; the rate written
// when no block was lost and the file verified, else 0.
double RunAt(const std::string& label, const std::string& folder, std::uint64_t bytes, double stream) {
  const ChainRun run = RecordChain(folder, bytes, kBoardStream / stream);
  std::printf("  %-10s stream %9.1f MB/s offered, %9.1f MB/s delivered, %8.1f MB/s written, %u blocks lost%s%s\n",
              label.c_str(), stream / 1e6, run.delivered / 1e6, run.written / 1e6, run.overruns,
              run.problem.empty() ? "" : ", ", run.problem.c_str());
  std::fflush(stdout);
  return run.ok ? run.written : 0;
}

// The highest stream without a lost block, within 10 %, and the rate written
// at it: doubling (or halving) from `start` to a bad and a good rate, then
// bisecting between them. Zeros when not even the slowest stream tried is
// good.
Step HighestStream(const std::string& label, const std::string& folder, std::uint64_t bytes, double start) {
  constexpr int kMaxSteps = 12;  // 2^12 times faster or slower than the start
  Step good;
  double bad = 0;
  const auto tryAt = [&](double stream) {
    const double written = RunAt(label, folder, bytes, stream);
    if (written > 0) good = {stream, written};
    else bad = stream;
    return written > 0;
  };
  if (tryAt(start)) {
    for (int step = 0; step < kMaxSteps && bad == 0; ++step) tryAt(good.stream * 2);
    if (bad == 0) return good;  // faster than any stream tried: a lower bound
  } else {
    for (int step = 0; step < kMaxSteps && good.stream == 0; ++step) tryAt(bad / 2);
    if (good.stream == 0) return good;
  }
  while (bad > good.stream * 1.1) tryAt(std::sqrt(good.stream * bad));
  return good;
}

// Seconds for the raw writes of `bytes` into `file`, paced as the recorder's
// writes are, on a thread of the gathering thread's priority; the priority
// granted into `priority`.
double PacedRawSeconds(const std::string& file, std::uint64_t bytes, std::string* priority = nullptr) {
  double seconds = -1;
  std::thread writer([&] {
    const win32::PriorityResult granted = win32::RequestThreadPriority(win32::ThreadPriority::TimeCritical);
    if (priority != nullptr) *priority = granted.Describe();
    strommel::bench::FollowWrites(file);
    seconds = RawSeconds(file, bytes);
    strommel::bench::StopFollowing();
  });
  writer.join();
  return seconds;
}

void Measure(const std::string& label, const std::string& folder, std::uint64_t bytes) {
  fs::create_directories(folder);
  std::vector<double> raws, streams, written;
  for (int i = 0; i < kRuns; ++i) {
    std::string priority;
    const double raw = PacedRawSeconds(folder + "/raw.dat", bytes, &priority);
    if (i == 0) std::printf("  %-10s writing threads at %s\n", label.c_str(), priority.c_str());
    raws.push_back(raw > 0 ? static_cast<double>(bytes) / raw : 0);
    // The first search starts at the board's own stream, the others where
    // the previous one ended.
    const double start = streams.empty() || streams.back() <= 0 ? kBoardStream : streams.back();
    const Step best = HighestStream(label, folder, bytes, start);
    streams.push_back(best.stream);
    written.push_back(best.written);
    std::printf(
        "  %-10s search %d: raw writes %.1f MB/s, highest stream without loss %.1f MB/s, %.1f MB/s written at it\n",
        label.c_str(), i + 1, raws.back() / 1e6, streams.back() / 1e6, written.back() / 1e6);
  }
  const double rawRate = Median(raws), best = Median(streams), bestWritten = Median(written);
  std::printf(
      "%s: raw writes %.1f MB/s; highest stream without loss %.1f MB/s (within 10 %%), %.1f MB/s written at it; "
      "ratio %.2f (aim: at least 0.9); medians of %d; load %s\n",
      label.c_str(), rawRate / 1e6, best / 1e6, bestWritten / 1e6, rawRate > 0 ? bestWritten / rawRate : 0.0, kRuns,
      strommel::bench::LoadAverage().c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  const std::uint64_t bytes = strommel::bench::BenchBytes(2ull << 30);
  const char* chosen = std::getenv("QOR_BENCH_DIR");
  const std::string base = chosen != nullptr ? chosen : QOR_RECORDING_BENCH_DIR;
  const std::string folder = base + "/strommel-bench-" + std::to_string(::getpid());
  std::printf(
      "Recording chain: QSB-0824P, %u channels of 4 bytes, driver ring of %u blocks, %.2f GiB per run, at most %u MiB "
      "left unwritten after a write\n",
      kChannels, kRing, static_cast<double>(bytes) / (1u << 30),
      static_cast<unsigned>(strommel::bench::kPaceWindow >> 20));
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
