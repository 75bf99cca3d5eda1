// The plain parts of the simulated boards: signal, control file, block clock,
// call log.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>

#include "boards/SimAcquisition.h"
#include "boards/SimBlockClock.h"
#include "boards/SimCallLog.h"
#include "boards/SimControl.h"
#include "boards/SimPpi.h"
#include "boards/SimSignal.h"
#include "boards/tests/SignalMeasures.h"
#include "tests/support/ScratchFolder.h"

using namespace simboard;
using namespace std::chrono_literals;

// Each case samples 40 whole periods, so the RMS of the recovered voltages can be compared with
// amplitude / sqrt(2) without an error from a cut period. The cases vary gain, range and word
// width together, because all three enter the conversion back to volts.
TEST(SimSignal, PureSineHasItsRmsAndFrequencyAfterQuantisation) {
  struct Case {
    double amplitude, frequency, rate, range;
    std::uint32_t gain;
    unsigned bits;
  };
  for (const Case& c : {Case{1.0, 1000.0, 100000.0, 10.0, 1, 14}, Case{0.3, 250.0, 20000.0, 5.0, 8, 12},
                        Case{2.5, 3125.0, 500000.0, 10.0, 2, 16}}) {
    ChannelSignal s;
    s.amplitude = c.amplitude;
    s.frequency = c.frequency;
    SignalModel model(1, {s});
    AcquisitionSetup setup;
    setup.rate = c.rate;
    setup.bits = c.bits;
    setup.inputRange = c.range;
    setup.channels = {{0, c.gain, 0.0, false}};
    // 100000 / 1000 * 40 gives 4000 frames for the first case, 3200 for the second and 6400 for
    // the third.
    const std::uint32_t frames = static_cast<std::uint32_t>(c.rate / c.frequency * 40);
    std::vector<std::int16_t> codes(frames);
    FillFrames(model, setup, 0, frames, codes.data());
    std::vector<double> volts;
    // Codes are left-aligned in 16 bits, so full scale is 32768 whatever the number of bits.
    // Dividing by the gain refers the value back to the input.
    for (auto code : codes) volts.push_back(code / 32768.0 * c.range / c.gain);
    // One converter step at the input is the tolerance for the RMS. For 10 V, gain 1 and 14 bits
    // it is 10 / 8192, about 1.22 mV.
    const double lsb = c.range / c.gain / (1 << (c.bits - 1));
    EXPECT_NEAR(Rms(volts), c.amplitude / std::sqrt(2.0), lsb) << c.frequency;
    EXPECT_NEAR(CrossingFrequency(volts, c.rate), c.frequency, c.frequency * 1e-3);
    // Codes sit in the top bits of the word.
    for (auto code : codes) ASSERT_EQ(code % (1 << (16 - c.bits)), 0);
  }
}

// Powers of uncorrelated parts add, so the expected RMS is the root of the summed squares. The
// 64000 samples at 64 kHz span one second, which is 500 whole periods of the fundamental, and the
// products of different harmonics and of the offset cancel out.
TEST(SimSignal, HarmonicsNoiseAndDcAddUpInTheRms) {
  ChannelSignal s{1.0, 500.0, 0.4, 0.1, 0.05, 0.02, 0.25};
  SignalModel model(99, {s});
  std::vector<double> v;
  const double rate = 64000.0;
  for (std::uint64_t i = 0; i < 64000; ++i) v.push_back(model.Volts(0, i, rate));
  // A sine of amplitude A contributes A * A / 2, hence the 0.5 before the fundamental and the
  // harmonics of 0.1 and 0.05. The offset 0.25 and the noise 0.02 count with their full squares:
  // 0.0625 + 0.50625 + 0.0004 gives an RMS of about 0.754. The 0.4 in the initialiser does not
  // enter.
  const double expected = std::sqrt(0.25 * 0.25 + 0.5 * (1.0 + 0.01 + 0.0025) + 0.02 * 0.02);
  EXPECT_NEAR(Rms(v), expected, 2e-3);
}

