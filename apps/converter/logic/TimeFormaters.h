// Texts of the table's first column: the frame number or its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace converter {

// Longest first-column text a formatter writes.
constexpr std::size_t kMaxFirstColumnText = 32;

enum FirstColumnKind : std::uint32_t {
  kFirstColumnCounts = 0,
  kFirstColumnSeconds = 1,
  kFirstColumnMilliSeconds = 2,
  kFirstColumnMicroSeconds = 3,
  kFirstColumnTimeOfDay = 4,
};

class AbstractTimeFormater {
 public:
  // Writes the text for row number `row` (at most kMaxFirstColumnText bytes,
  // no terminator) and returns its length.
  virtual std::size_t Format(std::uint64_t row, char* out) = 0;
  virtual ~AbstractTimeFormater() = default;
};

// The row number as a decimal integer.
class TimeFormaterCounts final : public AbstractTimeFormater {
 public:
  std::size_t Format(std::uint64_t row, char* out) override;
};

// row * period (seconds), scaled by 1, 1000 or 1000000, in the general form.
class TimeFormaterSeconds : public AbstractTimeFormater {
 public:
  TimeFormaterSeconds(double period, char separator) : period_(period), separator_(separator) {}
  std::size_t Format(std::uint64_t row, char* out) override;

 protected:
  double period_;
  char separator_;
};

class TimeFormaterMilliSeconds final : public TimeFormaterSeconds {
 public:
  using TimeFormaterSeconds::TimeFormaterSeconds;
  std::size_t Format(std::uint64_t row, char* out) override;
};

class TimeFormaterMicroSeconds final : public TimeFormaterSeconds {
 public:
  using TimeFormaterSeconds::TimeFormaterSeconds;
  std::size_t Format(std::uint64_t row, char* out) override;
};

// The time row * period to the nearest millisecond as "hh.nn.ss.zzz"; the
// hours wrap after a day.
class TimeFormaterFullTime final : public AbstractTimeFormater {
 public:
  explicit TimeFormaterFullTime(double period) : period_(period) {}
  std::size_t Format(std::uint64_t row, char* out) override;
  double LastTime() const { return lastTime_; }

 private:
  double period_;
  double lastTime_ = 0;  // days
};

// The formatter for a first-column kind; unknown kinds count frames.
std::unique_ptr<AbstractTimeFormater> MakeTimeFormater(std::uint32_t kind, double period, char separator);

}  // namespace converter
