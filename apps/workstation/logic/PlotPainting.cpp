/*
 * Turns view state into plain values for painting: axis limits with unit texts, frame-rate
 * figures, hidden-colour bits, and the lines and positions of measurement blocks. For those
 * blocks, InfoScale gives the factor from codes to the shown unit, ChannelInfoLines applies it to
 * one channel's statistics, and InfoBlockLines gives the height that placing and measuring count
 * on. FrameRate carries sums from one paint to the next; the other functions keep no state, though
 * ShowOnly and ShowAll change the caller's colours in place.
 */
#include "apps/workstation/logic/PlotPainting.h"

#include <algorithm>
#include <cmath>

#include "apps/workstation/logic/SiNumbers.h"

namespace vandrel {

namespace {

// A gain of 0 counts as 1, so callers can divide by the result without a check.
double Gain(std::uint32_t gain) { return gain == 0 ? 1.0 : static_cast<double>(gain); }

struct Label {
  const char* ru;
  const char* en;
};
// The order must match InfoContent::parameters and the values array in ChannelInfoLines, since one
// index serves all three.
constexpr Label kParameterLabels[5] = {{"Мин   = ", "Min   = "},
                                       {"Макс  = ", "Max   = "},
                                       {"Средн = ", "Avg   = "},
                                       {"СКО   = ", "Msr   = "},
                                       {"Uэфф  = ", "Ueff  = "}};
constexpr Label kMetricLabels[5] = {{"С/Ш+И = ", "SINAD = "},
                                    {"ЧЭР   = ", "ENB   = "},
                                    {"РДД   = ", "SFDR  = "},
                                    {"С/Ш   = ", "SNR   = "},
                                    {"Кги   = ", "THD   = "}};

}  // namespace

float TimeSpan(int points, double rate, int frequencyMode, int* k) {
  double x = rate > 0 ? points / rate : 0.0;
  if (frequencyMode == 1) x *= 0.5;
  if (frequencyMode == 2) x *= 0.25;
  int n = 0;
  // 2000 points at 1 MHz last 0.002 s: the first pass gives 2 (ms), the second 2000 (us), and k is
  // 2. The limit of three passes also ends the loop for a span of 0, and keeps k inside TimeUnit's
  // four units.
  while (x <= 9.0 && n < 3) {
    x *= 1000;
    ++n;
  }
  if (k != nullptr) *k = n;
  return static_cast<float>(x);
}

std::string TimeUnit(int k, int language) {
  static constexpr Label kUnits[4] = {{"сек", "sec"}, {"мс", "ms"}, {"мкс", "us"}, {"нс", "ns"}};
  const Label& u = kUnits[std::clamp(k, 0, 3)];
  return language == 1 ? u.ru : u.en;
}

TimeAxes TimeViewAxes(const TimeAxesInput& in) {
  TimeAxes a;
  const bool ru = in.language == 1;
  a.ranges.x0 = 0.0f;
  if (in.xScale == kXTime) {
    int k = 0;
    a.ranges.x1 = TimeSpan(in.points, in.rate, in.frequencyMode, &k);
    a.xUnit = TimeUnit(k, in.language);
  } else {
    a.ranges.x1 = static_cast<float>(in.points);
    a.xUnit = ru ? "отсч" : "bin";
  }
  // The index is checked against the 32 gains before it is used; without a valid channel or gain
  // table the volt scales take yFullScale unchanged.
  const bool validChannel = in.displayChannel >= 0 && in.displayChannel < 32 && in.gains != nullptr;
  float top = 0.0f;
  switch (in.yScale) {
    case kYVolts:
      top = validChannel ? static_cast<float>(in.inputRange / Gain(in.gains[in.displayChannel])) : in.yFullScale;
      a.yUnit = ru ? "В" : "V";
      break;
    case kYMillivolts:
      top = validChannel ? static_cast<float>(1000.0 * in.inputRange / Gain(in.gains[in.displayChannel]))
                         : in.yFullScale;
      a.yUnit = ru ? "мВ" : "mV";
      break;
    default:
      // With 16 bits the top is 2^15 = 32768 codes. The clamp keeps the exponent within 0 to 31.
      top = std::ldexp(1.0f, std::clamp(in.dataBits, 1, 32) - 1);
      a.yUnit = ru ? "МЗР" : "LSB";
      break;
  }
  a.ranges.y1 = top;
  a.ranges.y0 = -top;
  // The shift moves both limits alike, so the span stays 65535: a shift of 100 gives 32668 and
  // -32867.
  a.ranges.s1 = static_cast<float>(32768 - in.verticalShift);
  a.ranges.s0 = static_cast<float>(-32767 - in.verticalShift);
  return a;
}

void ShowOnly(std::vector<COLORREF>& colours, std::size_t shown) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Only the flag bit changes, so ShowAll can bring back the original colours. An index past the
    // end hides every entry.
    colours[i] = i == shown ? (colours[i] & ~kHiddenColour) : (colours[i] | kHiddenColour);
  }
}