// A sample must be a function of the seed, the channel and its absolute index, with no state
// carried from one call to the next. Drivers that cut blocks differently would otherwise produce
// different streams from the same settings.
TEST(SimSignal, StreamDoesNotDependOnWhereBlocksAreCut) {
  SignalModel model(7, DefaultSignals(4, 10.0));
  AcquisitionSetup setup;
  setup.rate = 10000.0;
  setup.bits = 14;
  setup.channels = {{0, 1, 0, false}, {2, 4, 0, false}, {3, 1, 0.1, true}};
  std::vector<std::int16_t> whole(300 * 3), parts(300 * 3);
  FillFrames(model, setup, 1000, 300, whole.data());
  FillFrames(model, setup, 1000, 120, parts.data());
  // The second part starts at frame 1000 + 120 and is written behind 120 frames of 3 interleaved
  // codes, at offset 360.
  FillFrames(model, setup, 1120, 180, parts.data() + 120 * 3);
  EXPECT_EQ(whole, parts);
  // Another seed changes only the noise.
  SignalModel other(8, DefaultSignals(4, 10.0));
  // Both models are asked for the same channel, index and rate, so the seed is the one difference.
  // The values must differ at all, yet by less than 0.05 V, which shows that the underlying
  // waveform is shared.
  EXPECT_NE(model.Volts(1, 5, 1000.0), other.Volts(1, 5, 1000.0));
  EXPECT_NEAR(model.Volts(1, 5, 1000.0), other.Volts(1, 5, 1000.0), 0.05);
}

// The scaling multiplies by the gain, divides by the range, rounds to a step, clips to the signed
// code range and shifts the code to the top of the 16-bit word.
TEST(SimSignal, QuantiseRoundsClipsAndLeftAligns) {
  struct Case {
    double volts, range;
    std::uint32_t gain;
    unsigned bits;
    std::int16_t code;
  };
  // With gain 4, 1 V of a 10 V range is 0.4 * 2048 = 819.2, rounded to 819 and shifted by 4 to
  // fill 16 bits. With gain 0 taken as 1, 1 V at 16 bits is 3276.8, rounded to 3277. Positive full
  // scale has no code of its own, while negative full scale does. NaN must give 0, since
  // converting it to an integer directly is undefined in C++.
  const Case cases[] = {
      {0.0, 10.0, 1, 14, 0},
      {10.0, 10.0, 1, 16, 32767},        // full scale clips to the top code
      {-10.0, 10.0, 1, 16, -32768},
      {-20.0, 10.0, 1, 14, -32768},
      {20.0, 10.0, 1, 14, 32764},        // 8191 << 2
      {10.0 / 8192, 10.0, 1, 14, 4},     // one step of 14 bits
      {10.0 / 8192 * 0.49, 10.0, 1, 14, 0},
      {1.0, 10.0, 4, 12, 819 << 4},  // gain 4: 0.4 of full scale
      {-1.0, 10.0, 4, 12, -(819 << 4)},
      {1.0, 10.0, 0, 16, 3277},          // gain 0 counts as 1
      {std::nan(""), 10.0, 1, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quantise(c.volts, c.range, c.gain, c.bits), c.code) << c.volts << " " << c.gain << " " << c.bits;
  }
}

// PlacePackets returns the index of the first sample of each packet. The test recomputes the
// trigger channel around start + pretrigger to confirm that a crossing lies exactly there.
TEST(SimAcquisition, LevelTriggerPlacesTheCrossingAfterThePrehistory) {
  ChannelSignal s;
  s.amplitude = 2.0;
  s.frequency = 50.0;
  SignalModel model(1, {s, s});
  AcquisitionSetup setup;
  setup.rate = 10000.0;
  setup.channels = {{0, 1, 0, false}};
  setup.levelTrigger = true;
  // The trigger channel is not among the acquired channels, so the search must read the model
  // directly and not the recorded data.
  setup.triggerChannel = 1;
  setup.pretrigger = 256;
  struct Case {
    double threshold;
    bool falling;
  };
  // The thresholds lie inside the 2 V amplitude. At 1.9 V the sine stays above the level for about
  // 20 of the 200 samples in a period.
  for (const Case& c : {Case{0.5, false}, Case{-1.0, true}, Case{1.9, false}}) {
    setup.threshold = c.threshold;
    setup.falling = c.falling;
    auto starts = PlacePackets(model, setup, 3, 1024);
    ASSERT_TRUE(starts.has_value());
    ASSERT_EQ(starts->size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
      // The packet begins 256 samples before the crossing, so sample n is the first one on the far
      // side of the threshold and n - 1 the last one before it.
      const std::uint64_t n = (*starts)[p] + setup.pretrigger;
      const double a = model.Volts(1, n - 1, setup.rate), b = model.Volts(1, n, setup.rate);
      if (c.falling) {
        EXPECT_TRUE(a > c.threshold && b <= c.threshold);
      } else {
        EXPECT_TRUE(a < c.threshold && b >= c.threshold);
      }
      if (p > 0) {
        // Packets must not overlap. Crossings in one direction are 200 samples apart and 1024 is
        // no multiple of 200, so triggered packets cannot be exactly adjacent; the check is
        // therefore a lower bound.
        EXPECT_GE((*starts)[p], (*starts)[p - 1] + 1024);
      }
    }
  }
  setup.threshold = 2.5;  // above the signal: the trigger never comes
  EXPECT_FALSE(PlacePackets(model, setup, 1, 1024, 100000).has_value());
  setup.levelTrigger = false;
  // Without the level trigger the packets are laid end to end from sample 0. The pretrigger is
  // still set to 256 here and must not shift them.
  EXPECT_EQ(*PlacePackets(model, setup, 3, 100), (std::vector<std::uint64_t>{0, 100, 200}));
}

