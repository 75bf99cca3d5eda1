/*
 * Checks the parameter records as a driver would see them: header, defaults, byte offsets and
 * assignment. Each record opens with its size and type identifier, and nested records and buffers
 * carry headers of their own. Assignment copies values at every level but leaves each destination
 * header as its constructor set it, which several tests prove by damaging the source's header
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "sdk/QorStructures.h"

namespace {

// Copies the bytes instead of casting the pointer, so that a word can be read at any offset
// without breaking alignment or aliasing rules.
std::uint32_t WordAt(const void* record, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

// These records contain buffers, which cannot be copy-constructed either, so they are passed by
// reference or assigned.
static_assert(!std::is_copy_constructible_v<QorInitDMA>);
static_assert(!std::is_copy_constructible_v<QorInitMemory>);
static_assert(!std::is_copy_constructible_v<QorBoardPortInfo>);

TEST(SdkStructures, EveryRecordStartsWithItsSizeAndIdentifier) {
  QorChannel channel;
  QorSynchroChannel synchro;
  QorInitADC adc;
  QorInitDMA dma;
  QorInitMemory memory;
  QorInitKVON kvon;
  QorInitPort port;
  QorInitDAC dac;
  QorPortInfo portInfo;
  QorBoardPortInfo boardPorts;
  QorDeviceKey key(1);
  QorIDebug debug;
  struct Case {
    const char* name;
    // A reference to the base lets one table hold records of different types without slicing them;
    // the records above outlive the table.
    const QorBaseType& record;
    std::size_t size;  // the size in every build; 0 where it holds a pointer
    std::size_t natural;
    std::uint32_t type;
  } cases[] = {
      {"QorChannel", channel, 24, sizeof(QorChannel), 0xADC0500Du},
      {"QorSynchroChannel", synchro, 16, sizeof(QorSynchroChannel), 0xADC0500Eu},
      {"QorInitADC", adc, 64, sizeof(QorInitADC), 0xADC04001u},
      {"QorInitDMA", dma, 80, sizeof(QorInitDMA), 0xADC04003u},
      {"QorInitMemory", memory, 104, sizeof(QorInitMemory), 0xADC04004u},
      {"QorInitKVON", kvon, 32, sizeof(QorInitKVON), 0xADC04002u},
      {"QorInitPort", port, 20, sizeof(QorInitPort), 0xADC04006u},
      {"QorInitDAC", dac, 24, sizeof(QorInitDAC), 0xADC04008u},
      {"QorDeviceKey", key, 24, sizeof(QorDeviceKey), 0xADC05013u},
      {"QorPortInfo", portInfo, 0, sizeof(QorPortInfo), 0xADC05009u},
      {"QorBoardPortInfo", boardPorts, 0, sizeof(QorBoardPortInfo), 0xADC0500Au},
      {"QorIDebug", debug, 0, sizeof(QorIDebug), 0xADC05011u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.record.size, c.natural) << c.name;
    // A record with a pointer differs in size between 32-bit and 64-bit builds, so it is only
    // compared with sizeof.
    if (c.size != 0) {
      EXPECT_EQ(c.record.size, c.size) << c.name;
    }
    EXPECT_EQ(c.record.type, c.type) << c.name;
    // The same check that a receiver makes must accept a freshly built record.
    EXPECT_EQ(QorCheckRecord(&c.record, c.type, static_cast<std::uint32_t>(c.natural)), 0u) << c.name;
  }
}

TEST(SdkStructures, InitMemoryDefaults) {
  const QorInitMemory m;
  EXPECT_EQ(m.size, 104u);
  EXPECT_EQ(m.type, 0xADC04004u);
  EXPECT_EQ(m.startType, 1u);
  EXPECT_EQ(m.channels.type, 0xADC0300Cu);
  EXPECT_EQ(m.channels.Capacity(), 32u);
  EXPECT_EQ(m.channels.Length(), 0u);
  // The embedded channel has its own complete header inside the outer record, so a reader of the
  // raw bytes finds one at offset 64 too.
  EXPECT_EQ(m.synchroChannel.size, 16u);
  EXPECT_EQ(m.synchroChannel.type, 0xADC0500Eu);
  EXPECT_EQ(m.synchroChannel.gain, 1u);
  EXPECT_EQ(m.synchroChannel.control, 0u);
  EXPECT_EQ(m.blockCount, 1u);
  EXPECT_EQ(m.threshold, 0.0);
  EXPECT_EQ(m.frequency, 0.0);
  for (std::uint32_t v : {m.bufferSize, m.synchroFlags, m.reserved60, m.memoryFlags, m.prehistory, m.delay,
                          m.hysteresis, m.reserved100})
    EXPECT_EQ(v, 0u);
  // Bytes 64 to 103 as a driver reads them.
  EXPECT_EQ(WordAt(&m, 64), 16u);
  EXPECT_EQ(WordAt(&m, 68), 0xADC0500Eu);
  EXPECT_EQ(WordAt(&m, 72), 1u);
  // The 1 here is blockCount, the only field behind the embedded channel that does not default to
  // 0.
  EXPECT_EQ(WordAt(&m, 96), 1u);
}

TEST(SdkStructures, InitDmaDefaultsAreZeroFromThresholdOn) {
  const QorInitDMA d;
  EXPECT_EQ(WordAt(&d, 0), 80u);
  EXPECT_EQ(WordAt(&d, 4), 0xADC04003u);
  EXPECT_EQ(WordAt(&d, 8), 1u);
  EXPECT_EQ(WordAt(&d, 12), 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&d);
  // Going byte by byte also covers any padding between the fields, which a check of the named
  // fields would miss.
  for (std::size_t i = 48; i < 80; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
  EXPECT_EQ(d.channels.Capacity(), 32u);
  // The channel exists with its default gain although the buffer's length is still 0.
  EXPECT_EQ(d.channels[0].gain, 1u);
}

TEST(SdkStructures, InitDmaAssignmentCopiesFieldsButNeverTheHeader) {
  QorInitDMA source;
  // Gives 0x14, which has to arrive as one combined value.
  source.startType = 4 | 0x10;
  source.bufferSize = 4096;
  source.frequency = 1e6;
  source.threshold = -0.5;
  source.synchroFlags = 2;
  source.dmaMode = 1;
  source.control = 3;
  source.frameFrequency = 250.0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    QorChannel c;
    c.gain = 10 + i;
    c.control = 1;
    c.adjustment = 0.1;
    source.channels.PushBack(c);
  }
  source.size = 7;  // a damaged header must not travel
  source.type = 8;

  QorInitDMA d;
  d = source;
  EXPECT_EQ(d.size, 80u);
  EXPECT_EQ(d.type, 0xADC04003u);
  EXPECT_EQ(d.startType, 0x14u);
  EXPECT_EQ(d.bufferSize, 4096u);
  EXPECT_EQ(d.frequency, 1e6);
  EXPECT_EQ(d.threshold, -0.5);
  EXPECT_EQ(d.synchroFlags, 2u);
  EXPECT_EQ(d.dmaMode, 1u);
  EXPECT_EQ(d.control, 3u);
  EXPECT_EQ(d.frameFrequency, 250.0);
  // The embedded buffer keeps its own header as well, while its elements are replaced.
  EXPECT_EQ(d.channels.size, sizeof(QorBufferTypeChannel));
  EXPECT_EQ(d.channels.type, 0xADC0300Cu);
  ASSERT_EQ(d.channels.Length(), 32u);  // buffer assignment: the capacity
  EXPECT_EQ(d.channels[3].gain, 13u);
  EXPECT_EQ(d.channels[3].control, 1u);
  EXPECT_EQ(d.channels[3].adjustment, 0.1);
  // The fifth channel was never pushed into the source; its default gain is copied along with the
  // four set ones.
  EXPECT_EQ(d.channels[4].gain, 1u);
  // Each record must own its channel storage. With a shared pointer, a change in one record would
  // show in the other, and the storage would have two owners.
  EXPECT_NE(d.channels.data, source.channels.data);
}

TEST(SdkStructures, InitMemoryAssignmentCopiesSynchroChannelValues) {
  QorInitMemory source;
  source.synchroChannel.gain = 5;
  source.synchroChannel.control = 4 | 8;
  // The damage sits in the nested record this time; the outer assignment must not carry it over
  // either.
  source.synchroChannel.size = 3;
  source.prehistory = 100;
  source.blockCount = 4;
  QorInitMemory m;
  m = source;
  EXPECT_EQ(m.synchroChannel.size, 16u);
  EXPECT_EQ(m.synchroChannel.gain, 5u);
  EXPECT_EQ(m.synchroChannel.control, 12u);
  EXPECT_EQ(m.prehistory, 100u);
  EXPECT_EQ(m.blockCount, 4u);
}

TEST(SdkStructures, DeviceKeyLayout) {
  const QorDeviceKey key(0x300);
  // After the header come the identifier of QorU32 and the constructor's value, 0x300, then two
  // zero words: six words for the 24 bytes.
  const std::uint32_t expected[] = {24, 0xADC05013u, 0xADC01005u, 0x300, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(WordAt(&key, 4 * i), expected[i]) << "word " << i;
}

TEST(SdkStructures, SmallRecordDefaults) {
  const QorInitKVON kvon;
  EXPECT_EQ(WordAt(&kvon, 8), 1u);
  for (std::size_t offset = 12; offset < 32; offset += 4) EXPECT_EQ(WordAt(&kvon, offset), 0u) << offset;

  const QorInitPort port;
  EXPECT_EQ(port.operation + port.address + port.value, 0u);
  const QorInitDAC dac;
  EXPECT_EQ(dac.id, 0u);
  EXPECT_EQ(dac.value, 0.0);
  const QorIDebug debug;
  EXPECT_EQ(debug.receiver, nullptr);
  EXPECT_EQ(debug.flags, 0u);

  const QorPortInfo info;
  // The default name is an empty text rather than null, so a reader can print it without a check.
  ASSERT_NE(info.name, nullptr);
  EXPECT_STREQ(info.name, "");
  EXPECT_EQ(info.address, 0u);
  EXPECT_EQ(info.bitSize, 0);

  const QorBoardPortInfo board;
  EXPECT_EQ(board.auxPorts.Capacity(), 32u);
  EXPECT_EQ(board.ports.Capacity(), 32u);
  EXPECT_EQ(board.ports.type, 0xADC0300Du);
}

TEST(SdkStructures, ChannelAssignmentKeepsTheHeader) {
  QorChannel source;
  source.gain = 8;
  source.control = 1 | 4;
  source.adjustment = -0.01;
  // The cleared type stays behind in the source; the destination would otherwise fail the
  // receiver's type check.
  source.type = 0;
  QorChannel c;
  c = source;
  EXPECT_EQ(c.type, 0xADC0500Du);
  EXPECT_EQ(c.gain, 8u);
  EXPECT_EQ(c.control, 5u);
  EXPECT_EQ(c.adjustment, -0.01);
}

}  // namespace
