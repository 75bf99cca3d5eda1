// The simulated generator boards and the synthesis module, reached through
// the loader from a scratch registry as the generator reaches them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "boards/SimCallLog.h"
#include "boards/SimClocks.h"
#include "boards/tests/SimTestEnv.h"
#include "sdk/IKPX.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorKPXData.h"

namespace {

using W = QorKPXDataWavesmithBase;

// Checks the synthesis module and the three simulated generator boards through the same loader
// calls a generator would use. The first fixture loads the module once per test; Fill prepares a
// request, Execute computes a block into its output and writes the achieved frequency, sampling
// clock and pulse width back into it. The second fixture opens a board, which must be connected
// before Init, GetData and Start are used, and steers it with control text. In both, the interface
// pointers come from modules held by client_ and end with FreeAll.
class WavesmithTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    // A fatal failure in the base SetUp leaves just that function, so it has to be looked for here
    // before the registry is used.
    if (HasFatalFailure()) return;
    RegisterDriver(QOR_MODULE_KPX_WAVESMITH);
    QorDllInterfaceKey key("KPX_Wavesmith", reinterpret_cast<void**>(&kpx_));
    ASSERT_EQ(client_.GetKPXInterface(&key), 0u);
    ASSERT_NE(kpx_, nullptr);
  }
  void TearDown() override {
    // This unloads the module, and kpx_ must not be used afterwards.
    client_.FreeAll();
    SimTestEnv::TearDown();
  }

  // A request as the generator fills it for a board with eight clocks
  // 1e8 / 2^i and `memory` samples.
  static void Fill(W& r, std::uint32_t memory, std::uint32_t kind, std::uint32_t mode, std::uint32_t polarity,
                   double frequency) {
    // Allocate gives the room and SetLength the count of samples in use. The ASSERT leaves Fill
    // alone, so a caller would go on with a half-filled request.
    ASSERT_EQ(r.output.Allocate(memory), 0u);
    r.output.SetLength(memory);
    QorBufferTypeDouble clocks(32);
    // The clocks run 1e8, 5e7 and so on down to 1e8 / 128 = 781250.
    for (int i = 0; i < 8; ++i) clocks.PushBack(1e8 / std::ldexp(1.0, i));
    r.frequencyList = clocks;
    // This equals 1e8 / 16384, well below the slowest listed clock, so rates between 6103.515625
    // and 781250 can come only from dividing a listed clock.
    r.minFrequency = 6103.515625;
    r.maxFrequency = 1e8;
    r.signalKind = kind;
    r.generationMode = mode;
    r.polarity = polarity;
    // The amplitude is 16000 and the offset 400. Both are multiples of 4, so the levels built from
    // them, such as 16400 and -15600, have their two low bits clear as the tests demand.
    r.amplitudeCode = 4000 << 2;
    r.offsetCode = 400;
    r.sampleBits = 16;
    r.frequency = frequency;
    // A quarter of the period, so a pulse always fits into the period it belongs to.
    r.duration = 0.25 / frequency;
  }

  QorDllClient client_;
  IKPX* kpx_ = nullptr;
};

// Besides the two texts this covers the refusals: a code the module does not serve answers "not
// defined", and a known code with a receiver of the wrong type is an invalid parameter.
TEST_F(WavesmithTest, ModuleAnswersItsNameAndVersion) {
  QorS8P name, version;
  EXPECT_EQ(kpx_->Get(QOR_GET_LIBRARY_FILE_NAME, &name), 0u);
  EXPECT_STREQ(name.data, "kpx_wavesmith.so");
  EXPECT_EQ(kpx_->Get(QOR_GET_LIBRARY_VERSION_TEXT, &version), 0u);
  ASSERT_NE(version.data, nullptr);
  EXPECT_NE(std::string(version.data), "");
  QorU16P wide;
  EXPECT_EQ(kpx_->Get(QOR_GET_LIBRARY_FILE_NAME_UTF16, &wide), QOR_API_FUNCTION_GETCODENOTDEFINED);
  QorU32 wrongType;
  EXPECT_EQ(kpx_->Get(QOR_GET_LIBRARY_FILE_NAME, &wrongType), QOR_API_PARAMETER_INVALID);
}