// One text exercises the accepted syntax together: a comment line, a trailing comment, a CRLF
// ending, mixed case, loose spaces, decimal and hexadecimal numbers. A single warning would mean
// that one of these forms was refused.
TEST(SimControl, KeysAndValues) {
  std::vector<std::string> warnings;
  const auto s = ParseControl(
      "# comment\n"
      "present = 0\r\n"
      "Trigger = never ; trailing comment\n"
      "fail = init, GetData ,baselist\n"
      "texts = empty\n"
      "serial = 0x10\n"
      "timescale = 0.01\n"
      "calllog = /tmp/some log.txt\n"
      "seed = 42\n"
      "channel.*.noise = 0\n"
      "channel.3.frequency = 1234.5\n"
      "lines.4 = 0x5A\n"
      "loopback = 1\n"
      "debugflood = 0x103  2500\n",
      "QSB-1614U", &warnings);
  // The message operand is evaluated only on failure, when the list has an element, so front() is
  // not called on an empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_FALSE(s.present);
  EXPECT_TRUE(s.triggerNever);
  // Names are trimmed and lowered before they are stored, so "GetData" has to be looked up as
  // "getdata".
  EXPECT_EQ(s.failures, (std::set<std::string>{"init", "getdata", "baselist"}));
  EXPECT_TRUE(s.Fails("getdata"));
  EXPECT_FALSE(s.Fails("start"));
  EXPECT_EQ(s.texts, TextMode::Empty);
  EXPECT_EQ(s.serial, 16u);
  EXPECT_DOUBLE_EQ(s.timeScale, 0.01);
  EXPECT_EQ(s.callLog, "/tmp/some log.txt");
  EXPECT_EQ(s.seed, 42u);
  // The parsed overrides are kept apart from the signals and laid over a set of defaults here. The
  // "*" reaches channels 0 and 3 alike, while the frequency given for channel 3 leaves channel 2
  // at its default.
  const auto signals = s.ApplySignal(DefaultSignals(4, 10.0));
  EXPECT_EQ(signals[0].noise, 0.0);
  EXPECT_EQ(signals[3].noise, 0.0);
  EXPECT_EQ(signals[3].frequency, 1234.5);
  EXPECT_EQ(signals[2].frequency, DefaultSignals(4, 10.0)[2].frequency);
  EXPECT_EQ(s.lines, (std::map<std::uint32_t, std::uint32_t>{{4, 0x5A}}));
  EXPECT_TRUE(s.loopback);
  EXPECT_EQ(s.debugFloodKinds, 0x103u);
  EXPECT_EQ(s.debugFloodRate, 2500.0);
  EXPECT_FALSE(ParseControl("", "X").loopback);
  EXPECT_EQ(ParseControl("texts = null", "X").texts, TextMode::Null);
}

