/*
 * Turns a file of raw 8-, 16- or 32-bit words into rows of voltage text, in one output file or a
 * numbered series. ConversionWorker runs Convert on a thread of its own; Convert builds a
 * Conversion, whose Run opens the files, prepares cached value texts and feeds ProcessBlock one
 * buffer at a time. Rows gather in HeldText and go to PieceWriter, which writes them on another
 * thread. Both threads share the OutputFile, so the converting one opens, writes or closes it only
 * before the writer starts or after Drain. Convert turns exceptions into a failed outcome.
 */
#include "apps/converter/ConversionEngine.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "apps/converter/NumberText.h"
#include "apps/converter/SampleDecoding.h"
#include "apps/converter/TimeFormaters.h"
#include "platform/win32/WinError.h"
#include "sdk/QorErrors.h"

namespace converter {
namespace {

constexpr const char* kInputOpenText =
    "Не удалось открыть входной файл.\n Возможно он занят другой программой,\n или ошибка в имени.";
constexpr const char* kOutputOpenText =
    "Не удалось открыть выходной файл.\n Возможно он занят другой программой,\n или ошибка в имени.";
constexpr const char* kMemoryText = "Не удалось выделить память.";
constexpr const char* kReadText = "Ошибка при чтении файла";
constexpr const char* kWriteText = "Ошибка при записи файла";
constexpr const char* kSameFileText =
    "Выходной файл совпадает с входным.\n Выберите другое имя выходного файла.";
constexpr const char* kInvalidSettingsText = "Неверные параметры конвертации.";
constexpr const char* kUnexpectedText = "Аварийное завешение процесса конвертации";

constexpr std::uint64_t kRowsPerWrite = 200;

// Longest value text of the fixed form (a 16-digit integer part after a
// carry, sign, separator and 8 decimals); the general form is shorter.
constexpr std::size_t kMaxValueText = 26;
// Cached value texts: slots of 8, 16 or 32 bytes holding the text (and the
// divider when it fits) with the length in the slot's last byte. Small slots
// keep the table of a 16-bit word in the processor's cache.
constexpr std::size_t kSlotBytes = 32;  // the largest slot and the divider's padding
// Room after the held text for the fixed-size copies of the hot loop.
constexpr std::size_t kSlack = 64;

// The SDK code of a failure, with the system error in its low 16 bits.
std::uint32_t ErrorCode(ConversionFailure failure, int systemError) {
  std::uint32_t code = QOR_API_UNDEFINEDERROR;
  switch (failure) {
    case ConversionFailure::None: return QOR_API_SUCCESS;
    case ConversionFailure::InvalidSettings:
    case ConversionFailure::SameFile: code = QOR_API_PARAMETER_INVALID; break;
    case ConversionFailure::InputOpen:
    case ConversionFailure::Read: code = QOR_API_FILE_CANTREAD; break;
    case ConversionFailure::OutputOpen:
    case ConversionFailure::Write: code = QOR_API_FILE_CANTWRITE; break;
    case ConversionFailure::Memory: code = QOR_API_MEMORY_CANTALLOCATE; break;
    case ConversionFailure::Unexpected: code = QOR_API_UNDEFINEDERROR; break;
  }
  // The mask keeps a wide system error from reaching the SDK code's upper half; without a system
  // error the low bits stay as they are.
  return code | (systemError != 0 ? (WinErrorFromErrno(systemError) & 0xFFFFu) : 0u);
}

ConversionOutcome Failure(ConversionFailure failure, int systemError = 0) {
  ConversionOutcome outcome;
  outcome.status = ConversionStatus::Failed;
  outcome.failure = failure;
  outcome.errorCode = ErrorCode(failure, systemError);
  switch (failure) {
    case ConversionFailure::InvalidSettings: outcome.message = kInvalidSettingsText; break;
    case ConversionFailure::InputOpen: outcome.message = kInputOpenText; break;
    case ConversionFailure::OutputOpen: outcome.message = kOutputOpenText; break;
    case ConversionFailure::SameFile: outcome.message = kSameFileText; break;
    case ConversionFailure::Memory: outcome.message = kMemoryText; break;
    case ConversionFailure::Read: outcome.message = kReadText; break;
    case ConversionFailure::Write: outcome.message = kWriteText; break;
    case ConversionFailure::Unexpected: outcome.message = kUnexpectedText; break;
    case ConversionFailure::None: break;
  }
  return outcome;
}

// The value tables come from calloc and must go back through free, not delete.
struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};

// A buffer written through raw pointers: the caller takes End, writes there and reports the new
// end with SetEnd. Reserve and Take may change the storage, so pointers taken before them must be
// fetched again.
class HeldText {
 public:
  explicit HeldText(std::size_t capacity) : storage_(capacity + kSlack) {}
  // Makes room for `bytes` more (plus the slack of the fixed-size copies).
  void Reserve(std::size_t bytes) {
    // Grows to twice the need, so that growth is rare: with nothing held and 24120 bytes asked
    // for, the storage becomes (24120 + 64) * 2 = 48368 bytes.
    if (storage_.size() - length_ < bytes + kSlack) storage_.resize((length_ + bytes + kSlack) * 2);
  }
  char* End() { return storage_.data() + length_; }
  void SetEnd(const char* end) { length_ = static_cast<std::size_t>(end - storage_.data()); }
  // The last end at which `bytes` more (and the slack) still fit.
  const char* RoomEnd(std::size_t bytes) const {
    return storage_.data() + storage_.size() - std::min(storage_.size(), bytes + kSlack);
  }
  const char* Data() const { return storage_.data(); }
  std::size_t Length() const { return length_; }
  std::size_t Capacity() const { return storage_.size(); }
  // Gives the text away and goes on, empty, in `replacement`.
  std::vector<char> Take(std::vector<char> replacement) {
    // After the swap the parameter holds the full storage and is returned. The length is lost
    // here, so the caller reads it first.
    storage_.swap(replacement);
    length_ = 0;
    return replacement;
  }