// Runs every combination of kind, mode, polarity, frequency and single flag, 6 x 4 x 3 x 5 x 2 =
// 720 requests, against rules that hold for all of them. The file kind is left out because the
// module refuses it.
TEST_F(WavesmithTest, BlocksHoldWholePeriodsBetweenTheLevels) {
  const std::uint32_t kinds[] = {W::kSine, W::kTriangle, W::kSaw, W::kMeander, W::kConstant, W::kPulse};
  const std::uint32_t modes[] = {W::kNearestFrequency, W::kMostPoints, W::kSynthesizer, W::kWholeMemory};
  const double frequencies[] = {0.025, 1000.0, 123456.7, 5e6, 3.3e7};
  // The same eight clocks that Fill puts into the request. The two must be changed together, or
  // the pool below no longer matches what the module was offered.
  const std::vector<double> clocks = [] {
    std::vector<double> c;
    for (int i = 0; i < 8; ++i) c.push_back(1e8 / std::ldexp(1.0, i));
    return c;
  }();
  // Made with the same limits Fill sets, this is the set of rates a mode other than the
  // synthesizer may choose from.
  const std::vector<double> divided = simboard::DividedClocks(clocks.data(), clocks.size(), 6103.515625, 1e8);
  const std::vector<double> grid = simboard::SynthesizerGrid(8);
  const std::uint32_t memory = 4096;
  for (std::uint32_t kind : kinds)
    for (std::uint32_t mode : modes)
      for (std::uint32_t polarity = 0; polarity < 3; ++polarity)
        for (double f : frequencies)
          for (std::uint8_t single = 0; single < 2; ++single) {
            // Names the combination in each failure message, without which a failure among so many
            // requests could not be placed.
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " mode " << mode << " polarity " << polarity
                                              << " f " << f << " single " << int(single));
            W r;
            Fill(r, memory, kind, mode, polarity, f);
            r.single = single;
            ASSERT_EQ(kpx_->Execute(&r), 0u);
            const std::uint32_t length = r.output.Length();
            // At least two samples are required, and the levels below are then taken from a block
            // that is not empty.
            ASSERT_GE(length, 2u);
            ASSERT_LE(length, memory);
            // The achieved frequency is a whole number of periods over the block.
            const double periods = r.frequency * length / r.samplingFrequency;
            // For example, 1 MHz in 4000 samples at 1e8 gives 1e6 x 4000 / 1e8 = 40 periods. The
            // margin absorbs rounding in the division. A part of a period left over would make a
            // jump each time the block repeats.
            EXPECT_NEAR(periods, std::round(periods), 1e-6);
            EXPECT_GE(std::round(periods), 1.0);
            if (single) {
              EXPECT_EQ(std::round(periods), 1.0);
            }
            const auto& pool = mode == W::kSynthesizer ? grid : divided;
            // The match is exact, so the module must return a clock from the pool itself and not a
            // value worked back from the frequency.
            EXPECT_NE(std::find(pool.begin(), pool.end(), r.samplingFrequency), pool.end());
            // Levels: exactly the polarity's span, low bits clear.
            const int a = 4000 << 2, o = 400;
            // With a = 16000 and o = 400, polarity 0 spans 400 to 16400, polarity 1 spans -15600
            // to 400, and polarity 2 spans -15600 to 16400.
            int low = polarity == 0 ? o : o - a, high = polarity == 1 ? o : o + a;
            // A constant has one level, the far end of the span: -15600 for polarity 1 and 16400
            // for the other two.
            if (kind == W::kConstant) low = high = (polarity == 1 ? o - a : o + a);
            const auto [mn, mx] = std::minmax_element(r.output.data, r.output.data + length);
            for (std::uint32_t i = 0; i < length; ++i) ASSERT_EQ(r.output[i] & 3, 0);
            // Both ends must be reached exactly, even where a high frequency leaves few samples in
            // a period.
            EXPECT_EQ(*mn, low);
            EXPECT_EQ(*mx, high);
          }
}