// Both scoped lines stand before the plain ones, so a parser that let the last line win would
// fail. The lower-case "qsb-1614u" also shows that the driver name is matched without regard to
// case.
TEST(SimControl, DriverScopedKeysWinWhateverTheirPlace) {
  const char* text =
      "qsb-1614u.present = 1\n"
      "present = 0\n"
      "QSB-0412M.serial = 7\n"
      "serial = 9\n";
  EXPECT_TRUE(ParseControl(text, "QSB-1614U").present);
  EXPECT_FALSE(ParseControl(text, "QSB-0412M").present);
  EXPECT_EQ(ParseControl(text, "QSB-0412M").serial, 7u);
  EXPECT_EQ(ParseControl(text, "QSB-1614U").serial, 9u);
}

// Each line is parsed alone, which ties its one warning to it. A refused line must leave the
// defaults untouched: "fail = init, explode" drops the whole list, including the valid "init".
TEST(SimControl, UnusableLinesAreReportedAndIgnored) {
  const char* lines[] = {"present = maybe", "fail = init, explode", "timescale = -1", "serial = x",
                         "channel.1.colour = 3", "channel.x.dc = 1", "no equals sign", "speed = 3",
                         "lines.x = 1",       "lines.1 = high",    "loopback = wire",
                         "debugflood = 0x7",  "debugflood = all 10", "debugflood = 1 -5"};
  for (const char* line : lines) {
    std::vector<std::string> warnings;
    const auto s = ParseControl(line, "QSB-1614U", &warnings);
    EXPECT_EQ(warnings.size(), 1u) << line;
    EXPECT_TRUE(s.present);
    EXPECT_TRUE(s.failures.empty());
    EXPECT_EQ(s.timeScale, 1.0);
    EXPECT_TRUE(s.signal.empty());
  }
}

// LoadControl takes the file name from the environment and must read the file anew on each call,
// since tests change it while drivers are in use. An unset variable and a missing file both give
// the defaults. The variable belongs to the whole process, so it is removed again at the end.
TEST(SimControl, LoadFollowsTheEnvironment) {
  const qortest::ScratchFolder scratch("simctl");
  ASSERT_TRUE(scratch.Made());
  const std::filesystem::path file = scratch / "control.txt";
  ::unsetenv("QOR_SIMBOARD_CONTROL");
  EXPECT_TRUE(LoadControl("X").present);
  ::setenv("QOR_SIMBOARD_CONTROL", file.c_str(), 1);
  EXPECT_TRUE(LoadControl("X").present);  // no file yet
  std::ofstream(file) << "present = 0\n";
  EXPECT_FALSE(LoadControl("X").present);
  // The temporary stream is closed at the end of the statement, so the text is on file before the
  // next load. Both versions have the same length, so a size comparison could not detect the
  // change.
  std::ofstream(file) << "present = 1\n";
  EXPECT_TRUE(LoadControl("X").present);
  ::unsetenv("QOR_SIMBOARD_CONTROL");
}