 private:
  std::vector<char> storage_;
  std::size_t length_ = 0;
};

// The divider with room after it for fixed-size copies.
std::string PaddedDivider(const std::string& divider) {
  std::string padded = divider;
  padded.append(kSlotBytes, '\0');
  return padded;
}

// The decimal text of the frame number, counted up in place.
class DecimalCounter {
 public:
  // A length of 1 over places filled with '0' makes the first number "0". The 20 digits of a
  // 64-bit count fit the 24 places.
  DecimalCounter() { std::memset(digits_, '0', sizeof digits_); }
  void Increment() {
    // Trailing nines become zeros and the digit before them goes up: "199" gives "200". With nines
    // alone, as in "99", i ends at -1, the digits move right by one and a leading '1' gives "100".
    int i = length_ - 1;
    while (i >= 0 && digits_[i] == '9') digits_[i--] = '0';
    if (i >= 0) {
      ++digits_[i];
    } else {
      std::memmove(digits_ + 1, digits_, static_cast<std::size_t>(length_));
      digits_[0] = '1';
      ++length_;
    }
  }
  // Copies a fixed 24 bytes; Length() of them are the number.
  void CopyTo(char* out) const { std::memcpy(out, digits_, sizeof digits_); }
  std::size_t Length() const { return static_cast<std::size_t>(length_); }

 private:
  char digits_[24];
  int length_ = 1;
};

// Owns one descriptor at a time. Open overwrites fd_, so an earlier file must be closed before the
// next of a split series is opened.
class OutputFile {
 public:
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Creates (or replaces) the file, refusing the input file itself under any name.
  ConversionFailure Open(const std::string& name, const struct stat& input) {
    // No O_TRUNC: the name may lead to the input file, whose data would be gone before the
    // comparison below.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = errno;
      return ConversionFailure::OutputOpen;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
      return ConversionFailure::OutputOpen;
    }
    // Device and inode identify a file whatever its path, so hard and symbolic links to the input
    // are caught too.
    if (st.st_dev == input.st_dev && st.st_ino == input.st_ino) {
      ::close(fd_);  // nothing was truncated
      fd_ = -1;
      return ConversionFailure::SameFile;
    }
    // Pipes and devices have no length to cut and ftruncate would fail on them.
    if (S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
      return ConversionFailure::OutputOpen;
    }
    return ConversionFailure::None;
  }

  // One write call may take just a part of the text, so the rest is offered again until nothing is
  // left.
  bool Write(const char* data, std::size_t length) {
    while (length > 0) {
      const ssize_t n = Took(::write(fd_, data, length));
      if (n < 0) return false;
      data += n;
      length -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Writes the texts one after another.
  bool WriteAll(std::vector<iovec>& parts) {
    // next is the first part not fully written. With parts of 100 and 50 bytes and 120 taken, the
    // first is passed over and the second goes on 20 bytes in, with 30 left. The parts are changed
    // on the way, so the caller must rebuild them for another call.
    std::size_t next = 0;
    while (next < parts.size()) {
      // writev refuses more than IOV_MAX parts in one call.
      const int count = static_cast<int>(std::min<std::size_t>(parts.size() - next, IOV_MAX));
      const ssize_t n = Took(::writev(fd_, parts.data() + next, count));
      if (n < 0) return false;
      std::size_t left = static_cast<std::size_t>(n);
      while (left > 0) {
        iovec& part = parts[next];
        if (left >= part.iov_len) {
          left -= part.iov_len;
          ++next;
        } else {
          part.iov_base = static_cast<char*>(part.iov_base) + left;
          part.iov_len -= left;
          left = 0;
        }
      }
      while (next < parts.size() && parts[next].iov_len == 0) ++next;
    }
    return true;
  }

  bool Close() {
    if (fd_ < 0) return true;
    // close may report a write error that was held back until then, so its result counts. The
    // descriptor is forgotten in either case: Linux releases it even after EINTR, and the
    // destructor must not close it again.
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) {
      error_ = errno;
      return false;
    }
    return true;
  }

  int Error() const { return error_; }

 private:
  // The bytes one write call took: 0 when it was interrupted and is to be
  // repeated, -1 (the cause in error_) when it failed or took nothing.
  ssize_t Took(ssize_t n) {
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) return 0;
    // A call that takes nothing and sets no error would be repeated forever, so it counts as a
    // full disk.
    error_ = n < 0 ? errno : ENOSPC;
    return -1;
  }