TEST_F(WavesmithTest, ChoicesFollowTheMode) {
  // Nearest frequency: 1 MHz is 100 samples of the 100 MHz clock, exactly.
  W nearest;
  Fill(nearest, 4096, W::kSine, W::kNearestFrequency, 2, 1e6);
  ASSERT_EQ(kpx_->Execute(&nearest), 0u);
  EXPECT_EQ(nearest.frequency, 1e6);
  // Forty periods of 100 samples fit into 4096; a forty-first would need 4100.
  EXPECT_EQ(nearest.output.Length(), 4000u);
  // Most points: the candidate with most samples per period within 0.1 %.
  W most;
  Fill(most, 4096, W::kSine, W::kMostPoints, 2, 1e6);
  most.single = 1;
  ASSERT_EQ(kpx_->Execute(&most), 0u);
  // With one more sample the clock of 1e8 would give 1e8 / 101, about 990099 Hz, which is nearly 1
  // % off and outside the allowed 0.1 %.
  EXPECT_EQ(most.output.Length(), 100u);
  EXPECT_LE(std::fabs(most.frequency - 1e6), 1e3);
  // Whole memory: every sample of the memory is used.
  W whole;
  Fill(whole, 4096, W::kSine, W::kWholeMemory, 2, 1234.5);
  ASSERT_EQ(kpx_->Execute(&whole), 0u);
  EXPECT_EQ(whole.output.Length(), 4096u);
  // The pulse: its achieved width in whole samples.
  W pulse;
  Fill(pulse, 4096, W::kPulse, W::kNearestFrequency, 0, 1e6);
  pulse.duration = 0.3e-6;
  ASSERT_EQ(kpx_->Execute(&pulse), 0u);
  // 0.3 microseconds at 1e8 samples a second is 30 samples, and the request gets that width back.
  EXPECT_DOUBLE_EQ(pulse.duration, 30 / 1e8);
  // Counts, within the first period of 100 samples, those equal to the first one. The result 30
  // also shows that the block begins with the pulse and not with the pause.
  EXPECT_EQ(std::count(pulse.output.data, pulse.output.data + 100, pulse.output[0]), 30);
}

TEST_F(WavesmithTest, ZerosInTheClockListAreIgnoredAndFallingSawMirrorsRising) {
  W plain, gappy;
  Fill(plain, 2048, W::kSaw, W::kNearestFrequency, 2, 33333.0);
  Fill(gappy, 2048, W::kSaw, W::kNearestFrequency, 2, 33333.0);
  QorBufferTypeDouble clocks(32);
  // A zero goes before each real clock, so the list starts with one and holds 16 entries.
  for (int i = 0; i < 8; ++i) {
    clocks.PushBack(0.0);
    clocks.PushBack(1e8 / std::ldexp(1.0, i));
  }
  gappy.frequencyList = clocks;
  ASSERT_EQ(kpx_->Execute(&plain), 0u);
  ASSERT_EQ(kpx_->Execute(&gappy), 0u);
  // The lengths are compared before the hashes, because both hashes run over the same n samples.
  ASSERT_EQ(plain.output.Length(), gappy.output.Length());
  EXPECT_EQ(plain.samplingFrequency, gappy.samplingFrequency);
  const std::uint32_t n = plain.output.Length();
  EXPECT_EQ(simboard::HashSamples(plain.output.data, n), simboard::HashSamples(gappy.output.data, n));

  W falling;
  Fill(falling, 2048, W::kSaw, W::kNearestFrequency, 2, 33333.0);
  falling.sawFalling = 1;
  ASSERT_EQ(kpx_->Execute(&falling), 0u);
  ASSERT_EQ(falling.output.Length(), n);
  const int low = 400 - (4000 << 2), high = 400 + (4000 << 2);
  // Low and high add up to 800, so each falling sample is 800 minus the rising one: -15600 turns
  // into 16400.
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(falling.output[i], low + high - plain.output[i]) << i;
  EXPECT_EQ(plain.output[0], low);
  EXPECT_EQ(falling.output[0], high);

  // The same request gives the same block.
  W again;
  Fill(again, 2048, W::kSaw, W::kNearestFrequency, 2, 33333.0);
  ASSERT_EQ(kpx_->Execute(&again), 0u);
  EXPECT_EQ(simboard::HashSamples(again.output.data, n), simboard::HashSamples(plain.output.data, n));
}

