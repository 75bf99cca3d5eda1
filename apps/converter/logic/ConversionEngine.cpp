#include "apps/converter/logic/ConversionEngine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "apps/converter/logic/InputFile.h"
#include "apps/converter/logic/NumberText.h"
#include "apps/converter/logic/OutputWriter.h"
#include "apps/converter/logic/SampleDecoding.h"
#include "apps/converter/logic/TimeFormaters.h"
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
// How many rows ahead the whole-row loop fetches the cached texts.
constexpr std::uint64_t kPrefetchRows = 4;

// Longest value text of the fixed form (a 16-digit integer part after a
// carry, sign, separator and 8 decimals); the general form is shorter.
constexpr std::size_t kMaxValueText = 26;
// Cached value texts: slots of 8, 16 or 32 bytes holding the text (and the
// divider when it fits). A slot of 16 or 32 bytes has the length in its last
// byte; a slot of 8 is padded with zero bytes, which no text or divider put
// there holds, so its length is where the zeros start. Small slots keep the
// table of a 16-bit word in the processor's cache.
constexpr std::size_t kSlotBytes = 32;  // the largest slot and the divider's padding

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
  return code | (systemError != 0 ? (WinErrorFromErrno(systemError) & 0xFFFFu) : 0u);
}

}  // namespace

ConversionOutcome FailureOutcome(ConversionFailure failure, int systemError) {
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

namespace {

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};

// The divider with room after it for fixed-size copies.
std::string PaddedDivider(const std::string& divider) {
  std::string padded = divider;
  padded.append(kSlotBytes, '\0');
  return padded;
}

bool ValidSettings(const ConversionSettings& s) {
  if (s.wordBits != 8 && s.wordBits != 16 && s.wordBits != 32) return false;
  if (s.channelCount < 1 || s.channelCount > kMaxChannels) return false;
  if (s.precision < 0 || s.precision > kMaxPrecision) return false;
  if (s.splitFiles && s.linesInFile < 1) return false;
  return true;
}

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
  enum class Step { Go, Stop, Fail };

  ConversionOutcome Fail(ConversionFailure failure, int error) {
    ConversionOutcome outcome = FailureOutcome(failure, error);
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
    if (length >= SlotBytes + (SlotBytes == 8 ? 1 : 0)) throw std::logic_error("value text longer than its slot");
    std::memcpy(slot, text, length);  // a slot of 8 stays padded with zeros
    if constexpr (SlotBytes != 8) slot[SlotBytes - 1] = static_cast<unsigned char>(length);
    return static_cast<unsigned>(length);
  }
  // Copies the cached text of `word` of `channel` (formatted when it is not
  // there yet) to out, SlotBytes bytes, and returns its length.
  template <std::size_t SlotBytes>
  unsigned CopySlot(unsigned char* slot, std::uint32_t word, std::uint32_t channel, char* out) const {
    if constexpr (SlotBytes == 8) {
      std::uint64_t text;
      std::memcpy(&text, slot, sizeof text);
      if (text == 0) [[unlikely]] {
        FillSlot<8>(slot, word, channel);
        std::memcpy(&text, slot, sizeof text);
      }
      std::memcpy(out, &text, sizeof text);
      return static_cast<unsigned>(63 ^ __builtin_clzll(text)) / 8 + 1;  // the text's bytes are not zero
    } else {
      unsigned length = slot[SlotBytes - 1];
      if (length == 0) [[unlikely]]
        length = FillSlot<SlotBytes>(slot, word, channel);
      std::memcpy(out, slot, SlotBytes);
      return length;
    }
  }
  // The divider after a column: one byte, or a fixed-size copy of the padded
  // divider (a call to copy a length known only here would cost more).
  char* PutDivider(char* out) const {
    const std::size_t length = dividerLength_;
    if (length == 1) {
      *out = divider_[0];
    } else if (length <= kSlotBytes) {
      std::memcpy(out, divider_.data(), kSlotBytes);
    } else {
      std::memcpy(out, divider_.data(), length);
    }
    return out + length;
  }
  // The values of a whole row and their dividers from the cached texts. The
  // state is passed by value, so that it stays in registers while the text
  // is written through a char pointer.
  template <int WordBytes, std::size_t SlotBytes>
  char* WriteRowValues(char* out, const unsigned char* row, const unsigned char* ahead, unsigned char* const* tables,
                       std::uint32_t channels, bool dividerInSlot) const {
    const char dividerChar = divider_[0];
    const std::size_t dividerLength = dividerLength_;
    const auto value = [&](std::uint32_t c) {
      __builtin_prefetch(tables[c] + static_cast<std::size_t>(LoadWord(ahead + c * WordBytes, WordBytes)) * SlotBytes);
      const std::uint32_t word = LoadWord(row + c * WordBytes, WordBytes);
      out += CopySlot<SlotBytes>(tables[c] + static_cast<std::size_t>(word) * SlotBytes, word, c, out);
      if (!dividerInSlot) {
        if (dividerLength == 1) {
          *out++ = dividerChar;
        } else {
          out = PutDivider(out);
        }
      }
    };
    std::uint32_t c = 0;
    for (; c + 4 <= channels; c += 4) {
      value(c);
      value(c + 1);
      value(c + 2);
      value(c + 3);
    }
    for (; c < channels; ++c) value(c);
    return out;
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
  std::optional<PieceWriter> writer_;  // after the file it writes
  std::string header_;
  std::size_t maxRowBytes_ = 0;

  // Value texts of 8- and 16-bit words by word, one table per distinct range.
  std::vector<std::unique_ptr<unsigned char, FreeDeleter>> tables_;
  unsigned char* channelTable_[kMaxChannels] = {};
  bool dividerInSlot_ = false;
  std::size_t slotBytes_ = 0;

  std::uint64_t inputSize_ = 0;
  std::uint64_t totalWords_ = 0;
  std::uint64_t wordsDone_ = 0;
  std::uint64_t rows_ = 0;
  std::uint64_t fileIndex_ = 0;
  std::uint32_t channel_ = 0;
  std::uint64_t rowsInPiece_ = 0;
  std::uint64_t rowsInFile_ = 0;
  bool counting_ = false;  // the first column counts frames
  RowNumberText rowNumber_;
  std::chrono::steady_clock::time_point start_;
  ConversionFailure failure_ = ConversionFailure::None;
  int error_ = 0;
};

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
      if (!(std::fabs(volts) < 1e15)) longest = kMaxValueText;
      longest = std::max(longest, FormatFixed(volts, s_.precision, separator_, text));
    }
  }
  const bool dividerWithoutZero = s_.columnDivider.find('\0') == std::string::npos;
  if (longest + dividerLength_ <= 8 && dividerWithoutZero) {
    slotBytes_ = 8, dividerInSlot_ = true;
  } else if (longest <= 8) {
    slotBytes_ = 8, dividerInSlot_ = false;
  } else if (longest + dividerLength_ <= 15) {
    slotBytes_ = 16, dividerInSlot_ = true;
  } else if (longest <= 15) {
    slotBytes_ = 16, dividerInSlot_ = false;
  } else {
    slotBytes_ = 32, dividerInSlot_ = longest + dividerLength_ <= 31;
  }
  const std::size_t codes = std::size_t{1} << s_.wordBits;
  std::vector<double> ranges;
  for (std::uint32_t c = 0; c < channels_; ++c) {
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
  progress_->progressPercent.store(ProgressPercent(wordsDone, totalWords_), std::memory_order_relaxed);
  progress_->remainingSeconds.store(RemainingSeconds(wordsDone, totalWords_, static_cast<std::uint64_t>(elapsed)),
                                    std::memory_order_relaxed);
  progress_->rowsDone.store(rows_, std::memory_order_relaxed);
  progress_->fileIndex.store(fileIndex_, std::memory_order_relaxed);
}