  int fd_ = -1;
  int error_ = 0;
};

// Writes the pieces of text the conversion hands over on a thread of its own,
// so that formatting and the system's copying of the text overlap. A piece
// that was handed over counts as written: it is written before the
// conversion ends, also when it is stopped.
class PieceWriter {
 public:
  explicit PieceWriter(OutputFile& file) : file_(file), thread_([this] { Loop(); }) {}
  ~PieceWriter() {
    {
      // Quitting discards nothing: Loop returns only on an empty queue, so waiting pieces are
      // still written before the join ends.
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // Hands the held text over; false when an earlier write has failed.
  bool Submit(HeldText& held) {
    // There is nothing to queue, yet an earlier failure must still be told: the last Flush of a
    // run usually finds no text left.
    if (held.Length() == 0) return !Failed();
    std::unique_lock<std::mutex> lock(mutex_);
    // Holds the conversion back when writing is slower than formatting, which limits the memory in
    // waiting pieces.
    changed_.wait(lock, [this] { return queue_.size() < kMaxQueued || failed_; });
    if (failed_) return false;
    std::vector<char> replacement;
    if (!spare_.empty()) {
      replacement = std::move(spare_.back());
      spare_.pop_back();
    }
    // Sizing a buffer can take a while, so the writer gets the lock meanwhile. The limit checked
    // above still holds afterwards, since one thread alone submits and the writer only shortens
    // the queue.
    lock.unlock();
    // The replacement is as large as the buffer given away, so the conversion loop keeps the room
    // it was set up with.
    if (replacement.size() < held.Capacity()) replacement.resize(held.Capacity());
    const std::size_t length = held.Length();
    Piece piece{held.Take(std::move(replacement)), length};
    lock.lock();
    queue_.push_back(std::move(piece));
    const bool wake = queue_.size() >= kBatch;
    lock.unlock();
    if (wake) changed_.notify_all();
    return true;
  }

  // Waits until every piece handed over is written; false when one failed.
  bool Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Lets the writer start on a short batch. With 3 pieces queued it would otherwise wait for 5
    // more and this call would never return.
    draining_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    draining_ = false;
    return !failed_;
  }

 private:
  // The writer waits for a few pieces and writes them with one call.
  static constexpr std::size_t kBatch = 8;
  static constexpr std::size_t kMaxQueued = 64;
  struct Piece {
    std::vector<char> text;
    std::size_t length;
  };

  bool Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }

  void Loop() {
    // A write past the process's file-size limit fails with EFBIG instead of
    // ending the program.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::vector<Piece> batch;
    std::vector<iovec> parts;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] {
        return quit_ || (!queue_.empty() && (draining_ || queue_.size() >= kBatch));
      });
      if (queue_.empty()) return;  // quit, with everything written
      for (auto& piece : queue_) batch.push_back(std::move(piece));
      queue_.clear();
      busy_ = true;
      // After a failure later pieces are taken and recycled but not written: Drain still sees the
      // queue run empty, and no text lands behind a gap in the file.
      const bool skip = failed_;
      lock.unlock();
      // The queue is empty again, so a Submit waiting for room can go on while the batch is
      // written.
      changed_.notify_all();
      bool written = true;
      if (!skip) {
        parts.clear();
        for (auto& piece : batch) parts.push_back(iovec{piece.text.data(), piece.length});
        written = file_.WriteAll(parts);
      }
      lock.lock();
      // The buffers go back to Submit, which reuses them instead of allocating.
      for (auto& piece : batch) spare_.push_back(std::move(piece.text));
      batch.clear();
      if (!written) failed_ = true;
      busy_ = false;
      changed_.notify_all();
    }
  }

  // The file must outlive the writer.
  OutputFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> queue_;
  std::vector<std::vector<char>> spare_;
  // Set while a batch has left the queue but is not written yet; without it Drain would take the
  // empty queue for finished work.
  bool busy_ = false;
  bool draining_ = false;
  bool failed_ = false;
  bool quit_ = false;
  std::thread thread_;  // last: starts when everything else is ready
};

class InputFile {
 public:
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& name) {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || ::fstat(fd_, &stat_) != 0) {
      error_ = errno;
      return false;
    }
    // Linux opens a folder for reading without complaint and fails at the first read; this way it
    // is reported as a failed open.
    if (S_ISDIR(stat_.st_mode)) {
      error_ = EISDIR;
      return false;
    }
    return true;
  }
  // Fills the buffer as far as the file goes; -1 on a failed read.
  long long Read(char* buffer, std::size_t size) {
    // Short reads are topped up, so a result below size means the end of the file; Run relies on
    // that to leave its loop.
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd_, buffer + got, size - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return -1;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
  }
  const struct stat& Stat() const { return stat_; }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  struct stat stat_ {};
};

// Later code relies on these bounds. The channel count indexes arrays of kMaxChannels, and 0
// channels or 0 lines per file would never match their counters, which are raised before they are
// compared.
bool ValidSettings(const ConversionSettings& s) {
  if (s.wordBits != 8 && s.wordBits != 16 && s.wordBits != 32) return false;
  if (s.channelCount < 1 || s.channelCount > kMaxChannels) return false;
  if (s.precision < 0 || s.precision > kMaxPrecision) return false;
  if (s.splitFiles && s.linesInFile < 1) return false;
  return true;
}