// The two-group register model of the 48-line board.
TEST(SimPpi, DirectionsLatchesLinesAndLoopback) {
  // Registers 0 to 2 are the ports of group 1 and 3 is its control word; group 2 repeats this from
  // 4. The input lines are indexed by the same addresses.
  PpiBoard board;
  PpiLines lines;
  // A refused read becomes 0xEEEE, which no 8-bit register can return, so it cannot pass for data.
  const auto read = [&](std::uint32_t address) { return PpiRead(board, address, lines).value_or(0xEEEE); };
  // After reset every port is an input: the lines read 1 unless set.
  EXPECT_EQ(read(0), 0xFFu);
  // 0x9B is bit 7 plus 0x1B, the four direction bits that make both halves of port C and ports A
  // and B inputs.
  EXPECT_EQ(read(3), 0x9Bu);
  lines.inputs[0] = 0x5A;
  EXPECT_EQ(read(0), 0x5Au);
  // An input keeps what is written in its latch; an output reads it back.
  EXPECT_TRUE(PpiWrite(board, 0, 0x1F3));
  EXPECT_EQ(read(0), 0x5Au);
  // Changing direction must not clear the latches: the 0xF3 stored while port A was an input
  // appears as soon as it becomes an output.
  EXPECT_TRUE(PpiWrite(board, 3, 0x80));  // group 1: all outputs
  EXPECT_EQ(read(0), 0xF3u) << "the low 8 bits of the write";
  EXPECT_EQ(read(3), 0x80u);
  // Port C by halves: upper input (bit 3), lower output.
  EXPECT_TRUE(PpiWrite(board, 2, 0x0C));
  EXPECT_TRUE(PpiWrite(board, 3, 0x88));
  lines.inputs[2] = 0xA0;
  // The upper half comes from the lines (0xA0) and the lower half from the latch (0x0C), which
  // together read 0xAC.
  EXPECT_EQ(read(2), 0xACu);
  // A control word without bit 7 is kept but changes no direction.
  EXPECT_TRUE(PpiWrite(board, 3, 0x1F));
  EXPECT_EQ(read(3), 0x1Fu);
  EXPECT_EQ(read(2), 0xACu);
  // With the loopback wire group 2's inputs read group 1's outputs, line for
  // line; lines that no group drives read the control file's.
  lines.loopback = true;
  // Bits 0 and 1 set here must stay invisible, because the lower half of port C in group 1 is an
  // output and drives those lines.
  lines.inputs[6] = 0x03;
  EXPECT_EQ(read(4), 0xF3u);
  EXPECT_EQ(read(5), 0x00u) << "port B of group 1 is an output too, its latch 0";
  EXPECT_TRUE(PpiWrite(board, 1, 0x42));
  EXPECT_EQ(read(5), 0x42u);
  EXPECT_EQ(read(6), 0x0Cu) << "the upper half from the file (0), the lower half from C1";
  // Beyond the eight registers nothing is done.
  EXPECT_FALSE(PpiWrite(board, 8, 1));
  EXPECT_FALSE(PpiRead(board, 8, lines).has_value());
}

TEST(SimBlockClock, BlocksFollowInRealTime) {
  BlockClock clock;
  EXPECT_EQ(clock.WaitNext(0), BlockClock::Wait::NotRunning);
  // Taken before the start, so the elapsed time can only overstate the age of the run and the
  // lower bounds below hold on a slow machine.
  const auto t0 = BlockClock::Clock::now();
  // Long enough blocks that a loaded machine cannot let the next one complete
  // between a wait's return and the checks that follow it.
  constexpr auto kBlock = 150ms;
  clock.Start(kBlock, true, false);
  // A value no early block has, so the first wait must really write the index.
  std::uint64_t index = 99;
  for (std::uint64_t k = 0; k < 3; ++k) {
    ASSERT_EQ(clock.WaitNext(BlockClock::kInfinite, &index), BlockClock::Wait::Ready);
    EXPECT_EQ(index, k);
    // Block k is complete after k + 1 block lengths: 150, 300 and 450 ms.
    EXPECT_GE(BlockClock::Clock::now() - t0, kBlock * static_cast<long>(k + 1));
  }
  EXPECT_EQ(clock.CurrentBlock(), 2u);
  EXPECT_EQ(clock.WaitNext(5), BlockClock::Wait::TimedOut);
  clock.Stop();
  clock.Stop();  // harmless
  EXPECT_EQ(clock.CurrentBlock(), 2u);  // the data stays after a stop
  EXPECT_EQ(clock.WaitNext(BlockClock::kInfinite), BlockClock::Wait::NotRunning);

  // A run of one block has nothing more to wait for.
  clock.Start(0ms, false, false);
  // A block of zero length is complete at once. The next wait must return although its timeout is
  // infinite, or the test would hang.
  EXPECT_EQ(clock.WaitNext(BlockClock::kInfinite, &index), BlockClock::Wait::Ready);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(clock.WaitNext(BlockClock::kInfinite), BlockClock::Wait::NotRunning);
}

