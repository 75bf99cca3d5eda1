#include "apps/recorder/logic/Analyser.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <cstring>
#include <new>
#include <type_traits>

#include "apps/recorder/logic/GatheringThread.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorInfoFile.h"

namespace strommel {

namespace {

std::int32_t LowestSetBit(std::uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// One condition as it is tested on a frame: an analog comparison of the
// sample at `offset`, a digital line of the frame's first word, or never met.
template <class T>
struct FrameTest {
  enum Kind { Never, Above, Below, LineSet, LineClear };
  Kind kind = Never;
  bool used = false;
  std::uint32_t offset = 0;
  std::int32_t code = 0;
  std::uint32_t bit = 0;

  // Calls f with the test as a predicate on a frame, one loop per kind.
  template <class F>
  std::uint32_t Visit(F&& f) const {
    using U = std::make_unsigned_t<T>;
    const std::uint32_t o = offset;
    const std::int32_t c = code;
    const U b = static_cast<U>(bit);
    switch (kind) {
      case Above: return f([o, c](const T* x) { return static_cast<std::int32_t>(x[o]) > c; });
      case Below: return f([o, c](const T* x) { return static_cast<std::int32_t>(x[o]) < c; });
      case LineSet: return f([b](const T* x) { return (static_cast<U>(x[0]) & b) != 0; });
      case LineClear: return f([b](const T* x) { return (static_cast<U>(x[0]) & b) == 0; });
      case Never: break;
    }
    return f([](const T*) { return false; });
  }
};

// The first frame in [from, to) at which predicate(frame) == meets; `to` when
// none. Four frames are judged per step without a branch between them, so a
// long stretch of frames that do not meet costs little more than reading them.
template <class T, class Predicate>
std::uint32_t Scan(const Predicate& predicate, const T* block, std::uint32_t n, std::uint32_t from, std::uint32_t to,
                   bool meets) {
  std::uint32_t k = from;
  const T* frame = block + std::size_t{from} * n;
  const std::size_t step = std::size_t{n} * 4;
  for (; to - k >= 4; k += 4, frame += step) {
    const bool any = (predicate(frame) == meets) | (predicate(frame + n) == meets) |
                     (predicate(frame + 2 * std::size_t{n}) == meets) |
                     (predicate(frame + 3 * std::size_t{n}) == meets);
    if (any) break;
  }
  for (; k < to; ++k, frame += n)
    if (predicate(frame) == meets) return k;
  return to;
}

// The first frame in [from, to) whose test result is `meets`; `to` when none.
template <class T>
std::uint32_t FindFrame(const FrameTest<T>& test, const T* block, std::uint32_t n, std::uint32_t from,
                        std::uint32_t to, bool meets) {
  if (from >= to) return to;
  return test.Visit([&](auto predicate) { return Scan(predicate, block, n, from, to, meets); });
}

// Analog tests of a frame of 2-byte samples as thresholds per sample, judged
// a whole frame at a time with vector instructions where a frame is a whole
// number of 16-byte vectors: a sample meets when it is above its `above` or
// below its `below` entry. Ranks without a test hold thresholds that no
// sample passes. (Frames of 4-byte samples are judged as fast sample by
// sample.)
template <class T>
class FrameThresholds {
 public:
  typedef T Vector __attribute__((vector_size(16)));
  static constexpr std::uint32_t kLanes = 16 / sizeof(T);
  static constexpr std::uint32_t kMaxVectors = 4;

  explicit FrameThresholds(std::uint32_t n)
      : vectors_(sizeof(T) == 2 && n % kLanes == 0 && n / kLanes <= kMaxVectors ? n / kLanes : 0) {
    for (std::uint32_t v = 0; v < kMaxVectors; ++v) {
      for (std::uint32_t l = 0; l < kLanes; ++l) {
        above_[v][l] = std::numeric_limits<T>::max();
        below_[v][l] = std::numeric_limits<T>::min();
      }
    }
  }
  // Adds a test (or its negation); false when it cannot be written as a
  // threshold (a port test, or one that every sample meets) or the frame is
  // no whole number of vectors.
  bool Add(const FrameTest<T>& test, bool negate) {
    if (vectors_ == 0) return false;
    constexpr std::int64_t lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    const std::int64_t c = test.code;
    switch (test.kind) {
      case FrameTest<T>::Never: return !negate;
      case FrameTest<T>::Above:  // x > c, negated x < c + 1
        if (c >= hi) return !negate;
        if (c < lo) return negate;
        return negate ? Below(test.offset, c + 1) : Above(test.offset, c);
      case FrameTest<T>::Below:  // x < c, negated x > c - 1
        if (c <= lo) return !negate;
        if (c > hi) return negate;
        return negate ? Above(test.offset, c - 1) : Below(test.offset, c);
      default: return false;
    }
  }
  // The first frame in [from, to) in which a sample meets, or, when none
  // does, the first of the last frames that make no whole group of kGroup.
  std::uint32_t Skip(const T* block, std::uint32_t n, std::uint32_t from, std::uint32_t to) const {
    switch (vectors_) {
      case 1: return SkipWith<1>(block, n, from, to);
      case 2: return SkipWith<2>(block, n, from, to);
      case 3: return SkipWith<3>(block, n, from, to);
      case 4: return SkipWith<4>(block, n, from, to);
      default: return from;
    }
  }

 private:
  static constexpr std::uint32_t kGroup = 8;

  static Vector Max(Vector a, Vector b) { return a > b ? a : b; }
  static Vector Min(Vector a, Vector b) { return a < b ? a : b; }
  static bool Any(Vector v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }

  // A group of frames is judged by the largest and smallest value of each
  // rank in it (a sample meets when it is above its `above` or below its
  // `below` entry, so some sample of the group meets exactly when an extreme
  // does): two operations a vector. Only a group that meets is judged frame
  // by frame.
  template <std::uint32_t V>
  std::uint32_t SkipWith(const T* block, std::uint32_t n, std::uint32_t from, std::uint32_t to) const {
    Vector above[V], below[V];
    for (std::uint32_t v = 0; v < V; ++v) {
      above[v] = above_[v];
      below[v] = below_[v];
    }
    auto load = [](const T* p) {
      Vector x;
      std::memcpy(&x, p, sizeof x);
      return x;
    };
    std::uint32_t k = from;
    const T* frame = block + std::size_t{from} * n;
    for (; to - k >= kGroup; k += kGroup, frame += std::size_t{kGroup} * n) {
      Vector any = {};
      for (std::uint32_t v = 0; v < V; ++v) {
        Vector hi = load(frame + v * kLanes), lo = hi;
        for (std::uint32_t f = 1; f < kGroup; ++f) {
          const Vector x = load(frame + f * n + v * kLanes);
          hi = Max(hi, x);
          lo = Min(lo, x);
        }
        any |= (hi > above[v]) | (lo < below[v]);
      }
      if (!Any(any)) continue;
      for (std::uint32_t f = 0; f < kGroup; ++f) {
        Vector meets = {};
        for (std::uint32_t v = 0; v < V; ++v) {
          const Vector x = load(frame + f * n + v * kLanes);
          meets |= (x > above[v]) | (x < below[v]);
        }
        if (Any(meets)) return k + f;
      }
    }
    return k;
  }
  bool Above(std::uint32_t o, std::int64_t c) {
    T& t = above_[o / kLanes][o % kLanes];
    t = std::min(t, static_cast<T>(c));
    return true;
  }
  bool Below(std::uint32_t o, std::int64_t c) {
    T& t = below_[o / kLanes][o % kLanes];
    t = std::max(t, static_cast<T>(c));
    return true;
  }

  std::uint32_t vectors_;
  Vector above_[kMaxVectors], below_[kMaxVectors];
};

// The bit that carries digital line `line` in a word of T, or 0 when that bit
// lies at or past the word's width.
template <class T>
std::uint32_t LineBit(std::uint32_t line, std::int32_t digitalShift) {
  const std::uint64_t position = std::uint64_t{line} + static_cast<std::uint32_t>(digitalShift);
  return position < sizeof(T) * 8 ? (std::uint32_t{1} << position) : 0;
}

template <class T>
FrameTest<T> AnalogTest(const S_AnalogCondition& c, const T_Data& data, std::uint32_t n) {
  FrameTest<T> t;
  t.used = c.used;
  const int rank = data.RankOf(c.channel);
  if (rank < 0 || static_cast<std::uint32_t>(rank) >= n) return t;  // never met
  t.offset = static_cast<std::uint32_t>(rank);
  t.code = c.code;
  if (c.mode == kConditionAbove) t.kind = FrameTest<T>::Above;
  if (c.mode == kConditionBelow) t.kind = FrameTest<T>::Below;
  return t;
}

template <class T>
FrameTest<T> PortTest(const S_PortCondition& c, std::int32_t digitalShift) {
  FrameTest<T> t;
  t.used = c.used;
  t.bit = LineBit<T>(c.line, digitalShift);
  if (t.bit == 0) return t;
  if (c.mode == 0) t.kind = FrameTest<T>::LineSet;
  if (c.mode == 1) t.kind = FrameTest<T>::LineClear;
  return t;
}

// The synchronisation trigger: the level of a frame's value (at or above the
// code for a rising edge, at or below it for a falling one; the line set or
// clear for a port) and the edge, a frame at that level after one that is not.
template <class T>
struct Trigger {
  enum Kind { None, AnalogRising, AnalogFalling, PortRising, PortFalling, Never };
  Kind kind = None;
  std::uint32_t offset = 0;
  std::int32_t code = 0;
  std::uint32_t bit = 0;

  std::int32_t Value(const T* frame) const { return static_cast<std::int32_t>(frame[offset]); }
  // Calls f with the level as a predicate on a value, one loop per kind.
  template <class F>
  auto Visit(F&& f) const {
    const std::int32_t c = code;
    const std::uint32_t b = bit;
    switch (kind) {
      case AnalogRising: return f([c](std::int32_t v) { return v >= c; });
      case AnalogFalling: return f([c](std::int32_t v) { return v <= c; });
      case PortRising: return f([b](std::int32_t v) { return (static_cast<std::uint32_t>(v) & b) != 0; });
      case PortFalling: return f([b](std::int32_t v) { return (static_cast<std::uint32_t>(v) & b) == 0; });
      default: break;
    }
    return f([](std::int32_t) { return false; });
  }
  // The first frame in [from, to) where the level is reached after a value
  // that is not at it (`previous` is the value before frame `from`); `to`
  // when there is none.
  std::uint32_t FindEdge(const T* block, std::uint32_t n, std::uint32_t from, std::uint32_t to,
                         std::int32_t previous) const {
    if (from >= to) return to;
    // An analog level and its negation as vector thresholds where the frame
    // allows them: rising, at the level is not below the code; falling, not
    // above it.
    FrameThresholds<T> reach(n), leave(n);
    bool fast = false;
    if (kind == AnalogRising || kind == AnalogFalling) {
      FrameTest<T> away;
      away.kind = kind == AnalogRising ? FrameTest<T>::Below : FrameTest<T>::Above;
      away.offset = offset;
      away.code = code;
      fast = reach.Add(away, true) && leave.Add(away, false);
    }
    return Visit([&](auto level) {
      const std::uint32_t o = offset;
      auto atLevel = [o, level](const T* x) { return level(static_cast<std::int32_t>(x[o])); };
      std::uint32_t k = from;
      if (level(previous)) {
        if (fast) k = leave.Skip(block, n, k, to);
        k = Scan(atLevel, block, n, k, to, false);
      }
      if (fast) k = reach.Skip(block, n, k, to);
      return Scan(atLevel, block, n, k, to, true);
    });
  }
};

template <class T>
Trigger<T> SynchroTrigger(const S_AdditionalModeSettings& s, const T_Data& data, std::uint32_t n,
                          std::int32_t digitalShift) {
  Trigger<T> t;
  if (s.synchroAnalog.used) {
    t.kind = Trigger<T>::Never;
    const int rank = data.RankOf(s.synchroAnalog.channel);
    if (rank < 0 || static_cast<std::uint32_t>(rank) >= n) return t;
    t.offset = static_cast<std::uint32_t>(rank);
    t.code = s.synchroAnalog.code;
    if (s.synchroAnalog.mode == kConditionRising) t.kind = Trigger<T>::AnalogRising;
    if (s.synchroAnalog.mode == kConditionFalling) t.kind = Trigger<T>::AnalogFalling;
  } else if (s.synchroPort.used) {
    t.kind = Trigger<T>::Never;
    t.bit = LineBit<T>(s.synchroPort.line, digitalShift);
    if (t.bit == 0) return t;
    if (s.synchroPort.mode == kConditionRising) t.kind = Trigger<T>::PortRising;
    if (s.synchroPort.mode == kConditionFalling) t.kind = Trigger<T>::PortFalling;
  }
  return t;
}

// Copies `frames` frames into a ring of `slots` frames from slot `at` on,
// wrapping after the last slot.
void CopyIntoRing(std::byte* ring, std::uint32_t slots, std::uint32_t at, const std::byte* from, std::uint32_t frames,
                  std::size_t frameBytes) {
  const std::uint32_t first = std::min(frames, slots - at);
  std::memcpy(ring + at * frameBytes, from, first * frameBytes);
  std::memcpy(ring, from + first * frameBytes, (frames - first) * frameBytes);
}

}  // namespace

T_Convert::T_Convert() = default;

T_Convert::~T_Convert() { FreeRecords(); }

bool T_Convert::Setup(T_Data* gatheringObject, IQorDevice* deviceInterface, bool digitalLinesInAnalog,
                      QorInfoFile* info) {
  gathering = gatheringObject;
  device = deviceInterface;
  digitalInAnalog = digitalLinesInAnalog;
  infoFile = info;
  outBuffer.reset();
  outCapacity = 0;
  viewBuffer.reset();
  viewCapacity = 0;
  Reset();
  prehistoryFrames = nextPrehistory_;
  postFrames = nextPost_;
  if (device == nullptr) return digitalInAnalog;

  QorU32 bits;
  device->Get(QOR_GET_DEVICE_DATA_BITS, &bits);  // unanswered: the masks come from what bits holds
  const std::uint32_t b = bits.data;
  const std::uint64_t ones = b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
  if (b <= 16) {
    adcMask = static_cast<std::uint32_t>((ones << (16 - b)) & 0xFFFFu);
    digitalMask = ~adcMask & 0xFFFFu;
  } else if (b <= 32) {
    adcMask = static_cast<std::uint32_t>((ones << (32 - b)) & 0xFFFFFFFFu);
    digitalMask = ~adcMask;
  } else {
    // Wider converters deliver 2-byte words: the whole word is the code.
    adcMask = 0xFFFFu;
    digitalMask = 0;
  }
  QorU32 isSigned;
  dataSignedAnswered = device->Get(QOR_GET_DEVICE_DATA_SIGNED, &isSigned) == 0;
  dataSigned = isSigned.data;
  digitalShift = LowestSetBit(digitalMask);
  adcShift = LowestSetBit(adcMask);
  if (!digitalInAnalog) {
    digitalMask = 0;
    adcMask >>= adcShift;
  }
  return digitalInAnalog;
}

void T_Convert::SetSynchroSizes(std::uint32_t prehistory, std::uint32_t post) {
  nextPrehistory_ = prehistory;
  nextPost_ = post;
}

void T_Convert::Reset() {
  hasPreviousValue = false;
  FreeRecords();
}

void T_Convert::FreeRecords() {
  for (S_SynchroRecord* list : {records, spareRecords}) {
    while (list != nullptr) {
      S_SynchroRecord* next = list->next;
      delete list;
      list = next;
    }
  }
  records = nullptr;
  spareRecords = nullptr;
}

std::size_t T_Convert::PendingRecords() const {
  std::size_t n = 0;
  for (const S_SynchroRecord* r = records; r != nullptr; r = r->next) ++n;
  return n;
}

S_SynchroRecord* T_Convert::NewRecord(std::size_t bytes) {
  S_SynchroRecord* r = spareRecords;
  if (r != nullptr) {
    spareRecords = r->next;
  } else {
    r = new (std::nothrow) S_SynchroRecord;
    if (r == nullptr) return nullptr;
    r->data.reset(new (std::nothrow) std::byte[bytes]);
    if (r->data == nullptr) {
      delete r;
      return nullptr;
    }
  }
  r->ringPosition = 0;
  r->postCount = 0;
  r->next = nullptr;
  r->ringFull = prehistoryFrames == 0;  // an empty history is full from the start
  r->triggered = false;
  r->source = nullptr;
  return r;
}

bool T_Convert::EnsureOut(std::uint64_t bytes) {
  if (bytes <= outCapacity) return true;
  outBuffer.reset();
  outCapacity = 0;
  if (bytes > 0xFFFFFFFFu) return false;
  outBuffer.reset(new (std::nothrow) std::byte[bytes]);
  if (outBuffer == nullptr) return false;
  outCapacity = static_cast<std::uint32_t>(bytes);
  return true;
}

int T_Convert::AnalyzeBlock16(const std::int16_t* block, std::uint32_t count, const std::int16_t** out,
                              std::uint32_t* outCount, std::uint32_t channels, std::uint32_t* outChannels,
                              bool /*useDigitalLines*/) {
  return Analyze(block, count, out, outCount, channels, outChannels);
}

int T_Convert::AnalyzeBlock32(const std::int32_t* block, std::uint32_t count, const std::int32_t** out,
                              std::uint32_t* outCount, std::uint32_t channels, std::uint32_t* outChannels,
                              bool /*useDigitalLines*/) {
  return Analyze(block, count, out, outCount, channels, outChannels);
}

template <class T>
int T_Convert::Analyze(const T* block, std::uint32_t count, const T** out, std::uint32_t* outCount,
                       std::uint32_t channels, std::uint32_t* outChannels) {
  if (out == nullptr || outCount == nullptr || outChannels == nullptr) return kAnalyseNullOutput;
  *out = nullptr;
  *outCount = 0;
  *outChannels = 0;
  if (block == nullptr || count == 0 || channels == 0) return kAnalyseNoData;
  *outChannels = channels;
  const std::uint32_t mode = gathering != nullptr ? gathering->analysis.mode : kModeOff;
  int result = kAnalyseGoOn;
  if (mode == kModeAnalyse) {
    result = AnalyseConditions(block, count / channels, channels, out, outCount);
  } else if (mode == kModeSynchro) {
    result = Synchronise(block, count / channels, channels, out, outCount);
  } else {
    *out = block;
    *outCount = count;
  }
  if (result < 0) {
    *out = nullptr;
    *outCount = 0;
    *outChannels = 0;
  }
  return result;
}

template <class T>
int T_Convert::AnalyseConditions(const T* block, std::uint32_t frames, std::uint32_t n, const T** out,
                                 std::uint32_t* outCount) {
  if (frames == 0) return kAnalyseGoOn;
  const std::uint64_t frameBytes = std::uint64_t{n} * sizeof(T);
  if (!EnsureOut(std::uint64_t{frames} * frameBytes)) return kAnalyseNoMemory;
  const S_AdditionalModeSettings& s = gathering->analysis;
  FrameTest<T> start, write, stop;
  if (s.analogSelected) {
    start = AnalogTest<T>(s.start, *gathering, n);
    write = AnalogTest<T>(s.write, *gathering, n);
    stop = AnalogTest<T>(s.stop, *gathering, n);
  } else if (s.portSelected) {
    start = PortTest<T>(s.portStart, digitalShift);
    write = PortTest<T>(s.portWrite, digitalShift);
    stop = PortTest<T>(s.portStop, digitalShift);
  } else {
    return kAnalyseGoOn;  // nothing selected: nothing written
  }

  std::uint32_t first = 0;
  if (!gathering->started) {
    if (start.used) {
      first = FindFrame(start, block, n, 0, frames, true);
      if (first == frames) return kAnalyseGoOn;
    }
    gathering->started = true;
  }

  // One pass from the start frame to the stop frame (not written): runs of
  // frames that meet the write condition are copied whole. Without a write
  // condition every frame meets it; without a stop condition none stops.
  if (!stop.used) stop.kind = FrameTest<T>::Never;
  T* target = reinterpret_cast<T*>(outBuffer.get());
  std::size_t copied = 0;
  auto copy = [&](std::uint32_t from, std::uint32_t to) {
    const std::size_t samples = std::size_t{to - from} * n;
    std::memcpy(target + copied, block + std::size_t{from} * n, samples * sizeof(T));
    copied += samples;
  };
  // The same tests as thresholds, outside and inside a run, where they allow it.
  FrameThresholds<T> thresholds[2] = {FrameThresholds<T>(n), FrameThresholds<T>(n)};
  bool fast[2];
  for (int r = 0; r < 2; ++r)
    fast[r] = thresholds[r].Add(stop, false) && (write.used ? thresholds[r].Add(write, r == 1) : r == 1);
  auto pass = [&](auto stops, auto writes) {
    std::uint32_t k = first;
    std::uint32_t runStart = first;
    bool inRun = false;
    while (true) {
      // The next frame that stops or begins or ends a run.
      if (fast[inRun ? 1 : 0]) k = thresholds[inRun ? 1 : 0].Skip(block, n, k, frames);
      k = Scan([&stops, &writes, inRun](const T* f) { return stops(f) | (writes(f) != inRun); }, block, n, k,
               frames, true);
      if (k == frames || stops(block + std::size_t{k} * n)) break;
      if (inRun) copy(runStart, k);
      runStart = k;
      inRun = !inRun;
    }
    if (inRun) copy(runStart, k);
    return k;
  };
  const std::uint32_t end = stop.Visit([&](auto stops) {
    if (!write.used) return pass(stops, [](const T*) { return true; });
    return write.Visit([&](auto writes) { return pass(stops, writes); });
  });
  const int result = end < frames ? kAnalyseEnd : kAnalyseGoOn;
  *out = target;
  *outCount = static_cast<std::uint32_t>(copied);
  return result;
}

// A record is fresh while it holds no frame of an earlier block: its frames
// are then taken from the block at hand when it is written, or copied into
// its data once, at the end of the block, when it is still pending.
void T_Convert::KeepRecordsOf(S_SynchroRecord* fresh, const std::byte* block, std::uint32_t frames,
                              std::uint32_t freshStart, std::uint32_t freshTrigger, std::size_t frameBytes) {
  const std::uint32_t P = prehistoryFrames;
  const std::uint32_t Q = postFrames;
  for (S_SynchroRecord* r = records; r != nullptr; r = r->next) {
    if (r->source == nullptr) continue;
    // Complete: its history in ring order from slot 0, then its Q frames.
    std::memcpy(r->data.get(), r->source, (std::size_t{P} + Q) * frameBytes);
    r->ringPosition = 0;
    r->source = nullptr;
  }
  if (fresh == nullptr) return;
  if (!fresh->ringFull) {
    // Filling: the frames from its start on, from slot 0.
    std::memcpy(fresh->data.get(), block + std::size_t{freshStart} * frameBytes,
                std::size_t{fresh->ringPosition} * frameBytes);
  } else if (!fresh->triggered) {
    // Waiting for the trigger: the last P frames, the oldest in slot 0.
    std::memcpy(fresh->data.get(), block + std::size_t{frames - P} * frameBytes, std::size_t{P} * frameBytes);
    fresh->ringPosition = 0;
  } else {
    // Triggered: the P frames ahead of the trigger and those from it on.
    std::memcpy(fresh->data.get(), block + std::size_t{freshTrigger - P} * frameBytes,
                (std::size_t{P} + fresh->postCount) * frameBytes);
    fresh->ringPosition = 0;
  }
}

template <class T>
int T_Convert::Synchronise(const T* block, std::uint32_t frames, std::uint32_t n, const T** out,
                           std::uint32_t* outCount) {
  const std::uint32_t P = prehistoryFrames;
  const std::uint32_t Q = postFrames;
  const std::size_t frameBytes = std::size_t{n} * sizeof(T);
  const std::uint64_t recordSamples = (std::uint64_t{P} + Q) * n;
  if (recordSamples > 0xFFFFFFFFu) return kAnalyseNoMemory;
  const std::size_t recordBytes = static_cast<std::size_t>(recordSamples) * sizeof(T);

  if (recordBytes != recordBytes_) {
    // Records of another frame width cannot be continued.
    FreeRecords();
    hasPreviousValue = false;
    recordBytes_ = recordBytes;
  }
  if (records == nullptr) {
    records = NewRecord(recordBytes);
    if (records == nullptr) return kAnalyseNoMemory;
  }
  S_SynchroRecord* current = records;
  while (current->next != nullptr) current = current->next;

  const Trigger<T> trigger = SynchroTrigger<T>(gathering->analysis, *gathering, n, digitalShift);
  const std::byte* bytes = reinterpret_cast<const std::byte*>(block);
  // The current record while it is fresh (null once it holds frames of an
  // earlier block), the block frame where it began and its trigger frame.
  S_SynchroRecord* fresh = nullptr;
  std::uint32_t freshStart = 0;
  std::uint32_t freshTrigger = 0;
  if (!current->triggered && (P == 0 || (!current->ringFull && current->ringPosition == 0))) fresh = current;
  if (trigger.kind != Trigger<T>::None && frames > 0) {
    if (!hasPreviousValue) {
      previousValue = trigger.Value(block);
      hasPreviousValue = true;
    }
    std::uint32_t pos = 0;
    while (pos < frames) {
      const std::uint32_t left = frames - pos;
      if (!current->ringFull) {
        const std::uint32_t g = std::min(P - current->ringPosition, left);
        if (fresh == nullptr) {
          std::memcpy(current->data.get() + current->ringPosition * frameBytes, bytes + pos * frameBytes,
                      g * frameBytes);
        }
        current->ringPosition += g;
        if (current->ringPosition == P) {
          current->ringFull = true;
          current->ringPosition = 0;
        }
        pos += g;
        previousValue = trigger.Value(block + std::size_t{pos - 1} * n);
      } else if (!current->triggered) {
        const std::uint32_t k = trigger.FindEdge(block, n, pos, frames, previousValue);
        const bool fired = k < frames;
        previousValue = trigger.Value(block + std::size_t{fired ? k : frames - 1} * n);
        const std::uint32_t m = k - pos;  // frames ahead of the trigger (or all that are left)
        if (P > 0 && m > 0 && fresh == nullptr) {
          if (m >= P) {
            CopyIntoRing(current->data.get(), P, current->ringPosition, bytes + (k - P) * frameBytes, P, frameBytes);
          } else {
            CopyIntoRing(current->data.get(), P, current->ringPosition, bytes + pos * frameBytes, m, frameBytes);
            current->ringPosition = (current->ringPosition + m) % P;
          }
        }
        pos = k;
        if (fired) {
          current->triggered = true;
          freshTrigger = k;
        }
      } else {
        const std::uint32_t g = std::min(Q - current->postCount, left);
        if (fresh == nullptr) {
          std::memcpy(current->data.get() + (std::size_t{P} + current->postCount) * frameBytes,
                      bytes + pos * frameBytes, g * frameBytes);
        }
        current->postCount += g;
        pos += g;
        if (g > 0) previousValue = trigger.Value(block + std::size_t{pos - 1} * n);
        if (current->postCount == Q) {
          if (fresh != nullptr) current->source = bytes + std::size_t{freshTrigger - P} * frameBytes;
          current->next = NewRecord(recordBytes);
          if (current->next == nullptr) {
            KeepRecordsOf(nullptr, bytes, frames, freshStart, freshTrigger, frameBytes);
            return kAnalyseNoMemory;
          }
          current = current->next;
          fresh = current;
          freshStart = pos;
        }
      }
    }
  }

  // Complete records at the head of the list are written, oldest first.
  std::uint64_t complete = 0;
  for (const S_SynchroRecord* r = records; r != nullptr && r->triggered && r->postCount == Q; r = r->next) ++complete;
  const std::uint64_t total = complete * recordSamples;
  if (complete > 0 && (total > 0xFFFFFFFFu || !EnsureOut(total * sizeof(T)))) {
    KeepRecordsOf(fresh, bytes, frames, freshStart, freshTrigger, frameBytes);
    return kAnalyseNoMemory;
  }
  std::byte* target = outBuffer.get();
  for (std::uint64_t i = 0; i < complete; ++i) {
    S_SynchroRecord* r = records;
    if (recordBytes == 0) {
      // Records of no frames write nothing.
    } else if (r->source != nullptr) {
      std::memcpy(target, r->source, recordBytes);
      target += recordBytes;
    } else {
      const std::uint32_t oldest = r->ringPosition;
      std::memcpy(target, r->data.get() + oldest * frameBytes, (P - oldest) * frameBytes);
      target += (P - oldest) * frameBytes;
      std::memcpy(target, r->data.get(), oldest * frameBytes);
      target += oldest * frameBytes;
      std::memcpy(target, r->data.get() + std::size_t{P} * frameBytes, std::size_t{Q} * frameBytes);
      target += std::size_t{Q} * frameBytes;
    }
    r->source = nullptr;
    records = r->next;
    r->next = spareRecords;
    spareRecords = r;
  }
  // The record still pending keeps its frames of this block.
  if (fresh != nullptr) KeepRecordsOf(fresh, bytes, frames, freshStart, freshTrigger, frameBytes);
  if (complete == 0) return kAnalyseGoOn;
  if (total > 0) {
    *out = reinterpret_cast<const T*>(outBuffer.get());
    *outCount = static_cast<std::uint32_t>(total);
  }
  return gathering->analysis.stopAfterTrigged ? kAnalyseEnd : kAnalyseGoOn;
}

void T_Convert::DescribeSampleFormat(QorInfoFile& info, std::uint32_t sampleSize) const {
  const std::uint32_t wordMask = sampleSize >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * sampleSize)) - 1;
  const bool digital = useDigitalLines.load();
  info.sampleSizeBytes = static_cast<std::uint8_t>(sampleSize);
  info.isSigned = dataSignedAnswered ? (dataSigned != 0 ? 1 : 0) : 1;
  info.analogDataBits = static_cast<std::uint8_t>(std::popcount(adcMask & wordMask));
  info.analogDataLSB = static_cast<std::uint8_t>(adcShift);
  info.digitalDataBits = digital ? static_cast<std::uint8_t>(std::popcount(digitalMask & wordMask)) : 0;
  info.digitalDataLSB = digital ? static_cast<std::uint8_t>(digitalShift) : 0;
}

}  // namespace strommel