// Serves one call of Run, as the counters are not set back. Settings and stop event are held by
// reference and must outlive it.
class Conversion {
 public:
  Conversion(const ConversionSettings& s, const StopEvent& stop, ConvertationParameters* progress)
      : s_(s),
        stop_(stop),
        progress_(progress),
        separator_(s.pointSeparator ? '.' : ','),
        divider_(PaddedDivider(s.columnDivider)),
        dividerLength_(s.columnDivider.size()),
        format_{s.wordBits, s.firstBit, s.alignShift, s.isSigned},
        channels_(s.channelCount),
        held_(0) {}

  ConversionOutcome Run(const EngineTuning& tuning);

 private:
  // Fail means that failure_ and error_ are set for Run to report.
  enum class Step { Go, Stop, Fail };

  ConversionOutcome Fail(ConversionFailure failure, int error) {
    ConversionOutcome outcome = Failure(failure, error);
    failure_ = failure;
    return outcome;
  }
  std::string OutputName(std::uint64_t index) const {
    return s_.splitFiles ? SplitFileName(s_.outputFileName, index) : s_.outputFileName;
  }
  std::string HeaderLine() const;
  void PrepareTables();
  void Publish(std::uint64_t wordsDone);
  // Hands the held text to the writer.
  bool Flush() { return writer_->Submit(held_); }
  // The channel matters only through its range, which is why channels of equal range can share a
  // table.
  std::size_t ValueText(std::uint32_t word, std::uint32_t channel, char* out) const {
    const double volts = CodeToVoltage(DecodeWord(word, format_), s_.channelRange[channel], s_.wordBits);
    return FormatFixed(volts, s_.precision, separator_, out);
  }
  template <std::size_t SlotBytes>
  unsigned FillSlot(unsigned char* slot, std::uint32_t word, std::uint32_t channel) const {
    // The formatter may write past its text: format aside, then copy.
    char text[kMaxNumberText + kSlotBytes];
    std::size_t length = ValueText(word, channel, text);
    if (dividerInSlot_) {
      std::memcpy(text + length, divider_.data(), dividerLength_);
      length += dividerLength_;
    }
    // The last byte holds the length, so an 8-byte slot has room for 7 characters. A longer text
    // would run into it; the throw ends in Convert as an unexpected failure.
    if (length >= SlotBytes) throw std::logic_error("value text longer than its slot");
    std::memcpy(slot, text, length);
    slot[SlotBytes - 1] = static_cast<unsigned char>(length);
    return static_cast<unsigned>(length);
  }
  template <int WordBytes, std::size_t SlotBytes>  // SlotBytes 0: no cached texts
  Step ProcessBlock(const unsigned char* data, std::uint64_t words);

  const ConversionSettings& s_;
  const StopEvent& stop_;
  ConvertationParameters* progress_;
  const char separator_;
  const std::string divider_;  // followed by zero padding of kSlotBytes
  const std::size_t dividerLength_;
  const WordFormat format_;
  const std::uint32_t channels_;

  std::unique_ptr<AbstractTimeFormater> formater_;
  InputFile input_;
  OutputFile output_;
  HeldText held_;
  // Being declared later, the writer is destroyed before output_, so its thread has ended when the
  // descriptor is closed.
  std::optional<PieceWriter> writer_;  // after the file it writes
  std::string header_;
  std::size_t maxRowBytes_ = 0;

  // Value texts of 8- and 16-bit words by word, one table per distinct range.
  std::vector<std::unique_ptr<unsigned char, FreeDeleter>> tables_;
  // Borrowed from tables_; entries stay null for 32-bit words, which have no tables.
  unsigned char* channelTable_[kMaxChannels] = {};
  bool dividerInSlot_ = false;
  std::size_t slotBytes_ = 0;

  std::uint64_t inputSize_ = 0;
  std::uint64_t totalWords_ = 0;
  std::uint64_t wordsDone_ = 0;
  std::uint64_t rows_ = 0;
  std::uint64_t fileIndex_ = 0;
  // The channel of the next word. A buffer may end inside a row, so it carries over: with 3
  // channels and a block of 4 words, the next block begins at channel 1.
  std::uint32_t channel_ = 0;
  std::uint64_t rowsInPiece_ = 0;
  std::uint64_t rowsInFile_ = 0;
  bool counting_ = false;  // the first column counts frames
  DecimalCounter rowNumber_;
  std::chrono::steady_clock::time_point start_;
  ConversionFailure failure_ = ConversionFailure::None;
  int error_ = 0;
};

// A divider follows the last column too, as it does in the rows. Two channels with ";" and no
// first column give "Канал 0, В;Канал 1, В;" and the line end.
std::string Conversion::HeaderLine() const {
  std::string line;
  const std::string& divider = s_.columnDivider;
  if (s_.writeFirstColumn) line += s_.firstColumnTitle + divider;
  for (std::uint32_t c = 0; c < channels_; ++c) {
    line += "Канал ";
    line += std::to_string(c);
    line += ", В";
    line += divider;
  }
  line += "\r\n";
  return line;
}