// Each case breaks one thing in a good request and expects a refusal that leaves the request as it
// was.
TEST_F(WavesmithTest, BadRequestsAreRefusedUntouched) {
  struct Case {
    const char* what;
    void (*spoil)(W&);
  };
  // The "no output" case destroys the buffer and builds one without room in the same place, so the
  // request still holds a live object when it is destroyed later.
  const Case cases[] = {
      {"size", [](W& r) { r.size -= 8; }},
      {"type", [](W& r) { r.type = QorInitKVON::kType; }},
      {"file kind", [](W& r) { r.signalKind = W::kFile; }},
      {"unknown kind", [](W& r) { r.signalKind = 9; }},
      {"no output", [](W& r) { r.output.~QorBufferTypeS16(); new (&r.output) QorBufferTypeS16(0); }},
      {"zero frequency", [](W& r) { r.frequency = 0.0; }},
      {"negative frequency", [](W& r) { r.frequency = -5.0; }},
      {"nan frequency", [](W& r) { r.frequency = NAN; }},
      {"no clocks", [](W& r) { r.frequencyList = QorBufferTypeDouble(32); }},
  };
  for (const Case& c : cases) {
    W r;
    Fill(r, 1024, W::kSine, W::kNearestFrequency, 2, 1000.0);
    c.spoil(r);
    // Taken after the spoiling, since some cases change the frequency itself and that value must
    // survive.
    const double frequency = r.frequency;
    const std::uint32_t length = r.output.Length();
    EXPECT_EQ(kpx_->Execute(&r), QOR_API_PARAMETER_INVALID) << c.what;
    // Fill does not set this field, so 1000.0 is what a new request carries and shows that no
    // result was written.
    EXPECT_EQ(r.samplingFrequency, 1000.0) << c.what;
    EXPECT_EQ(r.output.Length(), length) << c.what;
    // NaN is unequal to itself, so that case cannot be compared.
    if (!std::isnan(frequency)) {
      EXPECT_EQ(r.frequency, frequency) << c.what;
    }
  }
  EXPECT_EQ(kpx_->Execute(nullptr), QOR_API_PARAMETER_INVALID);
}

// ---------------------------------------------------------------------------
// The boards

struct Model {
  const char* name;
  const char* path;
  bool usb;
  bool pci;
  bool synthesizer;
  // The addresses in the order the board must list them; the test connects at the last one.
  std::vector<std::uint32_t> bases;
  std::uint32_t memory;
};

// Tests pick models by position: entry 0 for the transfers, entry 1 for the synthesizer and the
// USB queries. A new model belongs at the end.
const Model kModels[] = {
    {"KVON7PCI", QOR_MODULE_SIMBOARD_KVON7PCI, false, true, false, {0, 1}, 262144},
    {"KVON8USB", QOR_MODULE_SIMBOARD_KVON8USB, true, false, true, {0}, 131072},
    {"VLTR3ISA", QOR_MODULE_SIMBOARD_VLTR3ISA, false, false, false, {768, 416}, 65536},
};

class GeneratorBoardTest : public SimTestEnv {
 protected:
  // Registers the driver and returns a device that is not yet connected, or null when the loader
  // fails.
  IQorDevice* Open(const Model& m) {
    RegisterDriver(m.path);
    IQorDevice* device = nullptr;
    QorDllInterfaceKey key(m.name, reinterpret_cast<void**>(&device));
    EXPECT_EQ(client_.GetDeviceInterface(&key), 0u);
    return device;
  }
  void TearDown() override {
    client_.FreeAll();
    SimTestEnv::TearDown();
  }
  // Gives the whole log as text, or an empty string when the file cannot be opened.
  std::string ReadLog() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  QorDllClient client_;
  std::string log_ = "";
};

