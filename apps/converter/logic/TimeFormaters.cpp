/*
 * Turns a row number into the first column's text: the number itself, the elapsed time in one of
 * three units, or the time of day. MakeTimeFormater picks the class from the kind; Format then
 * fills the caller's buffer and returns the length. Only the time-of-day class changes state in
 * Format, keeping the last time in days.
 */
#include "apps/converter/logic/TimeFormaters.h"

#include <cmath>

#include "apps/converter/logic/NumberText.h"

namespace converter {

std::size_t TimeFormaterCounts::Format(std::uint64_t row, char* out) {
  return FormatUnsigned(row, out);
}

std::size_t TimeFormaterSeconds::Format(std::uint64_t row, char* out) {
  return FormatGeneral(static_cast<double>(row) * period_, separator_, out);
}

std::size_t TimeFormaterMilliSeconds::Format(std::uint64_t row, char* out) {
  return FormatGeneral(static_cast<double>(row) * period_ * 1000.0, separator_, out);
}

std::size_t TimeFormaterMicroSeconds::Format(std::uint64_t row, char* out) {
  return FormatGeneral(static_cast<double>(row) * period_ * 1000000.0, separator_, out);
}

std::size_t TimeFormaterFullTime::Format(std::uint64_t row, char* out) {
  // Row 90061 at a period of 1 s is one day and 3661 s; the whole day falls away below and the
  // text is 01.01.01.000.
  lastTime_ = static_cast<double>(row) * period_ / 3600.0 / 24.0;
  constexpr long long kMsPerDay = 86400000;
  long long ms = 0;
  // An infinite or undefined time leaves ms at 0, since llround has no defined result for it.
  if (std::isfinite(lastTime_)) {
    // Only the time of day is shown: take the day fraction, then round.
    const double fraction = lastTime_ - std::floor(lastTime_);
    ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    // Rounding can reach the whole day: a fraction of 0.999999999 gives 86400000, which must wrap
    // to 0 or the hours would read 24.
    if (ms >= kMsPerDay) ms -= kMsPerDay;
    if (ms < 0) ms = 0;
  }
  const int parts[4] = {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                        static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
  char* p = out;
  for (int i = 0; i < 3; ++i) {
    *p++ = static_cast<char>('0' + parts[i] / 10);
    *p++ = static_cast<char>('0' + parts[i] % 10);
    *p++ = '.';
  }
  *p++ = static_cast<char>('0' + parts[3] / 100);
  *p++ = static_cast<char>('0' + parts[3] / 10 % 10);
  *p++ = static_cast<char>('0' + parts[3] % 10);
  return static_cast<std::size_t>(p - out);
}

std::unique_ptr<AbstractTimeFormater> MakeTimeFormater(std::uint32_t kind, double period, char separator) {
  switch (kind) {
    case kFirstColumnSeconds:
      return std::make_unique<TimeFormaterSeconds>(period, separator);
    case kFirstColumnMilliSeconds:
      return std::make_unique<TimeFormaterMilliSeconds>(period, separator);
    case kFirstColumnMicroSeconds:
      return std::make_unique<TimeFormaterMicroSeconds>(period, separator);
    case kFirstColumnTimeOfDay:
      return std::make_unique<TimeFormaterFullTime>(period);
    default:
      return std::make_unique<TimeFormaterCounts>();
  }
}

}  // namespace converter