void Conversion::PrepareTables() {
  // A table for 32-bit words would need 2^32 slots; slotBytes_ stays 0 and Run takes the path
  // without tables.
  if (s_.wordBits == 32) return;
  // The fixed form grows with the magnitude, so the longest text of a channel
  // is at one of its extreme codes; beyond 15 integer digits (general form)
  // or past the largest double any length up to the largest may occur.
  const std::int64_t full = FullScaleCode(s_.wordBits);
  std::size_t longest = 4;  // "-INF"
  for (std::uint32_t c = 0; c < channels_; ++c) {
    for (const std::int64_t code : {-full - 1, full + 1}) {
      char text[kMaxNumberText];
      const double volts = CodeToVoltage(code, s_.channelRange[c], s_.wordBits);
      // Written as a negation so that a NaN takes the largest length as well.
      if (!(std::fabs(volts) < 1e15)) longest = kMaxValueText;
      longest = std::max(longest, FormatFixed(volts, s_.precision, separator_, text));
    }
  }
  // The limits 7, 15 and 31 leave one byte for the length. A longest text of 8 characters with a
  // divider of 1 makes 9: too long for 8-byte slots with or without the divider, so the slots get
  // 16 bytes and include it.
  if (longest + dividerLength_ <= 7) {
    slotBytes_ = 8, dividerInSlot_ = true;
  } else if (longest <= 7) {
    slotBytes_ = 8, dividerInSlot_ = false;
  } else if (longest + dividerLength_ <= 15) {
    slotBytes_ = 16, dividerInSlot_ = true;
  } else if (longest <= 15) {
    slotBytes_ = 16, dividerInSlot_ = false;
  } else {
    slotBytes_ = 32, dividerInSlot_ = longest + dividerLength_ <= 31;
  }
  // One slot for every possible word: 65536 for 16 bits, which makes 512 KiB per table with 8-byte
  // slots.
  const std::size_t codes = std::size_t{1} << s_.wordBits;
  std::vector<double> ranges;
  for (std::uint32_t c = 0; c < channels_; ++c) {
    // Ranges are compared by their bytes, so a NaN matches itself, and 0.0 and -0.0 get separate
    // tables.
    std::size_t t = 0;
    while (t < ranges.size() && std::memcmp(&ranges[t], &s_.channelRange[c], sizeof(double)) != 0) ++t;
    if (t == ranges.size()) {
      ranges.push_back(s_.channelRange[c]);
      // Zeroed (length 0: not formatted yet), touched only where codes occur.
      tables_.emplace_back(static_cast<unsigned char*>(std::calloc(codes, slotBytes_)));
      if (!tables_.back()) throw std::bad_alloc();
    }
    channelTable_[c] = tables_[t].get();
  }
}

void Conversion::Publish(std::uint64_t wordsDone) {
  if (progress_ == nullptr) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start_)
                           .count();
  // The values are stored one by one without ordering, so a reader may see a new percentage beside
  // an old row count.
  progress_->progressPercent.store(ProgressPercent(wordsDone, totalWords_), std::memory_order_relaxed);
  progress_->remainingSeconds.store(RemainingSeconds(wordsDone, totalWords_, static_cast<std::uint64_t>(elapsed)),
                                    std::memory_order_relaxed);
  progress_->rowsDone.store(rows_, std::memory_order_relaxed);
  progress_->fileIndex.store(fileIndex_, std::memory_order_relaxed);
}