TEST_F(GeneratorBoardTest, EachBoardAnswersWhatTheGeneratorAsks) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    IQorDevice* d = Open(m);
    ASSERT_NE(d, nullptr);
    QorBufferTypeU32 bases(32);
    ASSERT_EQ(d->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(bases.data, bases.data + bases.Length()), m.bases);
    // Connecting at the last listed address, for instance 416, shows that the later entries work
    // as well as the first.
    QorDeviceKey key(m.bases.back());
    ASSERT_EQ(d->Connect(&key, 0), 0u);
    QorU32 bits, memory, serial;
    QorDouble minF, maxF, range;
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_DATA_BITS, &bits), 0u);
    EXPECT_EQ(bits.data, 14u);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_MEMORY_SIZE, &memory), 0u);
    EXPECT_EQ(memory.data, m.memory);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_MIN_FREQUENCY, &minF), 0u);
    EXPECT_EQ(minF.data, 6103.515625);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_MAX_FREQUENCY, &maxF), 0u);
    EXPECT_EQ(maxF.data, 1e8);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_OUTPUT_RANGE, &range), 0u);
    EXPECT_EQ(range.data, 20.0);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial), 0u);
    EXPECT_NE(serial.data, 0u);
    QorBufferTypeDouble clocks(32);
    ASSERT_EQ(d->Get(QOR_GET_DEVICE_FREQUENCY_LIST, &clocks), 0u);
    ASSERT_EQ(clocks.Length(), 8u);
    EXPECT_EQ(clocks[0], 1e8);
    EXPECT_EQ(clocks[7], 781250.0);
    // Each value carries the capability code in; the answer is the return code, 0 for yes.
    QorU32 synth(QOR_CAPS_DEVICE_FREQUENCY_SYNTHESIZER), usb(QOR_CAPS_DEVICE_USB2_0), pci(QOR_CAPS_DEVICE_PCI);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &synth) == 0, m.synthesizer);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &usb) == 0, m.usb);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &pci) == 0, m.pci);
    for (std::uint32_t code : {QOR_GET_LIBRARY_FILE_NAME, QOR_GET_LIBRARY_VERSION_TEXT, QOR_GET_CORE_LIBRARY_FILE_NAME,
                               QOR_GET_CORE_LIBRARY_VERSION_TEXT}) {
      QorS8P text;
      EXPECT_EQ(d->Get(code, &text), 0u);
      EXPECT_NE(text.data, nullptr);
    }
    // Presence and power are USB queries.
    const std::uint32_t presence = d->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr);
    const std::uint32_t power = d->Get(QOR_GET_DEVICE_POWER_STATE, nullptr);
    EXPECT_EQ(presence, m.usb ? 0u : QOR_API_FUNCTION_GETCODENOTDEFINED);
    EXPECT_EQ(power, m.usb ? 0u : QOR_API_FUNCTION_GETCODENOTDEFINED);
    // Each board is unloaded before the next is opened, so d is dead from here on.
    client_.FreeAll();
  }
}

TEST_F(GeneratorBoardTest, InitSnapsTheFrequencyAndChecksTheRecord) {
  IQorDevice* d = Open(kModels[1]);
  ASSERT_NE(d, nullptr);
  QorDeviceKey key(0);
  ASSERT_EQ(d->Connect(&key, 0), 0u);
  QorInitKVON init;
  init.frequency = 60e6;
  ASSERT_EQ(d->Init(&init, 1), 0u);
  // The clocks next to 60 MHz are 100 and 50 MHz, at distances of 40 and 10 MHz.
  EXPECT_EQ(init.frequency, 50e6);  // the nearest divided clock
  init.frequency = 1e6;
  init.control = 1 | 4;  // with the synthesizer
  ASSERT_EQ(d->Init(&init, 1), 0u);
  EXPECT_EQ(init.frequency, 1e6);  // on the synthesizer's grid
  // The record still has the synthesizer switched on, and a wish below the range is raised into
  // it.
  init.frequency = 1.0;
  ASSERT_EQ(d->Init(&init, 1), 0u);
  EXPECT_GE(init.frequency, 6103.515625);

  struct Case {
    const char* what;
    void (*spoil)(QorInitKVON&);
  };
  // Refused records keep their frequency.
  const Case bad[] = {
      {"start type", [](QorInitKVON& r) { r.startType = 2; }},
      {"attenuator", [](QorInitKVON& r) { r.attenuator = 8; }},
      {"control", [](QorInitKVON& r) { r.control = 16; }},
      {"frequency", [](QorInitKVON& r) { r.frequency = 0.0; }},
      {"size", [](QorInitKVON& r) { r.size = 24; }},
  };
  for (const Case& c : bad) {
    // A new record each time, valid but for the one field the case spoils, so the refusal can have
    // no other cause.
    QorInitKVON r;
    r.frequency = 1e6;
    c.spoil(r);
    const double frequency = r.frequency;
    EXPECT_EQ(d->Init(&r, 1), QOR_API_PARAMETER_INVALID) << c.what;
    EXPECT_EQ(r.frequency, frequency) << c.what;
  }
}