void ShowAll(std::vector<COLORREF>& colours) {
  for (COLORREF& c : colours) c &= ~kHiddenColour;
}

bool FitsDrawBuffer(int channels, int points, std::uint64_t capacity) {
  if (channels < 0 || points < 0) return false;
  // The product is taken in 64 bits because two large int factors can overflow 32; negatives are
  // refused first, as the casts would turn them into huge values.
  return static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(points) <= capacity;
}

// The caller counts the blocks in frameCount; here it is only tested and reset. Drawing time is
// summed on every call, also when no update is due. Unsigned subtraction keeps the differences
// right when the tick count wraps past zero.
bool FrameRate::Painted(std::uint32_t start, std::uint32_t now) {
  drawTimeSum += now - start;
  if (frameCount < 10) return false;
  const std::uint32_t e = now - fpsTick;
  if (averaging < 2) {
    drawTime = drawTimeSum * 0.1;
    if (e != 0) framesPerSecond = 10000.0 / e;
  } else {
    // Exponential average: with averaging 5 the new figure weighs 0.2, so 20 fps followed by ten
    // blocks in 400 ms (25 fps) gives 0.8 * 20 + 0.2 * 25 = 21. When no tick has passed, the old
    // rate stays.
    const double a = 1.0 / averaging;
    drawTime = (1 - a) * drawTime + a * 0.1 * drawTimeSum;
    if (e != 0) framesPerSecond = (1 - a) * framesPerSecond + a * 10000.0 / e;
  }
  frameCount = 0;
  drawTimeSum = 0;
  fpsTick = now;
  return true;
}

std::string FpsText(const FrameRate& r, char decimalSeparator) {
  std::string text = FormatNumberPicture(r.framesPerSecond, "#00.00", decimalSeparator) + " fps; " +
                     FormatNumberPicture(r.drawTime, "#00.00", decimalSeparator) + " ms/f";
  if (r.averaging > 1) text += "; exp.avg. = " + std::to_string(r.averaging) + " times";
  return text;
}

std::uint32_t TriggerSampleFrom(bool queryOk, std::uint32_t answer, std::uint32_t bufferSize,
                                std::uint32_t prehistory) {
  if (queryOk) return answer;
  // A block size of 3000 gives p = 4096, so a prehistory of 4 yields 4 * 256 = 1024. p has 64 bits
  // so that doubling can pass sizes above 2^31 and the loop ends.
  std::uint64_t p = 1024;
  while (bufferSize > p) p *= 2;
  return static_cast<std::uint32_t>(std::uint64_t{prehistory} * (p / 16));
}

int InfoContent::checkedCount() const { return static_cast<int>(std::count(parameters.begin(), parameters.end(), true)); }

// The two extra lines are the channel title and a blank one between blocks. Change this together
// with ChannelInfoLines, which pushes one line fewer.
int InfoBlockLines(const InfoContent& c) { return (c.metricsShown ? 6 : 0) + c.checkedCount() + 2; }