// Appends the text of one buffer of words to the held text and hands it over in pieces. Word and
// slot size are template arguments so that the copies in the loop have constant sizes. The
// position within row, piece and file is kept in members between calls.
template <int WordBytes, std::size_t SlotBytes>
Conversion::Step Conversion::ProcessBlock(const unsigned char* data, std::uint64_t words) {
  // Words between two progress reports: fewer for inputs up to 10 MiB. The first word of a block
  // reports as well, as nextPublish starts at 0.
  const std::uint64_t step = inputSize_ <= 10485760ull ? 10000 : 100000;
  const bool firstColumn = s_.writeFirstColumn;
  const bool counting = counting_;
  const bool dividerInSlot = dividerInSlot_;
  const bool split = s_.splitFiles;
  const std::uint64_t linesInFile = s_.linesInFile;
  const std::uint64_t total = totalWords_;
  const std::uint32_t channels = channels_;
  const char* divider = divider_.data();
  const std::size_t dividerLength = dividerLength_;
  const std::size_t maxRow = maxRowBytes_;
  unsigned char* tables[kMaxChannels];
  std::memcpy(tables, channelTable_, sizeof tables);

  // The loop keeps its state in locals (text written through char pointers
  // could alias any member); the members are brought up to date around every
  // call out of the loop.
  std::uint32_t channel = channel_;
  std::uint64_t rows = rows_;
  std::uint64_t done = wordsDone_;
  std::uint64_t rowsInPiece = rowsInPiece_;
  std::uint64_t rowsInFile = rowsInFile_;
  char* out = held_.End();
  const char* roomEnd = held_.RoomEnd(maxRow);
  const auto save = [&] {
    channel_ = channel;
    rows_ = rows;
    wordsDone_ = done;
    rowsInPiece_ = rowsInPiece;
    rowsInFile_ = rowsInFile;
    held_.SetEnd(out);
  };
  // Needed after Flush, which swaps the storage, and after Reserve, which may move it; the old
  // pointers would write into a buffer that is no longer held.
  const auto load = [&] {
    out = held_.End();
    roomEnd = held_.RoomEnd(maxRow);
  };
  const auto fail = [&](ConversionFailure failure) {
    failure_ = failure;
    error_ = output_.Error();
    return Step::Fail;
  };

  std::uint64_t nextPublish = 0;
  for (std::uint64_t i = 0; i < words; ++i) {
    // Tested before each word, so a stop may fall inside a row. The text held then is not handed
    // over, which keeps a broken row out of the file.
    if (stop_.IsSet()) {
      save();
      return Step::Stop;
    }
    if (i == nextPublish) {
      save();
      Publish(done);
      nextPublish += step;
    }
    const std::uint32_t word = LoadWord(data + i * WordBytes, WordBytes);
    if (channel == 0) {
      // Room is tested once per row, since maxRow covers the longest row including the overshoot
      // of the fixed-size copies.
      if (out > roomEnd) {
        save();
        held_.Reserve(maxRow);
        load();
      }
      if (firstColumn) {
        if (counting) {
          rowNumber_.CopyTo(out);
          out += rowNumber_.Length();
        } else {
          // The row index runs on through split files, so the first column does not start again in
          // a new file.
          out += formater_->Format(rows, out);
        }
        std::memcpy(out, divider, dividerLength <= kSlotBytes ? kSlotBytes : dividerLength);  // padded
        out += dividerLength;
      }
    }
    if constexpr (SlotBytes != 0) {
      // With 8-byte slots the text of word 3 starts at byte 24 and its length is in byte 31. A
      // length of 0 means not formatted yet.
      unsigned char* slot = tables[channel] + static_cast<std::size_t>(word) * SlotBytes;
      unsigned length = slot[SlotBytes - 1];
      if (length == 0) length = FillSlot<SlotBytes>(slot, word, channel);
      // Copies the whole slot at a fixed size; what lies past the length is overwritten by the
      // next text or not counted.
      std::memcpy(out, slot, SlotBytes);
      out += length;
    } else {
      out += ValueText(word, channel, out);
    }
    if (SlotBytes == 0 || !dividerInSlot) {
      if (dividerLength == 1) {
        *out = divider[0];
      } else {
        std::memcpy(out, divider, dividerLength <= kSlotBytes ? kSlotBytes : dividerLength);  // padded
      }
      out += dividerLength;
    }
    bool pieceDone = false;
    bool newFileDue = false;
    if (++channel == channels) {
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
      ++rows;
      channel = 0;
      // A new file does not restart this count: with 150 lines per file, text goes out after row
      // 150 for the file and again after row 200 for the piece.
      if (++rowsInPiece == kRowsPerWrite) {
        rowsInPiece = 0;
        pieceDone = true;
      }
      if (split && ++rowsInFile == linesInFile) {
        rowsInFile = 0;
        newFileDue = true;
      }
      if (counting) rowNumber_.Increment();
    }
    ++done;
    // The held text goes out in pieces of whole rows: every 200 rows, at the
    // last word and before a new file.
    newFileDue = newFileDue && done < total;
    // The last word never opens another file: 400 rows at 200 lines per file make two files and no
    // third with a header alone.
    if (pieceDone || done == total || newFileDue) {
      save();
      if (!Flush()) return fail(ConversionFailure::Write);
      if (newFileDue) {
        // The writer must be idle before the descriptor is closed and replaced; after Drain this
        // thread may also write the header itself.
        if (!writer_->Drain() || !output_.Close()) return fail(ConversionFailure::Write);
        ++fileIndex_;
        const ConversionFailure opened = output_.Open(OutputName(fileIndex_), input_.Stat());
        if (opened != ConversionFailure::None) return fail(opened);
        if (s_.writeHeader && !output_.Write(header_.data(), header_.size())) {
          return fail(ConversionFailure::Write);
        }
      }
      load();
    }
  }
  save();
  return Step::Go;
}