TEST_F(GeneratorBoardTest, TransferStartAndStop) {
  log_ = root_ + "/calls.log";
  // The long transfer time keeps GetData busy so that Stop can reach it from outside.
  Control("calllog = " + log_ + "\ntransfertime = 20000\n");
  IQorDevice* d = Open(kModels[0]);
  ASSERT_NE(d, nullptr);
  QorDeviceKey key(1);
  ASSERT_EQ(d->Connect(&key, 0), 0u);
  EXPECT_NE(d->Start(), 0u);  // nothing loaded yet
  QorBufferTypeS16 block(1000);
  block.SetLength(1000);
  // A slow transfer that a Stop from another thread ends.
  auto transfer = std::async(std::launch::async, [&] { return d->GetData(&block, 0); });
  // The transfer may not have begun when Stop first comes, so Stop is repeated until it ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each round stops the device and gives the transfer 20 ms to end. The deadline of 10 seconds
  // keeps a Stop without effect from looping forever.
  do {
    EXPECT_EQ(d->Stop(), 0u);
  } while (transfer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(transfer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(transfer.get(), QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM);

  // The new text has no transfer time, so the next block loads without the long wait.
  Control("calllog = " + log_ + "\n");
  EXPECT_EQ(d->GetData(&block, 0x10000), 0u);
  EXPECT_EQ(d->Start(), 0u);
  EXPECT_EQ(d->Stop(), 0u);
  EXPECT_EQ(d->Start(), 0u);  // a replay of the loaded block
  // One sample is too short a block. The length is put back afterwards so that mode 3 is the sole
  // reason for the second refusal.
  block.SetLength(1);
  EXPECT_EQ(d->GetData(&block, 0), QOR_API_PARAMETER_INVALID);
  block.SetLength(1000);
  EXPECT_EQ(d->GetData(&block, 3), QOR_API_PARAMETER_INVALID);
  const std::string log = ReadLog();
  // The hash is taken from the caller's block after the call, so it matches the log only if the
  // transfer left the samples unchanged.
  EXPECT_NE(log.find("GetData(length=1000 mode=0x10000 hash=" +
                     simboard::HashText(simboard::HashSamples(block.data, 1000)) + ") -> 0x00000000"),
            std::string::npos)
      << log;
}

TEST_F(GeneratorBoardTest, PresenceAndPowerFollowTheControlFile) {
  IQorDevice* d = Open(kModels[1]);
  ASSERT_NE(d, nullptr);
  struct Case {
    const char* control;
    std::uint32_t presence, power;
  };
  // The two keys are not symmetrical: without power the board is still present, but an absent
  // board reports no power either. The word "undefined" makes the board answer like one that lacks
  // the query.
  const Case cases[] = {
      {"", 0, 0},
      {"power = 0", 0, 0x01010000},
      {"present = 0", 0x01010000, 0x01010000},
      {"present = undefined\npower = undefined", QOR_API_FUNCTION_GETCODENOTDEFINED,
       QOR_API_FUNCTION_GETCODENOTDEFINED},
  };
  for (const Case& c : cases) {
    // The device stays open while the text changes, so each query must follow the current control
    // text.
    Control(c.control);
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), c.presence) << c.control;
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_POWER_STATE, nullptr), c.power) << c.control;
  }
  Control("synthesizer = 0\nfrequencies = empty\nmaxfrequency = 5e7\npresent = 0");
  QorU32 synth(QOR_CAPS_DEVICE_FREQUENCY_SYNTHESIZER);
  EXPECT_NE(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &synth), 0u);
  QorBufferTypeDouble clocks(32);
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_FREQUENCY_LIST, &clocks), 0u);
  // An empty list is a success with length 0, not an error.
  EXPECT_EQ(clocks.Length(), 0u);
  QorDouble maxF;
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_MAX_FREQUENCY, &maxF), 0u);
  EXPECT_EQ(maxF.data, 5e7);
  QorBufferTypeU32 bases(32);
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
  EXPECT_EQ(bases.Length(), 0u);  // unplugged: not enumerated
  // A failing query returns an error, unlike the unplugged board above, which succeeds with an
  // empty list.
  Control("fail = baselist");
  EXPECT_NE(d->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
}

}  // namespace
