// The start/write/stop analyser: block by block it decides which part of the
// acquired data the recorder writes, and whether the recording must end. Mode
// 0 writes everything, mode 1 the frames between a start and a stop condition
// that meet the write condition, mode 2 triggered records made of a history
// ahead of the trigger and a fixed number of frames from it on.
//
// A block is a sequence of frames; frame k holds the samples of the n recorded
// channels, in ascending board channel order, at k x n .. k x n + n - 1.
// Samples are signed 16-bit or 32-bit words as the board delivers them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class IQorDevice;
struct QorInfoFile;

namespace strommel {

class T_Data;

// One pending synchronisation record: P history frames kept in a ring, then
// the Q frames from the trigger on.
struct S_SynchroRecord {
  std::unique_ptr<std::byte[]> data;  // (P + Q) x n samples
  std::uint32_t capacity = 0;         // samples
  std::uint32_t ringPosition = 0;     // slot of the next history frame; once full, the oldest
  std::uint32_t postCount = 0;        // frames stored from the trigger on
  S_SynchroRecord* next = nullptr;
  bool ringFull = false;
  bool triggered = false;
  // A record that began and ended within the block at hand is not copied
  // into `data`: its P + Q frames lie there in one piece from here on.
  const std::byte* source = nullptr;
};

// Analyser results.
inline constexpr int kAnalyseGoOn = 0;
inline constexpr int kAnalyseEnd = 1;
inline constexpr int kAnalyseNullOutput = -1;
inline constexpr int kAnalyseNoData = -2;
inline constexpr int kAnalyseNoMemory = -3;

class T_Convert {
 public:
  T_Convert();
  ~T_Convert();
  T_Convert(const T_Convert&) = delete;
  T_Convert& operator=(const T_Convert&) = delete;

  // Prepares a recording: stores the arguments, builds the converter and
  // digital masks from the board's bit count, reads whether its data are
  // signed, releases the result buffers, drops any pending record and takes
  // the synchronisation sizes set for the next recording. Returns
  // digitalInAnalog. Without a device only the stores and releases happen.
  bool Setup(T_Data* gathering, IQorDevice* device, bool digitalInAnalog, QorInfoFile* infoFile);

  // Examines one block of `count` samples with `channels` samples per frame.
  // On 0 or 1 `*out` and `*outCount` give the samples to write (null and 0
  // when none) and `*outChannels` their frame width; 1 also ends the
  // recording. -1: an out pointer is null (nothing touched); -2: no samples or
  // no channels; -3: a buffer cannot be had (-2 and -3 clear the outputs).
  // The returned data stay valid until the next call.
  int AnalyzeBlock16(const std::int16_t* block, std::uint32_t count, const std::int16_t** out,
                     std::uint32_t* outCount, std::uint32_t channels, std::uint32_t* outChannels,
                     bool useDigitalLines);
  int AnalyzeBlock32(const std::int32_t* block, std::uint32_t count, const std::int32_t** out,
                     std::uint32_t* outCount, std::uint32_t channels, std::uint32_t* outChannels,
                     bool useDigitalLines);

  // Forgets the previous value and every pending synchronisation record.
  void Reset();

  // Synchronisation sizes (frames ahead of the trigger, frames from it on)
  // for the next recording; a running recording keeps its own until the next
  // Setup.
  void SetSynchroSizes(std::uint32_t prehistory, std::uint32_t post);
  std::uint32_t NextPrehistoryFrames() const { return nextPrehistory_; }
  std::uint32_t NextPostFrames() const { return nextPost_; }

  // Fills the sample format of the description: sample size, signedness,
  // converter and digital bit fields (the digital ones only when digital
  // lines were recorded).
  void DescribeSampleFormat(QorInfoFile& info, std::uint32_t sampleSize) const;

  std::uint32_t DigitalMask() const { return digitalMask; }
  std::uint32_t AdcMask() const { return adcMask; }
  std::int32_t DigitalShift() const { return digitalShift; }
  std::int32_t AdcShift() const { return adcShift; }
  bool DigitalInAnalog() const { return digitalInAnalog; }
  std::uint32_t PrehistoryFrames() const { return prehistoryFrames; }
  std::uint32_t PostFrames() const { return postFrames; }
  std::uint32_t DataSigned() const { return dataSigned; }
  bool DataSignedAnswered() const { return dataSignedAnswered; }
  // Pending synchronisation records (complete ones are written at once).
  std::size_t PendingRecords() const;

  // The recorder's use-digital-lines setting as the gathering thread last
  // wrote data with it; read by the view on the main thread.
  std::atomic<bool> useDigitalLines{false};

  // Work buffer of the view converter (main thread only); released at Setup.
  std::unique_ptr<std::byte[]> viewBuffer;
  std::uint32_t viewCapacity = 0;  // elements

 private:
  template <class T>
  int Analyze(const T* block, std::uint32_t count, const T** out, std::uint32_t* outCount, std::uint32_t channels,
              std::uint32_t* outChannels);
  template <class T>
  int AnalyseConditions(const T* block, std::uint32_t frames, std::uint32_t n, const T** out,
                        std::uint32_t* outCount);
  template <class T>
  int Synchronise(const T* block, std::uint32_t frames, std::uint32_t n, const T** out, std::uint32_t* outCount);
  bool EnsureOut(std::uint64_t bytes);
  S_SynchroRecord* NewRecord(std::size_t bytes);
  // Copies the frames of the records that still refer to the block at hand
  // into their own data, so that they outlive it.
  void KeepRecordsOf(S_SynchroRecord* fresh, const std::byte* block, std::uint32_t frames, std::uint32_t freshStart,
                     std::uint32_t freshTrigger, std::size_t frameBytes);
  void FreeRecords();

  IQorDevice* device = nullptr;
  std::int32_t previousValue = 0;
  bool hasPreviousValue = false;
  S_SynchroRecord* records = nullptr;
  S_SynchroRecord* spareRecords = nullptr;  // complete records kept for reuse
  std::unique_ptr<std::byte[]> outBuffer;
  std::uint32_t outCapacity = 0;  // bytes
  T_Data* gathering = nullptr;
  std::uint32_t digitalMask = 0;
  std::uint32_t adcMask = 0;
  std::int32_t digitalShift = 0;
  std::int32_t adcShift = 0;
  bool digitalInAnalog = false;
  std::uint32_t prehistoryFrames = 0;
  std::uint32_t postFrames = 0;
  std::uint32_t dataSigned = 0;
  bool dataSignedAnswered = false;
  QorInfoFile* infoFile = nullptr;
  std::size_t recordBytes_ = 0;  // size of the records in the lists
  std::uint32_t nextPrehistory_ = 0;
  std::uint32_t nextPost_ = 0;
};

}  // namespace strommel