double InfoScale(const InfoContent& c) {
  double half = std::ldexp(1.0, std::clamp(c.dataBits, 1, 32) - 1);
  if (c.yScale == kYMillivolts) half = 1000.0 * c.inputRange;
  if (c.yScale == kYVolts) half = c.inputRange;
  // Statistics are on a 16-bit scale: with 16 data bits the factor is 1, with 12 it is 2 * 2048 /
  // 65536 = 1/16.
  return 2 * (1.0 / 65536) * half;
}

std::string InfoNumber(double value, char decimalSeparator) {
  // The leading space takes the place of the minus sign, so that digits line up.
  return value >= 0 ? " " + FormatNumberPicture(value, "####0.000", decimalSeparator)
                    : FormatNumberPicture(value, "####0.000", decimalSeparator);
}

std::vector<std::string> ChannelInfoLines(const InfoContent& c, int channel, const ChannelStats& s, double scale,
                                          std::uint32_t gain) {
  const bool ru = c.language == 1;
  // InfoScale leaves the gain out because it differs by channel; codes are not divided.
  if (c.yScale == kYVolts || c.yScale == kYMillivolts) scale /= Gain(gain);
  std::vector<std::string> lines;
  lines.push_back((ru ? "Канал # " : "Chan # ") + std::to_string(channel));
  const double values[5] = {scale * s.minimum, scale * s.maximum, scale * s.mean, scale * s.acRms, scale * s.rms};
  for (int i = 0; i < 5; ++i) {
    if (!c.parameters[static_cast<std::size_t>(i)]) continue;
    lines.push_back(std::string(ru ? kParameterLabels[i].ru : kParameterLabels[i].en) +
                    InfoNumber(values[i], c.decimalSeparator));
  }
  if (c.metricsShown) {
    const std::string frequency = s.frequency == 0.0f ? (ru ? "???" : "N/A")
                                                      : FormatWithSiPrefix(ValueKindFrequency, c.language, "###0.##", s.frequency);
    lines.push_back(std::string(ru ? "Част  = " : "Freq  = ") + frequency);
    const double metrics[5] = {s.sinad, s.enob, s.sfdr, s.snr, s.thd};
    for (int i = 0; i < 5; ++i) {
      lines.push_back(std::string(ru ? kMetricLabels[i].ru : kMetricLabels[i].en) +
                      InfoNumber(metrics[i], c.decimalSeparator));
    }
  }
  return lines;
}

std::vector<InfoPlace> PlaceInfoBlocks(const RECT& area, const std::vector<int>& channels, int w, int blockHeight,
                                       int columns, bool inWindow) {
  std::vector<InfoPlace> places;
  int left = area.left;
  int top = area.top;
  if (!inWindow) {
    left += 70;
    top += 30;
    // Once one block is known to fit, wrapping to column 0 is certain to find room in the width.
    if (area.right < left + w || area.bottom < top + blockHeight) return places;
  }
  columns = std::max(columns, 1);
  int column = 0;
  int row = 0;
  for (int j : channels) {
    if (inWindow) {
      if (column == columns) {
        column = 0;
        ++row;
      }
    } else {
      // With left 70, w 100 and a right edge of 300, columns 0 and 1 end at 170 and 270; column 2
      // would end at 370 and wraps.
      if (area.right < (column + 1) * w + left) {
        column = 0;
        ++row;
      }
      // Later channels would go into this row or below it, so none of them could fit either.
      if (area.bottom < (row + 1) * blockHeight + top) break;
    }
    places.push_back({j, left + column * w, top + row * blockHeight});
    ++column;
  }
  return places;
}

RECT MeasureInfoArea(int blocks, int columns, int blockWidth, int lineHeight, int lines) {
  columns = std::max(columns, 1);
  // Rounds up: 5 blocks in 2 columns take 3 rows. The height then drops the blank line under the
  // last row.
  const int rows = (blocks + columns - 1) / columns;
  return RECT{0, 0, std::min(blocks, columns) * blockWidth, rows * lineHeight * lines - lineHeight};
}

}  // namespace vandrel
