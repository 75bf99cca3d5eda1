/*
 * Checks the logic that turns the operator's acquisition settings and a board's description into
 * the init structures passed to the device, along with the helpers for rates, sizes, captions,
 * timeouts and error texts. Most tests are tables: each row gives inputs and the expected result,
 * worked out by hand. The fill table starts each row from the same description and settings, lets
 * the row change them, runs the memory or the transfer fill and hands the result to the row's
 * check. The last two tests send filled structures to simulated boards and read back what arrived
 * from the call log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/tests/BoardFixture.h"
#include "sdk/QorErrors.h"

using namespace vandrel;

namespace {

// A board description written by hand: 8 channels of 10 V, an external input
// of 5 V with gains 1, 10 and 100, a 1 MHz maximum.
void Describe(DeviceInformation& d, bool memory) {
  // The table's loop picks the fill by the row's own memory flag, and the same flag is passed here
  // so that the description agrees with it.
  d.hasInitMemory = memory ? 1 : 0;
  d.channelCount = 8;
  d.inputRange = 10.0;
  d.extSyncRange = 5.0;
  d.maxFrequency = 1.0e6;
  d.sizeList.Allocate(3);
  for (std::uint32_t s : {1024u, 2048u, 4096u}) d.sizeList.PushBack(s);
  d.extSyncGainList.Allocate(3);
  for (std::uint32_t g : {1u, 10u, 100u}) d.extSyncGainList.PushBack(g);
}

// Channels 0 and 2 get different gains and offsets of opposite sign, so a result that uses the
// wrong channel's gain or loses the sign gives a different number. The rows below rely on these
// values: changing one here changes their expected results.
AcquisitionControls Controls() {
  AcquisitionControls c;
  c.frequency = 100000.0f;
  c.bufferSize = 4096;
  c.selected[0] = c.selected[2] = true;
  c.gains[0] = 2;
  c.gains[2] = 4;
  c.offsets[0] = 64;
  c.offsets[2] = -32;
  return c;
}

// One row of the fill table. setup runs before the fill and may change both the settings and the
// description; check sees the filled structure through its base type, together with the outcome
// returned to the caller.
struct FillCase {
  const char* name;
  bool memory;
  std::function<void(AcquisitionControls&, DeviceInformation&)> setup;
  std::function<void(const QorInitADC&, const FillOutcome&)> check;
};

// These casts are not checked at run time. Mem is valid only in rows whose memory flag is true and
// Dma only in rows where it is false, since the flag decides which structure the loop creates.
const QorInitMemory& Mem(const QorInitADC& r) { return static_cast<const QorInitMemory&>(r); }
const QorInitDMA& Dma(const QorInitADC& r) { return static_cast<const QorInitDMA&>(r); }

TEST(InitStructures, FillTable) {
  const FillCase cases[] = {
      {"plain memory", true, [](AcquisitionControls&, DeviceInformation&) {},
       [](const QorInitADC& r, const FillOutcome& o) {
         EXPECT_EQ(r.startType, 1u);
         EXPECT_EQ(r.bufferSize, 4096u);
         EXPECT_EQ(o.bufferSize, 4096u);
         EXPECT_DOUBLE_EQ(r.frequency, 100000.0);
         EXPECT_EQ(r.threshold, 0.0);
         EXPECT_EQ(r.synchroFlags, 0u);
         ASSERT_EQ(r.channels.Length(), 8u);
         EXPECT_EQ(r.channels[0].control, 1u);
         EXPECT_EQ(r.channels[0].gain, 2u);
         // An offset counts in 128ths of the input range divided by the gain. Channel 0 gives 64 *
         // 10 / 2 / 128 = 2.5 V, and channel 2 gives -32 * 10 / 4 / 128 = -0.625 V.
         EXPECT_DOUBLE_EQ(r.channels[0].adjustment, 64 * 10.0 / 2 / 128);
         EXPECT_DOUBLE_EQ(r.channels[2].adjustment, -32 * 10.0 / 4 / 128);
         for (std::uint32_t i : {1u, 3u, 7u}) {  // unselected channels keep the defaults
           EXPECT_EQ(r.channels[i].gain, 1u);
           EXPECT_EQ(r.channels[i].control, 0u);
           EXPECT_EQ(r.channels[i].adjustment, 0.0);
         }
         EXPECT_EQ(Mem(r).blockCount, 1u);
         EXPECT_EQ(Mem(r).memoryFlags, 0u);
         EXPECT_EQ(Mem(r).synchroChannel.gain, 1u);
       }},
      {"channel source on a memory board", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.synchronisation = true;
         c.risingEdge = false;
         c.threshold = 64;
         c.syncSource[2] = c.syncSource[5] = true;
         c.externalSource = true;  // a channel wins
       },
       [](const QorInitADC& r, const FillOutcome&) {
         EXPECT_EQ(r.startType, 8u);
         EXPECT_EQ(r.synchroFlags, 2u);
         // Control 3 is the selected bit 1 plus the source bit 2. Channel 5 is marked as a source
         // too, but it is not selected and so stays at 0.
         EXPECT_EQ(r.channels[2].control, 3u);
         EXPECT_EQ(r.channels[5].control, 0u);
         // The threshold is scaled with the source channel's gain, here channel 2's gain of 4: 64
         // * 10 / 4 / 128 = 1.25 V.
         EXPECT_DOUBLE_EQ(r.threshold, 64 * 10.0 / 4 / 128);
       }},
      {"external source with its gain", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.synchronisation = true;
         c.threshold = -128;
         c.externalSource = true;
         c.masterSource = true;
         c.extSyncGainIndex = 1;
         c.extSyncAc = true;
         c.extSync50Ohm = true;
         c.extSyncFilterCode = 2;
       },
       [](const QorInitADC& r, const FillOutcome&) {
         // Both the external and the master source are set, and the start type of the external one
         // wins.
         EXPECT_EQ(r.startType, 4u);
         EXPECT_EQ(Mem(r).synchroChannel.gain, 10u);
         EXPECT_EQ(Mem(r).synchroChannel.control, 2u | 8u | 4u);
         // The external input uses its own range and gain instead of a channel's. Index 1 picks 10
         // from the gains 1, 10 and 100, so the result is -128 * 5 / 10 / 128 = -0.5 V.
         EXPECT_DOUBLE_EQ(r.threshold, -128 * 5.0 / 10 / 128);
       }},
      {"master source, external clock", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.synchronisation = true;
         c.threshold = 50;
         c.masterSource = true;
         c.externalFrequency = true;
         c.extSync50Ohm = true;  // only while synchronisation is on: here it is
       },
       [](const QorInitADC& r, const FillOutcome&) {
         // The external clock is a bit added to the start type, so the master start 32 becomes 48.
         // With the master source the threshold setting of 50 is ignored and 0 is written.
         EXPECT_EQ(r.startType, 32u | 0x10u);
         EXPECT_EQ(r.threshold, 0.0);
         EXPECT_EQ(Mem(r).synchroChannel.control, 8u);
       }},
      {"synchronisation off keeps the input's switches out", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.extSync50Ohm = c.extSyncAc = true;
         c.extSyncFilterCode = 1;
         c.extSyncGainIndex = 2;
         c.syncSource[0] = true;
       },
       [](const QorInitADC& r, const FillOutcome&) {
         EXPECT_EQ(r.startType, 1u);
         // The remaining 1 comes from filter code 1, which is passed on even with synchronisation
         // off. The AC and 50 Ohm switches add nothing, and the gain stays 1 although index 2
         // points at 100.
         EXPECT_EQ(Mem(r).synchroChannel.control, 1u);
         EXPECT_EQ(Mem(r).synchroChannel.gain, 1u);
         EXPECT_EQ(r.channels[0].control, 1u);
       }},
      {"gain 0 divides as 1", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.gains[0] = 0;
         c.synchronisation = true;
         c.threshold = 32;
         c.syncSource[0] = true;
       },
       [](const QorInitADC& r, const FillOutcome&) {
         // A gain of 0 must not reach the division. Treated as 1, it gives 64 * 10 / 128 = 5 V for
         // the adjustment and 32 * 10 / 128 = 2.5 V for the threshold.
         EXPECT_DOUBLE_EQ(r.channels[0].adjustment, 64 * 10.0 / 128);
         EXPECT_DOUBLE_EQ(r.threshold, 32 * 10.0 / 128);
       }},
      {"multi record", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.multiRecord = true;
         c.packetSizeText = "512";
         c.packetCountText = " 6 ";
       },
       [](const QorInitADC& r, const FillOutcome& o) {
         // With multi record the structure holds the size of one packet, while the outcome holds
         // the whole acquisition: 512 * 6 = 3072. The blanks around the 6 do not spoil the number.
         EXPECT_EQ(r.bufferSize, 512u);
         EXPECT_EQ(Mem(r).blockCount, 6u);
         EXPECT_EQ(o.bufferSize, 3072u);
       }},
      {"multi record without numbers", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.multiRecord = true;
         c.packetSizeText = "abc";
         c.packetCountText = "";
       },
       [](const QorInitADC& r, const FillOutcome& o) {
         // Text that is not a number falls back to a packet of 1024 and a count of 1, so the fill
         // still produces a usable size instead of 0.
         EXPECT_EQ(r.bufferSize, 1024u);
         EXPECT_EQ(Mem(r).blockCount, 1u);
         EXPECT_EQ(o.bufferSize, 1024u);
       }},
      {"double mode, FSW 50 MHz, delay", true,
       [](AcquisitionControls& c, DeviceInformation& d) {
         d.hasFrequencySwitchPrehistory = 1;
         c.frequencyMode = kModeDouble;
         c.synchronisation = true;
         c.fsw = 1;
         c.prehistory = 7;
         c.delayText = "300";
       },
       [](const QorInitADC& r, const FillOutcome&) {
         EXPECT_EQ(Mem(r).memoryFlags, 1u);
         EXPECT_EQ(r.synchroFlags, 8u);
         EXPECT_EQ(Mem(r).prehistory, 7u);
         // The same text field serves two values: the delay goes to delay here, and in the quadro
         // row below, where hysteresis is shown instead, it goes to hysteresis. The field not in
         // use is written as 0.
         EXPECT_EQ(Mem(r).delay, 300u);
         EXPECT_EQ(Mem(r).hysteresis, 0u);
       }},
      {"quadro mode, FSW 6.25 MHz, hysteresis", true,
       [](AcquisitionControls& c, DeviceInformation& d) {
         d.hasFrequencySwitchPrehistory = 1;
         c.frequencyMode = kModeQuadro;
         c.synchronisation = true;
         c.fsw = 2;
         c.delayShown = false;
         c.hysteresisShown = true;
         c.delayText = "12";
       },
       [](const QorInitADC& r, const FillOutcome&) {
         EXPECT_EQ(Mem(r).memoryFlags, 2u);
         EXPECT_EQ(r.synchroFlags, 4u);
         EXPECT_EQ(Mem(r).delay, 0u);
         EXPECT_EQ(Mem(r).hysteresis, 12u);
       }},
      {"FSW without the capability", true,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.synchronisation = true;
         c.fsw = 1;
       },
       [](const QorInitADC& r, const FillOutcome&) { EXPECT_EQ(r.synchroFlags, 0u); }},
      {"plain transfer", false, [](AcquisitionControls&, DeviceInformation&) {},
       [](const QorInitADC& r, const FillOutcome& o) {
         EXPECT_EQ(r.startType, 1u);
         EXPECT_EQ(r.bufferSize, 4096u);
         EXPECT_EQ(Dma(r).control, 0u);
         EXPECT_EQ(Dma(r).dmaMode, 0u);
         EXPECT_EQ(Dma(r).frameFrequency, 0.0);
         ASSERT_EQ(r.channels.Length(), 8u);
         EXPECT_EQ(r.channels[2].gain, 2u);  // channel 0's gain without gains per channel
         // The shared gain also goes into the adjustment: -32 * 10 / 2 / 128 = -1.25 V, where
         // channel 2's own gain of 4 would give -0.625 V.
         EXPECT_DOUBLE_EQ(r.channels[2].adjustment, -32 * 10.0 / 2 / 128);
         EXPECT_EQ(o.bufferSize, 4096u);
       }},
      {"gains per channel", false, [](AcquisitionControls&, DeviceInformation& d) { d.hasGainsPerChannel = 1; },
       [](const QorInitADC& r, const FillOutcome&) { EXPECT_EQ(r.channels[2].gain, 4u); }},
      {"channel source with internal synchronisation", false,
       [](AcquisitionControls& c, DeviceInformation& d) {
         d.hasSynchroInternal = 1;
         d.hasGainsPerChannel = 1;
         c.synchronisation = true;
         c.threshold = 100;
         c.syncSource[2] = true;
       },
       [](const QorInitADC& r, const FillOutcome&) {
         EXPECT_EQ(r.startType, 8u);
         EXPECT_EQ(r.channels[2].control, 3u);
         EXPECT_DOUBLE_EQ(r.threshold, 100 * 10.0 / 4 / 128);
       }},
      {"no channel source without internal synchronisation", false,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.synchronisation = true;
         c.threshold = 100;
         c.syncSource[2] = true;
       },
       [](const QorInitADC& r, const FillOutcome&) {
         // Without hasSynchroInternal the channel source is dropped as a whole: the start type
         // stays 1, the channel keeps only its selected bit and the threshold stays 0.
         EXPECT_EQ(r.startType, 1u);
         EXPECT_EQ(r.channels[2].control, 1u);
         EXPECT_EQ(r.threshold, 0.0);
       }},
      {"Ext. Start replaces, Ext. Freq adds", false,
       [](AcquisitionControls& c, DeviceInformation& d) {
         d.hasSynchroInternal = 1;
         c.synchronisation = true;
         c.syncSource[0] = true;
         c.externalStart = true;
         c.externalFrequency = true;
       },
       [](const QorInitADC& r, const FillOutcome&) { EXPECT_EQ(r.startType, 4u | 0x10u); }},
      {"differential 8 channels give 4", false,
       [](AcquisitionControls& c, DeviceInformation& d) {
         d.hasDifferentialInput = 1;
         c.differential = true;
         c.selected[5] = true;  // beyond the loop
       },
       [](const QorInitADC& r, const FillOutcome&) {
         // Differential inputs use two lines each, so the list is halved from 8 to 4. Channel 5 is
         // selected but has no entry in the shorter list, and the fill must not write one.
         EXPECT_EQ(r.channels.Length(), 4u);
         EXPECT_EQ(Dma(r).control, 1u);
         EXPECT_EQ(r.channels[2].control, 1u);
       }},
      {"frame frequency below the rate", false,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.burst = true;
         c.frameFrequency = 10.0f;
       },
       [](const QorInitADC& r, const FillOutcome& o) {
         EXPECT_EQ(Dma(r).control, 2u);
         // A frame cannot repeat faster than the sampling rate allows, and in this row the
         // requested 10 is raised to the rate of 100000. The outcome carries the corrected value
         // back so that the caller can show it.
         EXPECT_DOUBLE_EQ(Dma(r).frameFrequency, 100000.0);
         EXPECT_FLOAT_EQ(o.frameFrequency, 100000.0f);
       }},
      {"frame frequency above the maximum", false,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.burst = true;
         c.differential = true;  // without the capability: the bit only
         c.frameFrequency = 5.0e6f;
       },
       [](const QorInitADC& r, const FillOutcome& o) {
         // Burst adds bit 2 and differential adds bit 1. Without the capability the channel list
         // keeps its full 8 entries, and the frame frequency is cut from 5 MHz to the board's 1
         // MHz.
         EXPECT_EQ(Dma(r).control, 3u);
         EXPECT_EQ(r.channels.Length(), 8u);
         EXPECT_DOUBLE_EQ(Dma(r).frameFrequency, 1.0e6);
         EXPECT_FLOAT_EQ(o.frameFrequency, 1.0e6f);
       }},
      {"software synchronisation doubles the transfer", false,
       [](AcquisitionControls& c, DeviceInformation&) {
         c.softwareSync = true;
         c.synchronisation = true;
       },
       [](const QorInitADC& r, const FillOutcome& o) {
         // The board is asked for twice the samples, 2 * 4096, while the outcome keeps the size
         // the operator chose. The doubling needs both flags, as the next row shows.
         EXPECT_EQ(r.bufferSize, 8192u);
         EXPECT_EQ(o.bufferSize, 4096u);
       }},
      {"software synchronisation alone does not", false,
       [](AcquisitionControls& c, DeviceInformation&) { c.softwareSync = true; },
       [](const QorInitADC& r, const FillOutcome&) { EXPECT_EQ(r.bufferSize, 4096u); }},
  };
  for (const FillCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    // The description and the settings are made anew for each row, so changes made by one setup
    // cannot leak into the next. SCOPED_TRACE adds the row's name to a failure.
    DeviceInformation d;
    Describe(d, fc.memory);
    AcquisitionControls c = Controls();
    fc.setup(c, d);
    if (fc.memory) {
      QorInitMemory init;
      init.channels[6].control = 9;  // left from an earlier fill
      const FillOutcome o = FillInitMemory(c, d, init);
      // No row selects channel 6, so the value left there has to be cleared by the fill itself.
      // The structure may be reused between fills without old channel bits reaching the board.
      EXPECT_EQ(init.channels[6].control, 0u);
      fc.check(init, o);
    } else {
      QorInitDMA init;
      const FillOutcome o = FillInitDMA(c, d, init);
      fc.check(init, o);
    }
  }
}

TEST(InitStructures, FilterItemsCarryTheirCodes) {
  const struct {
    bool low, high;
    int language;
    std::vector<std::pair<std::string, int>> items;
  } cases[] = {
      {true, true, 0, {{"OFF", 0}, {"High Pass", 1}, {"Low Pass", 2}}},
      {true, true, 1, {{"Выкл.", 0}, {"ФНЧ", 1}, {"ФВЧ", 2}}},
      {false, true, 0, {{"OFF", 0}, {"Low Pass", 2}}},
      {false, true, 1, {{"Выкл.", 0}, {"ФВЧ", 2}}},
      {true, false, 2, {{"Filter OFF", 0}, {"High Pass", 1}}},
  };
  for (const auto& c : cases) {
    // The code travels with the item and does not follow its place in the list: when one filter is
    // left out, the second item may carry code 2. Callers must therefore use the code, not the
    // index.
    const auto items = ExtSyncFilterItems(c.low, c.high, c.language);
    ASSERT_EQ(items.size(), c.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].text, c.items[i].first);
      EXPECT_EQ(items[i].code, c.items[i].second);
      // Each text must lead back to its own code, in all the languages tried here. A text that
      // belongs to no filter gives -1, as checked after the loop.
      EXPECT_EQ(ExtSyncFilterCode(items[i].text), items[i].code);
    }
  }
  EXPECT_EQ(ExtSyncFilterCode("Band"), -1);
}

TEST(InitStructures, RateFromTrackBarPositions) {
  QorBufferTypeDouble list(5);
  // The rates are listed from highest to lowest, but the track bar runs the other way: position 0
  // is the last entry and position 4 the first. Positions 5 and 6 keep the top rate and step into
  // the double and quadro modes; a negative position counts as 0.
  for (double f : {500000.0, 250000.0, 100000.0, 50000.0, 10000.0}) list.PushBack(f);
  const struct {
    int position;
    double rate;
    int mode;
  } cases[] = {{0, 10000, 0},  {1, 50000, 0},  {2, 100000, 0}, {3, 250000, 0},
               {4, 500000, 0}, {5, 500000, 1}, {6, 500000, 2}, {-3, 10000, 0}};
  for (const auto& c : cases) {
    const RateChoice r = RateFromTrackBar(c.position, list, kModeQuadro);
    EXPECT_EQ(r.rate, c.rate) << c.position;
    EXPECT_EQ(r.mode, c.mode) << c.position;
  }
  QorBufferTypeDouble none(4);
  // Allocating room adds no entries, so this list is still empty. The position is then read as
  // thousands, 7 giving 7000, and the mode passed in comes back.
  const RateChoice r = RateFromTrackBar(7, none, kModeDouble);
  EXPECT_EQ(r.rate, 7000.0);
  EXPECT_EQ(r.mode, kModeDouble);
}

TEST(InitStructures, SizePositionFollowsTheMode) {
  const struct {
    int position, maximum, from, to, expected;
  } cases[] = {
      {3, 5, 0, 1, 2}, {0, 5, 0, 1, 0}, {3, 5, 1, 0, 4}, {5, 5, 1, 0, 5}, {3, 5, 0, 2, 1}, {1, 5, 0, 2, 1},
      {3, 5, 2, 0, 5}, {4, 5, 2, 0, 4}, {3, 5, 1, 2, 2}, {0, 5, 1, 2, 0}, {3, 5, 2, 1, 4}, {5, 5, 2, 1, 5},
      {3, 5, 1, 1, 3},
  };
  for (const auto& c : cases) {
    // Each step up in mode moves the position down by one, and each step down moves it up. A move
    // that would leave the range 0 to maximum is not made at all: from 4, two steps up would give
    // 6 with a maximum of 5, so the position stays 4 instead of becoming 5.
    EXPECT_EQ(MoveSizePosition(c.position, c.maximum, c.from, c.to), c.expected)
        << c.position << " " << c.from << "->" << c.to;
  }
  DeviceInformation d;
  d.sizeList.Allocate(3);
  for (std::uint32_t s : {1024u, 2048u, 4096u}) d.sizeList.PushBack(s);
  d.sizeListDouble.Allocate(2);
  for (std::uint32_t s : {2048u, 4096u}) d.sizeListDouble.PushBack(s);
  EXPECT_EQ(SizeFromList(d, kModeNormal, 1), 2048u);
  EXPECT_EQ(SizeFromList(d, kModeDouble, 1), 4096u);
  // An index past the end gives the last size, 4096. The quadro list was left empty, so there is
  // nothing to fall back on and the result is 0.
  EXPECT_EQ(SizeFromList(d, kModeDouble, 9), 4096u);
  EXPECT_EQ(SizeFromList(d, kModeQuadro, 0), 0u);
}

TEST(InitStructures, CaptionsAndShownSizes) {
  const struct {
    std::uint64_t size;
    const char* english;
    const char* russian;
  } sizes[] = {{9999, "Size:  9999", "Размер:  9999"},
               {10000, "Size:  10k", "Размер:  10к"},
               {9999999, "Size:  9999k", "Размер:  9999к"},
               {10000000, "Size:  10M", "Размер:  10М"}};
  for (const auto& c : sizes) {
    // The unit changes at 10000 and at 10000000, and the rest is cut off, not rounded: 9999999 is
    // shown as 9999k.
    EXPECT_EQ(SizeCaption(c.size, 0), c.english);
    EXPECT_EQ(SizeCaption(c.size, 1), c.russian);
  }
  const std::pair<std::uint32_t, std::uint32_t> spectrum[] = {
      {300, 512}, {1000, 512}, {1024, 1024}, {1500, 1024}, {2048, 2048}, {5000, 4096}};
  // The shown size is the nearest power of two that does not exceed the given one, so 1500 gives
  // 1024. Sizes below 512 are the exception: 300 still gives 512.
  for (auto [size, shown] : spectrum) EXPECT_EQ(ShownSpectrumSize(size), shown) << size;

  EXPECT_EQ(RateCaption(250000, kModeNormal, 0), "Freq: 250 kHz");
  // RateCaption prints the rate as it is given and only names the mode. Multiplying by the mode is
  // done by ShownRate, where quadro turns 1000 into 4000.
  EXPECT_EQ(RateCaption(500000, kModeDouble, 0), "Freq: 500 kHz (double freq mode)");
  EXPECT_EQ(RateCaption(50000000, kModeQuadro, 1), "Частота: 50 МГц (Режим учетверения)");
  EXPECT_EQ(ShownRate(1000, kModeQuadro), 4000);
}

TEST(InitStructures, BlockBufferAndTimeout) {
  // The length is size times channels, doubled when the last argument is true: 4096 * 3 = 12288,
  // then 24576.
  EXPECT_EQ(SampleBufferLength(4096, 3, false), 12288u);
  EXPECT_EQ(SampleBufferLength(4096, 3, true), 24576u);
  EXPECT_EQ(SampleBufferLength(0x40000000u, 4, false), 0u);  // 2^32 samples do not fit
  QorBufferTypeS16 buffer(0);
  // The product here is 2^33 samples. The allocation has to report an error and leave the buffer
  // empty instead of allocating a length wrapped to 32 bits.
  EXPECT_EQ(AllocateSampleBuffer(buffer, 0x80000000u, 2, true), QOR_API_MEMORY_CANTALLOCATE);
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(AllocateSampleBuffer(buffer, 1000, 2, true), 0u);
  EXPECT_EQ(buffer.Capacity(), 4000u);

  // The timeout is three times the duration of the block: 1000 samples at 1000 Hz take 1 s, which
  // gives 3000 ms. Fractions are cut, so 100 samples at 7 Hz give 42857. A rate of 0 gives 0
  // instead of a division by zero, and a result too large for 32 bits stops at the maximum.
  EXPECT_EQ(BlockTimeoutMs(1000, 1000.0), 3000u);
  EXPECT_EQ(BlockTimeoutMs(1000, 3000.0), 1000u);
  EXPECT_EQ(BlockTimeoutMs(100, 7.0), 42857u);
  EXPECT_EQ(BlockTimeoutMs(1000, 0.0), 0u);
  EXPECT_EQ(BlockTimeoutMs(0xFFFFFFFFu, 0.001), 0xFFFFFFFFu);
  const struct {
    bool running;
    std::uint32_t now, start, timeout;
    bool due;
  } cases[] = {{true, 1000, 0, 3000, true},      {true, 3000, 0, 3000, false}, {false, 1000, 0, 3000, false},
               {true, 5, 0xFFFFFFF0u, 100, true}, {true, 100, 0, 0, false}};
  // The elapsed time is an unsigned difference, so it survives the wrap of the tick counter: from
  // 0xFFFFFFF0 to 5 is 21 ms, still under 100. Reaching the timeout exactly already ends the wait,
  // and a timeout of 0 is never due.
  for (const auto& c : cases) EXPECT_EQ(BlockStillDue(c.running, c.now, c.start, c.timeout), c.due) << c.now;
}

TEST(InitStructures, ErrorTextsAndTitle) {
  const std::u16string plain = ErrorBoxText(u"Couldn't connect to device!", 0x010F0000u, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test. The length check
  // that follows proves that a description comes after the dash.
  EXPECT_EQ(plain.rfind(u"Couldn't connect to device!:\n[0x10F0000] - ", 0), 0u);
  EXPECT_GT(plain.size(), std::u16string(u"Couldn't connect to device!:\n[0x10F0000] - ").size());
  const std::u16string system = ErrorBoxText(u"Init method failure!", 0x09020005u, 0);
  // This code carries a system error in its low part, so the box splits it: 0x9020000 is reported
  // on one line and 5 on a Windows line. With a low part of 0, ErrorText adds no system part.
  EXPECT_EQ(system.rfind(u"Init method failure!\nQor [0x9020000] - ", 0), 0u);
  EXPECT_NE(system.find(u"\nWindows [5] - "), std::u16string::npos);
  EXPECT_NE(ErrorText(0x09020005u, 0).find(u"; [System]: "), std::u16string::npos);
  EXPECT_EQ(ErrorText(0x09020000u, 0).find(u"[System]"), std::u16string::npos);

  EXPECT_EQ(DeviceTitle(u"Vandrel NX", u"QSB-0412M", 0, 4120001), u"Vandrel NX [QSB-0412M № 4120001]");
  EXPECT_EQ(DeviceTitle(u"Vandrel NX", u"QSB-0412M", 0, 0), u"Vandrel NX [QSB-0412M]");
  // The serial number appears only when the call that read it returned 0 and the number itself is
  // not 0. Here the error code hides 77.
  EXPECT_EQ(DeviceTitle(u"Vandrel NX", u"QSB-0412M", 0x09020000u, 77), u"Vandrel NX [QSB-0412M]");
}

TEST(InitStructures, EachModeKeepsItsChannelChoice) {
  ModeChannelLists lists;
  std::array<bool, kMaxChannels> normal{};
  normal[1] = normal[3] = true;
  std::array<bool, kMaxChannels> pairs{};
  pairs[2] = true;
  // normal -> double: the normal choice is stored, double's (channel 0) comes back.
  lists.Store(kModeNormal, normal);
  // Nothing has been stored for double mode yet, so this is the list's initial choice.
  EXPECT_EQ(lists.List(kModeDouble)[0], 1);
  // double -> normal.
  lists.Store(kModeDouble, pairs);
  // The result is a bare pointer without a length; reading kMaxChannels entries from it is what
  // the loop relies on.
  const std::int32_t* back = lists.List(kModeNormal);
  for (std::size_t i = 0; i < kMaxChannels; ++i) EXPECT_EQ(back[i], normal[i] ? 1 : 0) << i;
  EXPECT_EQ(lists.List(kModeDouble)[2], 1);
  // Store replaces the whole choice, so channel 0 from the initial list is gone.
  EXPECT_EQ(lists.List(kModeDouble)[0], 0);
}

// Two rows of the fill as the simulated boards receive them (their call log).
class FillOnTheBoards : public boardtest::BoardFixture {
 protected:
  FillOnTheBoards() : BoardFixture("vandrel-fill") {}
};

TEST_F(FillOnTheBoards, ChannelSourceOnTheMemoryBoard) {
  DeviceInformation info;
  // Connect also fills info, which the fill needs for the ranges and the channel count, so it has
  // to come first.
  IQorDevice* device = Connect("QSB-0412M", info);
  ASSERT_NE(device, nullptr);
  AcquisitionControls c = Controls();
  // The default selection of channels 0 and 2 is cleared first; otherwise channel 2 would stay
  // selected as well.
  c.selected = {};
  c.selected[0] = c.selected[1] = true;
  c.gains[1] = 5;
  c.synchronisation = true;
  c.risingEdge = false;
  c.threshold = 64;
  c.syncSource[1] = true;
  c.prehistory = 4;
  c.frequencyMode = kModeNormal;
  QorInitMemory init;
  FillInitMemory(c, info, init);
  ASSERT_EQ(device->Init(&init, 0), 0u);
  const simboard::CallRecord r = Last("Init");
  EXPECT_EQ(r.Number("startType"), 8u);
  EXPECT_EQ(r.Number("synchroFlags"), 2u);
  EXPECT_EQ(r.Real("threshold"), 64 * info.inputRange / 5 / 128);
  EXPECT_EQ(r.Number("control.1"), 3u);
  EXPECT_EQ(r.Number("control.0"), 1u);
  EXPECT_EQ(r.Number("gain.1"), 5u);
  EXPECT_EQ(r.Number("prehistory"), 4u);
  // The board receives an entry for every channel it has, not just the selected ones. Channel 3 is
  // listed with control 0 and gain 1.
  EXPECT_EQ(r.Number("listed"), info.channelCount);
  EXPECT_EQ(r.Number("control.3"), 0u);
  EXPECT_EQ(r.Number("gain.3"), 1u);
}

TEST_F(FillOnTheBoards, SoftwareSynchronisedFramesOnTheTransferBoard) {
  DeviceInformation info;
  IQorDevice* device = Connect("QSB-1614U", info);
  ASSERT_NE(device, nullptr);
  AcquisitionControls c = Controls();
  c.frequency = 100000.0f;
  c.softwareSync = c.synchronisation = true;
  c.burst = true;
  // This is meant to lie far above the board's maximum, so the value that arrives has to be
  // info.maxFrequency.
  c.frameFrequency = 1.0e9f;
  c.differential = true;
  QorInitDMA init;
  const FillOutcome o = FillInitDMA(c, info, init);
  ASSERT_EQ(device->Init(&init, 0), 0u);
  const simboard::CallRecord r = Last("Init");
  // The board sees the doubled transfer, while the caller's outcome keeps the 4096 that was asked
  // for.
  EXPECT_EQ(r.Number("bufferSize"), 8192u);
  EXPECT_EQ(o.bufferSize, 4096u);
  EXPECT_EQ(r.Number("control"), 3u);
  EXPECT_EQ(r.Real("frameFrequency"), info.maxFrequency);
  // The halved list shows that this board reports the differential capability; without it, only
  // the control bit would be set.
  EXPECT_EQ(r.Number("listed"), info.channelCount / 2);
}

}  // namespace