TEST(SimBlockClock, CurrentBlockWithoutAWait) {
  BlockClock clock;
  EXPECT_FALSE(clock.CurrentBlock().has_value());
  // Stopped before the first block was complete, the block never completes.
  // A loaded machine may let the block complete before the stop: then the
  // run is tried again with a longer block.
  bool stoppedInTime = false;
  // The length grows fourfold from 20 ms through 80, 320 and 1280 to 5120 ms, so at most five
  // attempts are made; the next would exceed 20 s.
  for (auto block = 20ms; !stoppedInTime && block <= 20s; block *= 4) {
    const auto t0 = BlockClock::Clock::now();
    clock.Start(block, true, false);
    const bool seenEarly = clock.CurrentBlock().has_value();
    clock.Stop();
    // The interval covers the start and the stop. If it is shorter than the block, the stop
    // certainly came before completion and the checks below are valid.
    if (BlockClock::Clock::now() - t0 >= block) continue;
    stoppedInTime = true;
    EXPECT_FALSE(seenEarly);
    // Sleeping one and a half block lengths passes the moment at which the block would have
    // completed had the run continued.
    std::this_thread::sleep_for(block + block / 2);
    EXPECT_FALSE(clock.CurrentBlock().has_value());
  }
  EXPECT_TRUE(stoppedInTime);
  clock.Start(1ms, true, false);
  std::this_thread::sleep_for(5ms);
  // Several blocks are complete by now, but without a wait the clock answers with the first one,
  // not with the newest.
  EXPECT_EQ(clock.CurrentBlock(), 0u);
}

TEST(SimBlockClock, PendingWaitEndsPromptlyFromAnotherThread) {
  enum class How { Stop, Cancel, Poll };
  for (How how : {How::Stop, How::Cancel, How::Poll}) {
    BlockClock clock;
    clock.Start(1h, true, how == How::Cancel);
    std::atomic<bool> keep{true};
    // The destructor of a future from std::async blocks until its task ends. Both failure paths
    // therefore stop the clock before they return, or leaving the scope could take as long as the
    // block.
    auto waiter = std::async(std::launch::async, [&] {
      return clock.WaitNext(BlockClock::kInfinite, nullptr, [&] { return keep.load(); });
    });
    // The clock must report the wait as pending before it is interrupted; otherwise a stop could
    // precede it and give NotRunning instead of Stopped.
    for (int i = 0; i < 20000 && clock.PendingWaits() == 0; ++i) std::this_thread::sleep_for(1ms);
    if (clock.PendingWaits() == 0) {
      clock.Stop();
      FAIL() << "the wait never began";
    }
    if (how == How::Stop) clock.Stop();
    if (how == How::Cancel) clock.Cancel();
    // No clock method is called here, so the pending wait has to look at the predicate by itself.
    if (how == How::Poll) keep = false;
    // The block is an hour away: a wait that ends at all ended for the other
    // thread's sake. The bound only keeps a broken wait from hanging the test.
    if (waiter.wait_for(30s) != std::future_status::ready) {
      clock.Stop();
      FAIL() << "the wait did not end";
    }
    const auto expected = how == How::Stop     ? BlockClock::Wait::Stopped
                          : how == How::Cancel ? BlockClock::Wait::Cancelled
                                               : BlockClock::Wait::Aborted;
    EXPECT_EQ(waiter.get(), expected);
    // A cancel ends only the waits pending then; the run goes on.
    if (how == How::Cancel) {
      EXPECT_TRUE(clock.Running());
      // A new wait must run into its own timeout, which shows that the earlier cancel is not
      // remembered.
      EXPECT_EQ(clock.WaitNext(10), BlockClock::Wait::TimedOut);
    }
  }
}

TEST(SimCallLog, HashAndLines) {
  // A null pointer is accepted with a count of 0 and gives the start value of the hash.
  EXPECT_EQ(HashSamples(nullptr, 0), 0xCBF29CE484222325ull);
  const std::int16_t a[] = {1, -1, 300};
  const std::int16_t b[] = {1, -1, 301};
  EXPECT_NE(HashSamples(a, 3), HashSamples(b, 3));
  EXPECT_EQ(HashSamples(a, 3), HashSamples(a, 3));
  EXPECT_EQ(HashText(0xABCull), "0000000000000abc");

  const qortest::ScratchFolder scratch("simlog");
  ASSERT_TRUE(scratch.Made());
  const std::filesystem::path file = scratch / "calls.log";
  AppendLogLine("", "ignored");
  std::vector<std::thread> threads;
  // Four threads append 50 lines each to one file. The prefix check finds lines torn by another
  // writer, and the count of 200 finds lost or merged ones.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // The file is captured by reference, which holds because the threads are joined before it
      // goes out of scope.
      for (int i = 0; i < 50; ++i) AppendLogLine(file, "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& t : threads) t.join();
  std::ifstream in(file);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
    ++count;
  }
  EXPECT_EQ(count, 200);
}

