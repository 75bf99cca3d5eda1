/*
 * Runs one recording on a thread of its own and hands the outcome back to the thread that calls
 * Start and Shutdown. Start clears the state of the last run, launches Run and waits for
 * readyEvent; Run sets up the board, waits for startEvent and enters Loop, which carries each
 * device buffer through the writer's cut, the analyser and the write. Requests, error flags and
 * the exit code cross between the threads as atomics, while the settings are plain fields that
 * InitBoard already reads, so they must be filled before Start.
 */
#include "apps/recorder/logic/GatheringThread.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "platform/win32/WinThread.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace strommel {

namespace {

constexpr std::uint32_t kWaitMs = 10000;
constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

// Cycle results, as the loop keeps them until it maps them to an exit code.
constexpr int kCycleGoOn = 0;
constexpr int kCycleLimit = 1;
constexpr int kCycleWriteError = -1;
constexpr int kCycleAnalyseError = -3;
constexpr int kCycleGetError = -4;

std::int32_t ExitCodeOf(int cycle, bool unplugged) {
  switch (cycle) {
    case kCycleGoOn: return unplugged ? kExitByUnplug : kExitByUser;
    case kCycleLimit: return kExitByLimit;
    case kCycleWriteError: return kExitByWriteError;
    case kCycleAnalyseError: return kExitByAnalyseError;
    default: return kExitByGetError;
  }
}

void LogInit(const QorInitDMA& init) {
  DebugPrint(__LINE__, "*         startType = %u", init.startType);
  DebugPrint(__LINE__, "*         bufferSize = %u", init.bufferSize);
}

}  // namespace

int T_Data::RankOf(std::int32_t channel) const {
  const int count = std::clamp(recordedCount, 0, kMaxChannels);
  for (int i = 0; i < count; ++i)
    if (recordedChannels[i] == channel) return i;
  return -1;
}

T_Data::T_Data() = default;

T_Data::~T_Data() {
  Shutdown();
  device = nullptr;
}

// The pump can dispatch messages whose handlers call Start or Shutdown again on this object;
// starting_ and shutdowns_ deal with such nested calls. Without a pump the condition is polled
// about every millisecond.
void T_Data::WaitFor(const std::function<bool()>& done) {
  if (pump) {
    pump(done);
  } else {
    while (!done()) Sleep(1);
  }
}

bool T_Data::Start(GatherViewCallback callback, T_MySwapClass* writerObject, void* context) {
  viewCallback = callback;
  context_ = context;
  if (writerObject == nullptr || starting_) return false;
  // Set before Shutdown, because that can pump messages too and a nested Start must already be
  // refused.
  starting_ = true;
  writer = writerObject;
  Shutdown();
  readyEvent.Reset();
  // Shutdown has just set stopRequested and startEvent. Left that way, the new thread would pass
  // its start wait at once and leave Loop without a cycle.
  stopRequested = false;
  startEvent.Reset();
  initError = memoryError = startError = false;
  exitCode = 0;
  // Cleared before the thread exists; cleared later, it could overwrite the true of a thread that
  // had already ended, and Shutdown would wait forever.
  ended_ = false;
  try {
    thread_ = std::thread(GatheringThreadProc, this);
  } catch (...) {
    ended_ = true;
    memoryError = true;
    starting_ = false;
    return false;
  }
  WaitFor([this] { return readyEvent.IsSet(); });
  starting_ = false;
  return !(initError || memoryError || startError);
}

void T_Data::Shutdown() {
  // Counts nested calls made through the pump. If a second call arrives during the first, the
  // count goes 1, 2, 1, 0, and only the outermost call, which reaches 0, joins, so the thread is
  // joined once.
  ++shutdowns_;
  // The flag is raised before the wake-ups, so a thread that wakes finds it set.
  stopRequested = true;
  startEvent.Set();
  if (!ended_) {
    // A thread waiting for a buffer without a time limit (external start)
    // must wake: the caller normally stops the board, which ends the wait;
    // this ends it too when nobody did.
    if (device != nullptr) device->Get(QOR_GET_GATHERING_CANCEL_WAIT, nullptr);
    WaitFor([this] { return ended_.load(); });
  }
  if (--shutdowns_ == 0 && thread_.joinable()) thread_.join();
}

