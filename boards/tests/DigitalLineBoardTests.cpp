// The board with digital input lines in the low bits of its sample words.
#include "boards/SimDigitalLineBoard.h"
#include "boards/tests/SimTestEnv.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorGetCodes.h"

using namespace simboard;

namespace {

class DigitalLineBoardTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    RegisterDriver(QOR_MODULE_SIMBOARD_QSB1612D);
  }
  void TearDown() override {
    // Interfaces obtained through client_ are released while the base environment is still up, the
    // reverse of the SetUp order.
    client_.FreeAll();
    SimTestEnv::TearDown();
  }
  QorDllClient client_;
};

TEST_F(DigitalLineBoardTest, TwelveBitCodesCarryFourLinesThatToggleByFrame) {
  Control("timescale = 0\n");
  IQorDevice* d = nullptr;
  QorDllInterfaceKey key("QSB-1612D", reinterpret_cast<void**>(&d));
  ASSERT_EQ(client_.GetDeviceInterface(&key), 0u);
  QorDeviceKey board(0);
  ASSERT_EQ(d->Connect(&board, 0), 0u);
  QorU32 bits, lines(QOR_CAPS_DEVICE_DIGITAL_PORT_DATA_WITH_ANALOG_DATA);
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_DATA_BITS, &bits), 0u);
  EXPECT_EQ(bits.data, 12u);
  // lines goes in holding the capability id, and only the return code is checked.
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &lines), 0u);
  QorInitDMA init;
  init.startType = 1;
  init.frequency = 10000.0;
  init.bufferSize = 256;
  init.channels.SetLength(32);
  for (int c : {0, 5}) init.channels[static_cast<std::uint32_t>(c)].control = 1;
  ASSERT_EQ(d->Init(&init, 1), 0u);
  ASSERT_EQ(d->Start(), 0u);
  // Room for 256 frames of two enabled channels, 0 and 5, interleaved frame by frame.
  QorBufferTypeS16 samples(512);
  for (std::uint32_t block = 0; block < 2; ++block) {
    // Built anew for each block because Get takes its address and can write to it.
    QorU32 timeout(1000);
    ASSERT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &timeout), 0u);
    ASSERT_EQ(d->GetData(&samples, 0), 0u);
    for (std::uint32_t f = 0; f < 256; ++f) {
      const std::uint64_t frame = std::uint64_t{block} * 256 + f;
      unsigned expected = 0;
      for (unsigned j = 0; j < 4; ++j) expected |= static_cast<unsigned>((frame >> (j + 4)) & 1u) << j;
      ASSERT_EQ(static_cast<unsigned>(samples[2 * f]) & 0xFu, expected) << frame;
      ASSERT_EQ(static_cast<unsigned>(samples[2 * f + 1]) & 0xFu, expected) << frame;
    }
  }
  d->Stop();
}

TEST(DigitalLineStamp, OnlyTheLineBitsChange) {
  // Every word starts with its low four bits clear, so any set there must come from the stamp.
  std::int16_t words[3 * 2] = {-16, -16, 0x7FF0, 0x7FF0, 0, 0};
  StampDigitalLines(words, 0x30, 3, 2, 4);
  // Frame 0x30: lines 0 and 1 set (bits 4 and 5 of the index).
  EXPECT_EQ(words[0], static_cast<std::int16_t>(-16 | 0x3));
  EXPECT_EQ(words[3], static_cast<std::int16_t>(0x7FF0 | 0x3));
  // With a line count of 0 the words must stay untouched, so the earlier 0x3 survives even though
  // frame 0 has no line set.
  StampDigitalLines(words, 0, 1, 2, 0);
  EXPECT_EQ(words[0], static_cast<std::int16_t>(-16 | 0x3));
}

}  // namespace
