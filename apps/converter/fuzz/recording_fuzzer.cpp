// Fuzz target of the conversion: any bytes as a raw recording, converted with
// settings taken from its first bytes. The table must have one line per frame
// (and the header), and the fast number texts must equal the rule's texts.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/converter/logic/ConversionEngine.h"
#include "apps/converter/logic/NumberText.h"

namespace {

// The process id in the name keeps fuzz processes running side by side from overwriting each
// other's files.
std::string ScratchName(const char* what) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/qor-converter-fuzz-" + std::to_string(::getpid()) + what;
}

std::size_t CountLineEnds(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++count;
  return count;
}

}  // namespace

// Bytes 0 to 15 choose the value and the settings, and the rest is the recording. A broken
// expectation ends in abort(), which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace converter;
  if (size < 16) return 0;

  // The number texts: the first 8 bytes as a value.
  double value;
  std::memcpy(&value, data, sizeof value);
  const int precision = data[8] % 9;
  char fast[kMaxNumberText];
  char rule[kMaxNumberText];
  const std::size_t a = FormatFixed(value, precision, ',', fast);
  const std::size_t b = FormatFixedReference(value, precision, ',', rule);
  // Lengths are compared first, so memcmp only sees texts of equal length.
  if (a != b || std::memcmp(fast, rule, a) != 0 || a > kMaxNumberText) std::abort();

  static const std::string input = ScratchName(".dat");
  static const std::string output = ScratchName(".txt");
  // Runs once per process. The handler is registered after both names are constructed, so at exit
  // it runs before they are destroyed.
  static const bool cleanup = [] {
    std::atexit([] {
      std::remove(input.c_str());
      std::remove(output.c_str());
    });
    return true;
  }();
  (void)cleanup;
  if (FILE* f = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data + 16, 1, size - 16, f);
    std::fclose(f);
  } else {
    return 0;
  }
  ConversionSettings s;
  s.inputFileName = input;
  s.outputFileName = output;
  // Gives 8, 16 or 32 bits. Byte 0x81 is 129, 129 % 3 is 0, so it means signed 8-bit words.
  s.wordBits = static_cast<std::uint16_t>(8u << (data[9] % 3));
  s.wordBytes = static_cast<std::uint16_t>(s.wordBits / 8);
  s.isSigned = data[9] & 0x80;
  s.firstBit = static_cast<std::int8_t>(data[10]);
  s.alignShift = static_cast<std::int8_t>(data[11]);
  s.channelCount = 1u + data[12] % kMaxChannels;
  s.precision = data[13] % 9;
  s.pointSeparator = data[13] & 0x80;
  s.firstColumnKind = data[14] % 6;
  s.writeFirstColumn = data[14] & 0x40;
  s.writeHeader = data[14] & 0x80;
  s.firstColumnTitle = "Отсчеты";
  // Zero to 11 semicolons, so an empty, a single-byte and a longer divider all occur.
  s.columnDivider = std::string(data[15] % 12, ';');
  s.samplePeriod = 1.0 / (1 + data[15]);
  for (std::uint32_t c = 0; c < kMaxChannels; ++c) {
    // Odd channels take the fuzzed value unless it is NaN or infinite; even ones get 10, 10/3, 2
    // and so on.
    s.channelRange[c] = std::isfinite(value) && c % 2 ? value : 10.0 / (1 + c);
  }
  StopEvent stop;
  EngineTuning tuning;
  // With 3 channels of 32-bit words, a 64-byte block holds 5 rows and one word, so a row continues
  // in the next block.
  tuning.readBufferBytes = tuning.minimumReadBufferBytes = 64;  // many block edges
  const ConversionOutcome outcome = Convert(s, stop, nullptr, tuning);
  if (outcome.status != ConversionStatus::Finished) std::abort();

  std::ifstream in(output, std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(in)), {});
  // Both divisions drop remainders, as an incomplete last row gets no line end: 11 bytes of 16-bit
  // words in 2 channels are 5 words, 2 frames.
  const std::size_t frames = (size - 16) / s.wordBytes / s.channelCount;
  if (CountLineEnds(table) != frames + (s.writeHeader ? 1 : 0)) std::abort();
  return 0;
}