void T_Data::NotifyEnd() {
  if (notifyWindow != nullptr && notifyMessage != 0 && postMessage != nullptr)
    postMessage(notifyWindow, notifyMessage, 0, 0);
}

bool T_Data::InitBoard(std::uint32_t* samplesPerBuffer, float* frequencyInForce) {
  // True until the end is reached, so an early return or an exception leaves the failure recorded.
  initError = true;
  memoryError = false;
  startError = false;
  std::uint32_t maxBuf = 0;
  if (device != nullptr) {
    QorU32 largest;
    if (device->Get(QOR_GET_DEVICE_MAX_BUFFER_SIZE, &largest) == 0) {
      maxBuf = largest.data;
      if (board != nullptr) board->maxBufferSize = largest.data;
    } else {
      maxBuf = 0x7FFFFFFFu;
    }
  }

  QorInitDMA d;
  const int channels = board != nullptr ? std::clamp(board->channelCount, 0, 32) : 0;
  d.channels.SetLength(32);
  for (int i = 0; i < 32; ++i) {
    QorChannel& c = d.channels[static_cast<std::uint32_t>(i)];
    c.gain = 1;
    c.control = 0;
    c.adjustment = 0.0;
    if (i >= channels) continue;
    // Gains are indexed by position in the recorded list, not by channel number: with channels 2
    // and 5 recorded, channel 5 takes recordedGains[1].
    const int rank = RankOf(i);
    if (rank >= 0) {
      c.gain = static_cast<std::uint32_t>(recordedGains[rank]);
      c.control |= 1u;
    }
  }
  d.channels.SetLength(0);  // the copy into the board's structure hands over all 32
  if (differential) d.control |= 1u;
  d.startType = externalStart ? 4u : 1u;
  if (externalFrequency) {
    d.frequency = 0.0;
    d.startType |= 0x10u;
  } else {
    d.frequency = frequency;
  }
  d.dmaMode = 1;
  // Half the frequency's whole part, held between 32 and maxBuf, is shared among the recorded
  // channels unless the board has synchroChannels. At 100000 with 4 channels and a large enough
  // maxBuf that is 50000 / 4 = 12500. An external frequency is 0 here and so starts from 32.
  const double half = std::trunc(d.frequency) / 2.0;
  const std::int64_t h = half > 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(half);
  std::uint32_t c = h < 32 ? 32u : (static_cast<std::uint64_t>(h) > maxBuf ? maxBuf : static_cast<std::uint32_t>(h));
  const bool synchro = board != nullptr && board->synchroChannels;
  d.bufferSize = synchro || recordedCount <= 0 ? c : c / static_cast<std::uint32_t>(recordedCount);
  if (packetMode) {
    d.frameFrequency = packetFrequency;
    d.control |= 2u;
  }

  DebugPrint(__LINE__, "CHECK to driver");
  if (board != nullptr && board->attached && device != nullptr) {
    board->init = d;
    const std::uint32_t result = device->Init(&board->init, 1);
    // Init gets board->init, so d takes it back before frequency and bufferSize are used; values
    // the driver changed then go into the second Init.
    d = board->init;
    if (result != 0) {
      initErrorCode = result;
      DebugPrint(__LINE__, "CHECK REZULT = 0x%08X", result);
      return false;
    }
  }
  DebugPrint(__LINE__, "CHECK REZULT = OK");
  float inForce = frequency;
  if (!externalFrequency) {
    frequency = static_cast<float>(d.frequency);
    inForce = frequency;
  }

  DebugPrint(__LINE__, "INIT to driver");
  if (board != nullptr) board->StopDevice();
  if (board != nullptr && board->attached && device != nullptr) {
    board->init = d;
    DebugPrint(__LINE__, "QorInitDMA INIT structures:");
    LogInit(board->init);
    const std::uint32_t result = device->Init(&board->init, 1);
    DebugPrint(__LINE__, "QorInitDMA INIT rezult = %u", result);
    LogInit(board->init);
    d = board->init;
    if (result != 0) {
      initErrorCode = result;
      return false;
    }
    board->initialised = true;
  }

  std::uint32_t active = 0;
  for (int i = 0; i < channels; ++i)
    if ((d.channels[static_cast<std::uint32_t>(i)].control & 1u) != 0) ++active;
  *samplesPerBuffer = d.bufferSize * active;
  *frequencyInForce = inForce;
  initError = false;
  DebugPrint(__LINE__, "Max Buffer Size = %u\n", maxBuf);
  return true;
}