TEST(SimCallLog, LinesReadBackAsRecords) {
  struct Case {
    const char* line;
    const char* driver;
    int device;
    const char* call;
    std::vector<std::string> args;
    std::map<std::string, std::string> fields;
    std::uint32_t result;
  };
  // Inside the parentheses, plain items become arguments and name=value items become fields, in
  // the same map as those after the parentheses. Fields are separated by spaces, so
  // "channels=0,15" keeps its comma. A trailing carriage return is dropped.
  const Case cases[] = {
      {"QSB-DIO8A#1 Connect(672) -> 0x00000000", "QSB-DIO8A", 1, "Connect", {"672"}, {}, 0},
      {"QSB-DIO8A#12 Init(QorInitPort, op=0 address=1 value=0x00000000) read=0x000000FF -> 0x00000000", "QSB-DIO8A",
       12, "Init", {"QorInitPort"}, {{"op", "0"}, {"address", "1"}, {"value", "0x00000000"}, {"read", "0x000000FF"}}, 0},
      {"QSB-1614U#2 GetData() block=3 frames=2048 channels=0,15 hash=00ab -> 0x00000000", "QSB-1614U", 2, "GetData",
       {}, {{"block", "3"}, {"frames", "2048"}, {"channels", "0,15"}, {"hash", "00ab"}}, 0},
      {"QSB-0412M#1 Init(QorInitMemory, 1) rate=1000 size=64 channels=2 -> 0x07040000\r", "QSB-0412M", 1, "Init",
       {"QorInitMemory", "1"}, {{"rate", "1000"}, {"size", "64"}, {"channels", "2"}}, 0x07040000u},
      {"QSB-DAC2#1 Get(IS_CAPABLE, 0x0000020B) -> 0x01110000", "QSB-DAC2", 1, "Get", {"IS_CAPABLE", "0x0000020B"}, {},
       0x01110000u},
      {"QSB-DAC2#1 Stop() -> 0x00000000", "QSB-DAC2", 1, "Stop", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<CallRecord> r = ParseCallLine(c.line);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->driver, c.driver);
    EXPECT_EQ(r->device, c.device);
    EXPECT_EQ(r->call, c.call);
    EXPECT_EQ(r->args, c.args);
    EXPECT_EQ(r->fields, c.fields);
    EXPECT_EQ(r->result, c.result);
  }
  const CallRecord port = *ParseCallLine(cases[1].line);
  EXPECT_EQ(port.Number("read"), 0xFFu);
  EXPECT_EQ(port.Number("address"), 1u);
  EXPECT_FALSE(port.Number("missing"));
  // The fraction is 143 / 256, which a double holds exactly, so comparing for equality is sound.
  EXPECT_EQ(ParseCallLine("B#1 Init(QorInitDAC, id=1 value=-4997.55859375) -> 0x0")->Real("value"), -4997.55859375);
  // Number reads the hexadecimal field "read", but Real refuses it instead of returning a partial
  // value such as 0.
  EXPECT_FALSE(port.Real("read"));
  EXPECT_EQ(port.Field("missing"), "");
  EXPECT_EQ(port.Arg(), "QorInitPort");
  EXPECT_EQ(port.Arg(3), "");
  // These lack the record form altogether, a numeric result, a numeric device or the parentheses
  // of the call.
  for (const char* bad : {"", "thread 1 line 2", "QSB#1 Stop() -> nonsense", "QSB#x Stop() -> 0x0", "QSB#1 Stop -> 0x0"})
    EXPECT_FALSE(ParseCallLine(bad)) << bad;

  const qortest::ScratchFolder scratch("simlog-read");
  ASSERT_TRUE(scratch.Made());
  const std::filesystem::path file = scratch / "calls.log";
  EXPECT_TRUE(ReadCallLog(file).empty());
  AppendLogLine(file, cases[0].line);
  AppendLogLine(file, "garbage");
  AppendLogLine(file, cases[5].line);
  const std::vector<CallRecord> all = ReadCallLog(file);
  // An unreadable line stays in the list as a record with an empty call and its raw text, so
  // positions still match the lines of the file.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].call, "Connect");
  EXPECT_EQ(all[1].call, "");
  EXPECT_EQ(all[1].line, "garbage");
  EXPECT_EQ(all[2].call, "Stop");
}