ConversionOutcome Conversion::Run(const EngineTuning& tuning) {
  if (!ValidSettings(s_)) return Fail(ConversionFailure::InvalidSettings, 0);
  const int wordBytes = s_.wordBits / 8;

  formater_ = MakeTimeFormater(s_.firstColumnKind, s_.samplePeriod, separator_);
  // The input is opened first, because the output is compared with it before being emptied.
  if (!input_.Open(s_.inputFileName)) return Fail(ConversionFailure::InputOpen, input_.Error());
  const ConversionFailure opened = output_.Open(OutputName(0), input_.Stat());
  if (opened != ConversionFailure::None) return Fail(opened, output_.Error());

  inputSize_ = static_cast<std::uint64_t>(input_.Stat().st_size);
  // Bytes after the last whole word are dropped: 7 bytes of 16-bit words give 3 words. An empty
  // input gives 0, the loop is skipped and the output has at most its header.
  totalWords_ = inputSize_ / static_cast<std::uint64_t>(wordBytes);

  std::size_t bufferBytes = 0;
  std::unique_ptr<char[]> buffer(
      AllocateReadBuffer(tuning.readBufferBytes, tuning.minimumReadBufferBytes, bufferBytes));
  if (!buffer) return Fail(ConversionFailure::Memory, ENOMEM);
  // Keeps a word from being split between two reads: 1001 bytes become 1000 for 16-bit words. A
  // buffer below one word becomes 0 and counts as missing memory.
  bufferBytes -= bufferBytes % static_cast<std::size_t>(wordBytes);
  if (bufferBytes == 0) return Fail(ConversionFailure::Memory, ENOMEM);

  // Upper bound of one row, with kSlotBytes per text for the fixed-size copies. Two channels, a
  // divider of 1 and no first column give 2 * (26 + 1 + 32) + 2 = 120 bytes.
  maxRowBytes_ = (s_.writeFirstColumn ? kMaxFirstColumnText + dividerLength_ + kSlotBytes : 0) +
                 channels_ * (kMaxValueText + dividerLength_ + kSlotBytes) + 2;
  // Frame numbers are counted up in place and bypass the formatter; kinds beyond
  // kFirstColumnTimeOfDay are counted too.
  counting_ = s_.writeFirstColumn && (s_.firstColumnKind == kFirstColumnCounts || s_.firstColumnKind > kFirstColumnTimeOfDay);
  held_.Reserve(maxRowBytes_ * (kRowsPerWrite + 1));
  PrepareTables();

  header_ = HeaderLine();
  if (s_.writeHeader && !output_.Write(header_.data(), header_.size())) {
    return Fail(ConversionFailure::Write, output_.Error());
  }
  // Started after the first header, which this thread writes directly.
  writer_.emplace(output_);
  start_ = std::chrono::steady_clock::now();
  if (progress_) progress_->remainingSeconds.store(0, std::memory_order_relaxed);

  while (wordsDone_ < totalWords_) {
    const long long got = input_.Read(buffer.get(), bufferBytes);
    if (got < 0) {
      writer_->Drain();
      return Fail(ConversionFailure::Read, input_.Error());
    }
    if (got == 0) break;
    std::uint64_t words = static_cast<std::uint64_t>(got) / static_cast<std::uint64_t>(wordBytes);
    // The file may have grown since it was measured; the surplus is left out, so that done ==
    // total still marks the last word.
    if (words > totalWords_ - wordsDone_) words = totalWords_ - wordsDone_;
    const auto* data = reinterpret_cast<const unsigned char*>(buffer.get());
    Step step;
    // Word bytes times 100 plus slot bytes: 16-bit words with 16-byte slots give 216. Words of 32
    // bits give 400 and take the default.
    switch (wordBytes * 100 + static_cast<int>(slotBytes_)) {
      case 108: step = ProcessBlock<1, 8>(data, words); break;
      case 116: step = ProcessBlock<1, 16>(data, words); break;
      case 132: step = ProcessBlock<1, 32>(data, words); break;
      case 208: step = ProcessBlock<2, 8>(data, words); break;
      case 216: step = ProcessBlock<2, 16>(data, words); break;
      case 232: step = ProcessBlock<2, 32>(data, words); break;
      default: step = ProcessBlock<4, 0>(data, words); break;
    }
    if (step != Step::Go) {
      // What was handed to the writer is written also after a stop or a failure.
      const bool written = writer_->Drain();
      if (step == Step::Fail) return Fail(failure_, error_);
      // A stopped run whose queued text could not be written is reported as failed, not as
      // stopped.
      if (!written) return Fail(ConversionFailure::Write, output_.Error());
      ConversionOutcome outcome;
      outcome.status = ConversionStatus::Stopped;
      return outcome;
    }
    if (static_cast<std::size_t>(got) < bufferBytes) break;  // the end of the file
  }
  // The input ended before its measured size: keep what was converted.
  if (!Flush() || !writer_->Drain() || !output_.Close()) return Fail(ConversionFailure::Write, output_.Error());
  return ConversionOutcome{};
}

}  // namespace

// Rounds down: 1 word of 3 gives 33. Without words there is nothing to divide by, and the result
// is 0.
std::int32_t ProgressPercent(std::uint64_t wordsDone, std::uint64_t totalWords) {
  if (totalWords == 0) return 0;
  // Words done times 100 fits 64 bits for any file; the quotient is at most 100.
  return static_cast<std::int32_t>(wordsDone * 100 / totalWords);
}

// Assumes the average speed so far. With 250 of 1000 words done in 500 ms the speed is 0.5 words
// per ms, so the other 750 need 1500 ms and the result is 1.5. Before any measurable progress it
// is 0.
double RemainingSeconds(std::uint64_t wordsDone, std::uint64_t totalWords, std::uint64_t elapsedMs) {
  if (elapsedMs == 0 || wordsDone == 0 || wordsDone > totalWords) return 0;
  return static_cast<double>(totalWords - wordsDone) /
         (static_cast<double>(wordsDone) / static_cast<double>(elapsedMs)) * 0.001;
}