void GatheringThreadProc(T_Data* data) { data->Run(); }

void T_Data::Run() {
  bool ready = false;
  // Flags are set before readyEvent because Start reads them as soon as the event wakes it.
  // InitBoard sets its own flag, hence the null. After a failed start the event was already set,
  // so Start may have returned and the failure reaches the window through exitCode and the
  // message.
  auto failBeforeLoop = [&](std::atomic<bool>* flag) {
    if (flag != nullptr) *flag = true;
    if (!ready) readyEvent.Set();
    ready = true;
    exitCode = kExitBeforeLoop;
    NotifyEnd();
  };
  try {
    const win32::PriorityResult priority = win32::RequestThreadPriority(win32::ThreadPriority::TimeCritical);
    priorityGranted = priority.Describe();
    DebugPrint(__LINE__, "Thread priority: %s", priorityGranted.c_str());
    exitCode = 0;
    std::uint32_t n = 0;
    float inForce = 0.0f;
    if (!InitBoard(&n, &inForce)) {
      failBeforeLoop(nullptr);
    } else {
      const std::uint32_t s = board != nullptr ? static_cast<std::uint32_t>(board->sampleSize) : 2;
      DebugPrint(__LINE__, s < 3 ? "Thread for SHORT(2) - START" : "Thread for LONG(4) - START");
      QorBufferTypeS16 samples16(32);
      QorBufferTypeS32 samples32(32);
      const bool allocated = n != 0 && (s < 3 ? samples16.Allocate(n) == 0 && samples16.Capacity() == n
                                              : samples32.Allocate(n) == 0 && samples32.Capacity() == n);
      if (!allocated) {
        DebugPrint(__LINE__, "!!!!!!! Error: Not enought memory");
        failBeforeLoop(&memoryError);
      } else {
        DebugPrint(__LINE__, "Set Event for Main");
        readyEvent.Set();
        ready = true;
        DebugPrint(__LINE__, "Wait Start");
        // Shutdown sets this event too. A thread released that way still starts the board, but
        // Loop finds stopRequested set, runs no cycle, stops the board and ends with kExitByUser.
        startEvent.Wait(INFINITE);
        if (board == nullptr || !board->StartDevice()) {
          DebugPrint(__LINE__, "!!!!! Start ERROR");
          failBeforeLoop(&startError);
        } else {
          DebugPrint(__LINE__, "Prepare for start - OK");
          if (s < 3) Loop(n, s, samples16.data, &samples16);
          else Loop(n, s, samples32.data, &samples32);
        }
      }
    }
  } catch (...) {
    // Nothing escapes the thread: memory (or any other failure) ends the
    // recording with the analysis error, or before the loop with -1.
    DebugPrint(__LINE__, "!!!!!!! Error: exception in the gathering thread");
    if (!ready) {
      failBeforeLoop(&memoryError);
    } else {
      stopRequested = true;
      if (board != nullptr) board->StopDevice();
      exitCode = kExitByAnalyseError;
      NotifyEnd();
    }
  }
  // Set last, after any end message, so a receiver may still find Ended() false for a moment.
  // Shutdown waits for this before it joins.
  ended_ = true;
}