template <int WordBytes, std::size_t SlotBytes>
Conversion::Step Conversion::ProcessBlock(const unsigned char* data, std::uint64_t words) {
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
  const char dividerChar = divider[0];  // kept in a register: the text written could alias the divider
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
  RowNumberText number = rowNumber_;
  char* out = held_.End();
  const char* roomEnd = held_.RoomEnd(maxRow);
  const auto save = [&] {
    channel_ = channel;
    rows_ = rows;
    wordsDone_ = done;
    rowsInPiece_ = rowsInPiece;
    rowsInFile_ = rowsInFile;
    rowNumber_ = number;
    held_.SetEnd(out);
  };
  const auto load = [&] {
    out = held_.End();
    roomEnd = held_.RoomEnd(maxRow);
  };
  const auto fail = [&](ConversionFailure failure) {
    failure_ = failure;
    error_ = output_.Error();
    return Step::Fail;
  };

  // The end of a row: its line end, the counts, and the hand-over of the
  // held text every 200 rows, at the last word and before a new file.
  // Returns false when that failed (failure_ is set).
  const auto endRow = [&](bool& pieceDone, bool& newFileDue) {
    out[0] = '\r';
    out[1] = '\n';
    out += 2;
    ++rows;
    channel = 0;
    if (++rowsInPiece == kRowsPerWrite) {
      rowsInPiece = 0;
      pieceDone = true;
    }
    if (split && ++rowsInFile == linesInFile) {
      rowsInFile = 0;
      newFileDue = true;
    }
    if (counting) number.Increment();
  };
  const auto handOver = [&](bool newFileDue) {
    save();
    if (!Flush()) return fail(ConversionFailure::Write);
    if (newFileDue) {
      if (!writer_->Drain() || !output_.Close()) return fail(ConversionFailure::Write);
      ++fileIndex_;
      const ConversionFailure opened = output_.Open(OutputName(fileIndex_), input_.Stat());
      if (opened != ConversionFailure::None) return fail(opened);
      if (s_.writeHeader && !output_.Write(header_.data(), header_.size())) {
        return fail(ConversionFailure::Write);
      }
    }
    load();
    return Step::Go;
  };
  const auto putDivider = [&] {
    if (dividerLength == 1) {
      *out++ = dividerChar;
    } else {
      out = PutDivider(out);
    }
  };
  const auto firstColumnText = [&] {
    if (counting) {
      out += number.Write(out);
    } else {
      out += formater_->Format(rows, out);
    }
    putDivider();
  };

  std::uint64_t nextPublish = 0;
  for (std::uint64_t i = 0; i < words;) {
    if (stop_.IsSet()) {
      save();
      return Step::Stop;
    }
    if (i == nextPublish) {
      save();
      Publish(done);
      nextPublish += step;
    }
    if constexpr (SlotBytes != 0) {
      // Whole rows at once, up to the next progress report: the per-word
      // checks are made once a row, the counts once for the rows up to the
      // next hand-over or new file.
      const std::uint64_t limit = std::min(words, nextPublish);
      if (channel == 0 && limit - i >= channels) {
        const std::size_t rowBytes = static_cast<std::size_t>(channels) * WordBytes;
        // The texts of a row a few rows on are fetched while this one is
        // written: the table of a 16-bit word is larger than the nearest
        // cache. Near the end of the words the row itself is fetched again.
        const std::uint64_t aheadWords = (kPrefetchRows + 1) * channels;
        do {
          std::uint64_t run = std::min<std::uint64_t>((limit - i) / channels, kRowsPerWrite - rowsInPiece);
          if (split) run = std::min(run, linesInFile - rowsInFile);
          if (out > held_.RoomEnd(maxRow * run)) {
            save();
            held_.Reserve(maxRow * run);
            load();
          }
          // The text pointer and the row number in locals of this loop alone
          // stay in registers while the text is written.
          char* p = out;
          RowNumberText rowNumber = number;
          const unsigned char* row = data + i * WordBytes;
          bool stopped = false;
          for (std::uint64_t n = 0, w = i; n < run; ++n, row += rowBytes, w += channels) {
            const unsigned char* ahead = limit - w >= aheadWords ? row + kPrefetchRows * rowBytes : row;
            if (firstColumn) {
              if (counting) {
                p += rowNumber.Write(p);
                rowNumber.Increment();
              } else {
                p += formater_->Format(rows + n, p);
              }
              if (dividerLength == 1) {
                *p++ = dividerChar;
              } else {
                p = PutDivider(p);
              }
            }
            p = WriteRowValues<WordBytes, SlotBytes>(p, row, ahead, tables, channels, dividerInSlot);
            p[0] = '\r';
            p[1] = '\n';
            p += 2;
            // The last row of the run is followed by its hand-over first.
            if (n + 1 < run && stop_.IsSet()) [[unlikely]] {
              run = n + 1;
              stopped = true;
            }
          }
          out = p;
          number = rowNumber;
          i += run * channels;
          done += run * channels;
          rows += run;
          bool pieceDone = false;
          bool newFileDue = false;
          if ((rowsInPiece += run) == kRowsPerWrite) {
            rowsInPiece = 0;
            pieceDone = true;
          }
          if (split && (rowsInFile += run) == linesInFile) {
            rowsInFile = 0;
            newFileDue = true;
          }
          if (stopped) {  // within the run: no piece or file was complete
            save();
            return Step::Stop;
          }
          newFileDue = newFileDue && done < total;
          if (pieceDone || done == total || newFileDue) {
            if (handOver(newFileDue) == Step::Fail) return Step::Fail;
          }
          if (stop_.IsSet()) {
            save();
            return Step::Stop;
          }
        } while (limit - i >= channels);
        continue;
      }
    }
    const std::uint32_t word = LoadWord(data + i * WordBytes, WordBytes);
    if (channel == 0) {
      if (out > roomEnd) {
        save();
        held_.Reserve(maxRow);
        load();
      }
      if (firstColumn) firstColumnText();
    }
    if constexpr (SlotBytes != 0) {
      out += CopySlot<SlotBytes>(tables[channel] + static_cast<std::size_t>(word) * SlotBytes, word, channel, out);
    } else {
      out += ValueText(word, channel, out);
    }
    if (SlotBytes == 0 || !dividerInSlot) putDivider();
    bool pieceDone = false;
    bool newFileDue = false;
    if (++channel == channels) endRow(pieceDone, newFileDue);
    ++done;
    ++i;
    newFileDue = newFileDue && done < total;
    if ((pieceDone || done == total || newFileDue) && handOver(newFileDue) == Step::Fail) return Step::Fail;
  }
  save();
  return Step::Go;
}