std::string SplitFileName(const std::string& outputName, std::uint64_t index) {
  const std::size_t slash = outputName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = outputName.rfind('.');
  // A dot in a folder name is no extension: "/a.b/out" with index 3 gives "/a.b/out_000003", while
  // "out.txt" with 12 gives "out_000012.txt". Numbers above six digits are kept whole.
  if (dot == std::string::npos || dot < nameStart) dot = outputName.size();
  char number[24];
  std::size_t length = FormatUnsigned(index, number);
  std::string digits(number, length);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return outputName.substr(0, dot) + "_" + digits + outputName.substr(dot);
}

// Halves the size until an allocation succeeds, then tries the minimum itself: 1000 with a minimum
// of 300 tries 1000, 500 and, as 250 is too small, 300. The caller owns the array and frees it
// with delete[]; on failure it gets null and obtained is 0.
char* AllocateReadBuffer(std::size_t desired, std::size_t minimum, std::size_t& obtained) {
  std::size_t size = desired;
  for (;;) {
    char* p = new (std::nothrow) char[size];
    if (p != nullptr) {
      obtained = size;
      return p;
    }
    if (size / 2 >= minimum && size / 2 > 0) {
      size /= 2;
    } else {
      break;
    }
  }
  char* p = minimum > 0 ? new (std::nothrow) char[minimum] : nullptr;
  obtained = p ? minimum : 0;
  return p;
}

// By the time a catch block runs, the Conversion is destroyed, its writer joined and its files
// closed, so nothing is being written any more when the failure is returned.
ConversionOutcome Convert(const ConversionSettings& settings, const StopEvent& stop,
                          ConvertationParameters* progress, const EngineTuning& tuning) {
  try {
    Conversion conversion(settings, stop, progress);
    return conversion.Run(tuning);
  } catch (const std::bad_alloc&) {
    return Failure(ConversionFailure::Memory, ENOMEM);
  } catch (...) {
    return Failure(ConversionFailure::Unexpected);
  }
}

// Stays set until Reset, so a Wait that begins later returns at once.
void FinishedEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

void FinishedEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool FinishedEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

// Returns whether the event is set, so false means that the time ran out.
bool FinishedEvent::Wait(unsigned milliseconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set_; });
}

// Waits without a limit: the thread uses members of this object and must not outlive them.
ConversionWorker::~ConversionWorker() {
  if (thread_.joinable()) {
    stop_.Set();
    thread_.join();
  }
}

// Must not be called from done, which runs on the worker thread that would be joined here.
bool ConversionWorker::Start(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning) {
  if (thread_.joinable()) {
    // A worker of an earlier run: it ends at its next word.
    stop_.Set();
    thread_.join();
  }
  // Reset only after the join; otherwise the earlier run could miss its stop.
  stop_.Reset();
  finished_.Reset();
  // Set before the thread exists, since a short run may already have cleared it by the time
  // StartThread returns.
  job_.running.store(true);
  try {
    StartThread(std::move(done), tuning);
  } catch (const std::system_error& e) {
    ConversionOutcome outcome = Failure(ConversionFailure::Unexpected);
    // In this case done is not called; the cause is found in Outcome alone.
    outcome.errorCode = QOR_API_THREAD_CANTCREATE | (WinErrorFromErrno(e.code().value()) & 0xFFFFu);
    {
      std::lock_guard<std::mutex> lock(outcomeMutex_);
      outcome_ = outcome;
    }
    job_.running.store(false);
    finished_.Set();
    return false;
  }
  return true;
}

void ConversionWorker::StartThread(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning) {
  // The settings are copied into the thread, so changes to the job during the run do not reach it.
  thread_ = std::thread([this, settings = job_.Settings(), done = std::move(done), tuning]() {
    // A write past the process's file-size limit fails with EFBIG instead of
    // ending the program.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ConversionOutcome outcome = Convert(settings, stop_, &job_, tuning);
    {
      std::lock_guard<std::mutex> lock(outcomeMutex_);
      outcome_ = outcome;
    }
    if (done) {
      try {
        done(outcome);
      } catch (...) {
        // the caller's report must not end the program
      }
    }
    job_.running.store(false);
    job_.remainingSeconds.store(0);
    job_.fileIndex.store(0);
    job_.rowsDone.store(0);
    // Comes last, so whoever sees it set finds the outcome stored, done returned and the progress
    // cleared.
    finished_.Set();
  });
}

bool ConversionWorker::Stop(unsigned milliseconds) {
  bool ended = true;
  if (thread_.joinable()) {
    stop_.Set();
    ended = finished_.Wait(milliseconds);
    // After a timeout the thread stays joinable and the stop stays set, so a later Reap, Stop,
    // Start or the destructor can still collect it.
    if (ended) thread_.join();
  }
  job_.running.store(false);
  return ended;
}

// Collects an ended thread without waiting for a running one; the join lasts at most for the
// thread's final steps after finished_ was set.
bool ConversionWorker::Reap() {
  if (!thread_.joinable()) return true;
  if (!finished_.IsSet()) return false;
  thread_.join();
  return true;
}

// Returns a copy taken under the lock, as the worker may be storing a new outcome at the same
// time.
ConversionOutcome ConversionWorker::Outcome() const {
  std::lock_guard<std::mutex> lock(outcomeMutex_);
  return outcome_;
}

}  // namespace converter