void T_Data::Loop(std::uint32_t n, std::uint32_t s, void* samples, QorBaseType* buffer) {
  int r = kCycleGoOn;
  bool unplugged = false;
  const std::uint32_t channels = static_cast<std::uint32_t>(std::max(recordedCount, 1));
  auto length = [&] {
    return s < 3 ? static_cast<QorBufferTypeS16*>(buffer)->Length() : static_cast<QorBufferTypeS32*>(buffer)->Length();
  };
  while (!stopRequested) {
    if (board->isUsb && !BoardPresent(device)) {
      DebugPrint(__LINE__, "!!!!! Board unplug.... Thread stop");
      stopRequested = true;
      unplugged = true;
      break;
    }
    QorU32 wait(externalStart ? kNoLimit : kWaitMs);
    const std::uint32_t waited = device->Get(QOR_GET_WAIT_BUFFER_READY, &wait);
    if (stopRequested) return;  // ended by the main window during the wait: it does the rest
    // A USB board pulled out makes the wait or the fetch fail: that is the
    // unplug, not a fault of the data.
    const auto pulledOut = [&] { return board->isUsb && !BoardPresent(device); };
    if (waited != 0 && pulledOut()) {
      DebugPrint(__LINE__, "!!!!! Board unplug.... Thread stop");
      stopRequested = true;
      unplugged = true;
      break;
    }
    if (waited != 0) {
      DebugPrint(__LINE__, "!!!!! Wait buffer error = 0x%08X", waited);
      deviceError = waited;
      exitCode = kExitByNoData;
      stopRequested = true;
      NotifyEnd();
      return;
    }
    const std::uint32_t got = device->GetData(buffer, 0);
    if (got != 0 && pulledOut()) {
      DebugPrint(__LINE__, "!!!!! Board unplug.... Thread stop");
      stopRequested = true;
      unplugged = true;
      break;
    }
    if (got != 0) {
      DebugPrint(__LINE__, "!!!!! GetData error = 0x%08X", got);
      deviceError = got;
      stopRequested = true;
      r = kCycleGetError;
      break;
    }
    // Only what the driver delivered is written; a short block ends the
    // recording after it.
    const std::uint32_t delivered = std::min(length(), n) / channels * channels;
    const bool shortBlock = delivered < n;
    if (shortBlock) DebugPrint(__LINE__, "!!!!! Short block: %u of %u samples", delivered, n);

    const void* part = nullptr;
    std::uint32_t bytes = 0;
    if (!writer->Cut(samples, delivered * s, &part, &bytes)) {
      r = kCycleAnalyseError;
    } else if (bytes != 0) {
      const void* kept = nullptr;
      std::uint32_t keptCount = 0, keptChannels = 0;
      int a;
      if (s < 3) {
        const std::int16_t* out = nullptr;
        a = writer->analyser.AnalyzeBlock16(static_cast<const std::int16_t*>(part), bytes / s, &out, &keptCount,
                                            static_cast<std::uint32_t>(recordedCount), &keptChannels,
                                            recordDigitalLines);
        kept = out;
      } else {
        const std::int32_t* out = nullptr;
        a = writer->analyser.AnalyzeBlock32(static_cast<const std::int32_t*>(part), bytes / s, &out, &keptCount,
                                            static_cast<std::uint32_t>(recordedCount), &keptChannels,
                                            recordDigitalLines);
        kept = out;
      }
      if (keptCount != 0) {
        writer->recordDigitalLines = recordDigitalLines;
        writer->analyser.useDigitalLines = recordDigitalLines;
        // The result goes into the cycle result unchanged, so the loop reads 0 as going on, 1 as
        // the limit and -1 as a write error.
        r = writer->Write(kept, keptCount * s);
      }
      // The analyser's end replaces the write's result, but a failed write
      // stays a write error; an analysis error wins over both.
      if (a == kAnalyseEnd && r != kCycleWriteError) r = kCycleLimit;
      if (a < 0) r = kCycleAnalyseError;
      if (viewCallback != nullptr) viewCallback(kept, n, static_cast<std::uint32_t>(recordedCount), s, 0);
    }
    // Comes after the write and the view callback, which may still use the cut part; it also runs
    // when Cut failed.
    writer->FreeCut();
    // A write or analysis error of the same block keeps its own code; only going on and the limit
    // are replaced.
    if (shortBlock && (r == kCycleGoOn || r == kCycleLimit)) r = kCycleGetError;
    if (r != kCycleGoOn) stopRequested = true;
  }
  board->StopDevice();
  // Stored before the message goes out, so its receiver can read the code.
  exitCode = ExitCodeOf(r, unplugged);
  DebugPrint(__LINE__, "Thread Exit rezAdd = %d, Code = %d", r, exitCode.load());
  NotifyEnd();
}

}  // namespace strommel