ConversionOutcome Conversion::Run(const EngineTuning& tuning) {
  if (!ValidSettings(s_)) return Fail(ConversionFailure::InvalidSettings, 0);
  const int wordBytes = s_.wordBits / 8;

  formater_ = MakeTimeFormater(s_.firstColumnKind, s_.samplePeriod, separator_);
  if (!input_.Open(s_.inputFileName)) return Fail(ConversionFailure::InputOpen, input_.Error());
  const ConversionFailure opened = output_.Open(OutputName(0), input_.Stat());
  if (opened != ConversionFailure::None) return Fail(opened, output_.Error());

  inputSize_ = static_cast<std::uint64_t>(input_.Stat().st_size);
  totalWords_ = inputSize_ / static_cast<std::uint64_t>(wordBytes);

  const ReadBuffer buffer = AllocateReadBuffer(tuning.readBufferBytes, tuning.minimumReadBufferBytes);
  if (!buffer) return Fail(ConversionFailure::Memory, ENOMEM);
  std::size_t bufferBytes = buffer.Size();
  bufferBytes -= bufferBytes % static_cast<std::size_t>(wordBytes);
  if (bufferBytes == 0) return Fail(ConversionFailure::Memory, ENOMEM);

  maxRowBytes_ = (s_.writeFirstColumn ? kMaxFirstColumnText + dividerLength_ + kSlotBytes : 0) +
                 channels_ * (kMaxValueText + dividerLength_ + kSlotBytes) + 2;
  counting_ = s_.writeFirstColumn && (s_.firstColumnKind == kFirstColumnCounts || s_.firstColumnKind > kFirstColumnTimeOfDay);
  held_.Reserve(maxRowBytes_ * (kRowsPerWrite + 1));
  PrepareTables();

  header_ = HeaderLine();
  if (s_.writeHeader && !output_.Write(header_.data(), header_.size())) {
    return Fail(ConversionFailure::Write, output_.Error());
  }
  writer_.emplace(output_);
  start_ = std::chrono::steady_clock::now();
  if (progress_) progress_->remainingSeconds.store(0, std::memory_order_relaxed);

  while (wordsDone_ < totalWords_) {
    const long long got = input_.Read(buffer.Data(), bufferBytes);
    if (got < 0) {
      writer_->Drain();
      return Fail(ConversionFailure::Read, input_.Error());
    }
    if (got == 0) break;
    std::uint64_t words = static_cast<std::uint64_t>(got) / static_cast<std::uint64_t>(wordBytes);
    if (words > totalWords_ - wordsDone_) words = totalWords_ - wordsDone_;
    const auto* data = reinterpret_cast<const unsigned char*>(buffer.Data());
    Step step;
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

std::int32_t ProgressPercent(std::uint64_t wordsDone, std::uint64_t totalWords) {
  if (totalWords == 0) return 0;
  // Words done times 100 fits 64 bits for any file; the quotient is at most 100.
  return static_cast<std::int32_t>(wordsDone * 100 / totalWords);
}

double RemainingSeconds(std::uint64_t wordsDone, std::uint64_t totalWords, std::uint64_t elapsedMs) {
  if (elapsedMs == 0 || wordsDone == 0 || wordsDone > totalWords) return 0;
  return static_cast<double>(totalWords - wordsDone) /
         (static_cast<double>(wordsDone) / static_cast<double>(elapsedMs)) * 0.001;
}

std::string SplitFileName(const std::string& outputName, std::uint64_t index) {
  const std::size_t slash = outputName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = outputName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) dot = outputName.size();
  char number[24];
  std::size_t length = FormatUnsigned(index, number);
  std::string digits(number, length);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return outputName.substr(0, dot) + "_" + digits + outputName.substr(dot);
}

ConversionOutcome Convert(const ConversionSettings& settings, const StopEvent& stop,
                          ConvertationParameters* progress, const EngineTuning& tuning) {
  try {
    Conversion conversion(settings, stop, progress);
    return conversion.Run(tuning);
  } catch (const std::bad_alloc&) {
    return FailureOutcome(ConversionFailure::Memory, ENOMEM);
  } catch (...) {
    return FailureOutcome(ConversionFailure::Unexpected);
  }
}

}  // namespace converter
