/*
 * Checks the SDK buffer templates: their header, the rules for length and capacity, the three ways
 * to fill them, and how they behave when memory runs out. Length counts the elements in use and
 * capacity those that exist, and several tests read elements past the length on purpose. Copy
 * takes the other side's length, while assignment takes its whole capacity.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "sdk/QorBuffers.h"
#include "sdk/QorStructures.h"

// Lets a failed allocation return null under AddressSanitizer, as it does in
// a plain build, so the failure path can be tested.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A buffer whose every allocation of more than a handful of elements fails.
struct Huge {
  // One element is 1 MiB, so 0xFFFFFFFF of them ask for almost 4 PiB, while one or two still fit.
  unsigned char bytes[1u << 20];
};
using HugeBuffer = QorBufferType<Huge, 0xADC03FFFu>;

// Without a copy constructor, passing a buffer by value does not compile; an existing buffer can
// still be assigned.
static_assert(!std::is_copy_constructible_v<QorBufferTypeU32>);
static_assert(!std::is_copy_constructible_v<QorDBufferTypeDouble>);
static_assert(std::is_copy_assignable_v<QorBufferTypeU32>);

TEST(SdkBuffers, NewBufferHasItsHeaderAndEmptyLength) {
  QorBufferTypeU32 b(32);
  EXPECT_EQ(b.size, sizeof(QorBufferTypeU32));
  // Group 3, position 5 in the type name list.
  EXPECT_EQ(b.type, 0xADC03005u);
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_EQ(b.Capacity(), 32u);
  EXPECT_NE(b.data, nullptr);

  // The default constructor gives the same 32 elements as an explicit 32.
  QorDBufferTypeDouble d;
  EXPECT_EQ(d.type, 0xADC03019u);
  EXPECT_EQ(d.Capacity(), 32u);
  EXPECT_EQ(d.Length(), 0u);
}

// Allocate has three outcomes here: the same capacity keeps everything, zero is refused and
// changes nothing, and a new capacity starts afresh.
TEST(SdkBuffers, AllocateKeepsSameCapacityAndResetsOnNewCapacity) {
  QorBufferTypeU32 b(32);
  for (std::uint32_t v : {7u, 8u, 9u}) ASSERT_EQ(b.PushBack(v), 0u);

  // A caller may repeat the request for the current capacity without losing the three values.
  EXPECT_EQ(b.Allocate(32), 0u);
  ASSERT_EQ(b.Length(), 3u);
  EXPECT_EQ(b[0], 7u);
  EXPECT_EQ(b[1], 8u);
  EXPECT_EQ(b[2], 9u);

  EXPECT_EQ(b.Allocate(0), 0x0A0A0000u);
  EXPECT_EQ(b.Length(), 3u);
  EXPECT_EQ(b.Capacity(), 32u);

  // Growing does not carry the old values over: the length returns to 0 and all 64 elements read
  // as zero, including the first three that held 7, 8 and 9.
  EXPECT_EQ(b.Allocate(64), 0u);
  EXPECT_EQ(b.Length(), 0u);
  ASSERT_EQ(b.Capacity(), 64u);
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(b[i], 0u) << i;
}

TEST(SdkBuffers, PushBackSetLengthAndClearStayWithinCapacity) {
  QorBufferTypeS16 b(32);
  for (std::int16_t i = 0; i < 32; ++i) ASSERT_EQ(b.PushBack(i), 0u);
  // The 33rd element is refused, and neither the length nor the last element changes; the buffer
  // does not grow by itself.
  EXPECT_EQ(b.PushBack(100), 0x0A0B0000u);
  EXPECT_EQ(b.Length(), 32u);
  EXPECT_EQ(b[31], 31);

  // A length above the capacity is cut to the capacity, 32, instead of being refused.
  b.SetLength(100);
  EXPECT_EQ(b.Length(), 32u);
  b.SetLength(5);
  EXPECT_EQ(b.Length(), 5u);

  b.Clear();
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_EQ(b.Capacity(), 32u);
  EXPECT_EQ(b[4], 4);  // the elements stay
}

TEST(SdkBuffers, CopyFromArrayTakesCountCapacityAndLimit) {
  double source[40];
  for (int i = 0; i < 40; ++i) source[i] = i + 0.5;
  struct Case {
    // A limit of 0 means no limit. Otherwise the result is the smallest of count, limit and the
    // capacity 32: {10, 4} gives 4, and {40, 50} gives 32.
    std::uint32_t count, limit, expected;
  } cases[] = {{10, 0, 10}, {40, 0, 32}, {10, 4, 4}, {40, 50, 32}, {0, 0, 0}};
  for (const Case& c : cases) {
    QorBufferTypeDouble b(32);
    b.SetLength(0);
    EXPECT_EQ(b.Copy(source, c.count, c.limit), c.expected) << c.count << "/" << c.limit;
    EXPECT_EQ(b.Length(), c.expected);
    for (std::uint32_t i = 0; i < c.expected; ++i) EXPECT_EQ(b[i], source[i]);
  }
}

TEST(SdkBuffers, CopyFromBufferTakesItsLengthUpToCapacity) {
  QorBufferTypeS32 empty(8);
  QorBufferTypeS32 full(64);
  for (int i = 0; i < 40; ++i) full.PushBack(i * 3);

  QorBufferTypeS32 b(32);
  b.PushBack(1);
  // Copying replaces the contents rather than appending, so an empty source also drops the 1
  // pushed before.
  EXPECT_EQ(b.Copy(empty), 0u);
  EXPECT_EQ(b.Length(), 0u);

  // The source holds 40 elements, of which 32 fit; the last one taken is 31 * 3 = 93.
  EXPECT_EQ(b.Copy(full), 32u);
  EXPECT_EQ(b.Length(), 32u);
  EXPECT_EQ(b[31], 93);
}

TEST(SdkBuffers, AssignmentTakesTheOtherCapacityAndCopiesAllItsElements) {
  QorBufferTypeFloat source(16);
  source.PushBack(1.5f);
  source.PushBack(2.5f);

  QorBufferTypeFloat b(8);
  b = source;
  EXPECT_EQ(b.Capacity(), 16u);
  EXPECT_EQ(b.Length(), 16u);  // the capacity, not the other's length
  EXPECT_EQ(b[0], 1.5f);
  EXPECT_EQ(b[1], 2.5f);
  EXPECT_EQ(b[15], 0.0f);

  // Self-assignment must keep the contents; releasing the storage before copying would lose them.
  auto& self = b;
  b = self;
  EXPECT_EQ(b.Length(), 16u);
  EXPECT_EQ(b[1], 2.5f);
}

TEST(SdkBuffers, ChannelAssignmentCopiesValuesButKeepsElementHeaders) {
  QorBufferTypeChannel source(32);
  for (std::uint32_t i = 0; i < 4; ++i) {
    QorChannel c;
    c.gain = 2 + i;
    c.control = 1;
    c.adjustment = 0.25 * i;
    source.PushBack(c);
  }
  // A damaged header in the source must not reach the destination.
  source[2].size = 1;
  source[2].type = 2;

  QorBufferTypeChannel b(32);
  b = source;
  ASSERT_EQ(b.Length(), 32u);
  // Elements 4 to 31 were never pushed, but assignment copies them too, so they show the source's
  // constructor defaults, such as a gain of 1.
  for (std::uint32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(b[i].size, sizeof(QorChannel)) << i;
    EXPECT_EQ(b[i].type, 0xADC0500Du) << i;
    EXPECT_EQ(b[i].gain, i < 4 ? 2 + i : 1u) << i;
    EXPECT_EQ(b[i].control, i < 4 ? 1u : 0u) << i;
    EXPECT_EQ(b[i].adjustment, i < 4 ? 0.25 * i : 0.0) << i;
  }
}

// Zero-filled memory would not do for these elements: their size, type and gain would be 0 and a
// port's name would be null.
TEST(SdkBuffers, ClassElementsAreBuiltByTheirConstructor) {
  QorBufferTypeChannel channels(4);
  ASSERT_EQ(channels.Allocate(10), 0u);
  for (std::uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(channels[i].size, 24u);
    EXPECT_EQ(channels[i].type, 0xADC0500Du);
    EXPECT_EQ(channels[i].gain, 1u);
    EXPECT_EQ(channels[i].control, 0u);
    EXPECT_EQ(channels[i].adjustment, 0.0);
  }
  QorBufferTypePortInfo ports(2);
  EXPECT_EQ(ports[1].type, 0xADC05009u);
  ASSERT_NE(ports[1].name, nullptr);
  EXPECT_STREQ(ports[1].name, "");
}

TEST(SdkBuffers, FailedAllocationLeavesAnEmptyBufferThatCanTryAgain) {
  // A constructor returns no code, so a failed allocation shows only in the null data and the zero
  // capacity.
  HugeBuffer b(0xFFFFFFFFu);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.Capacity(), 0u);
  // Static storage keeps the 1 MiB element off the stack.
  static const Huge element{};
  EXPECT_EQ(b.PushBack(element), 0x0A0B0000u);

  ASSERT_EQ(b.Allocate(1), 0u);
  EXPECT_EQ(b.Capacity(), 1u);
  // The old single element is given up even though the new request fails, so a caller cannot count
  // on the earlier contents after this code.
  EXPECT_EQ(b.Allocate(0xFFFFFFFFu), 0x0E020000u);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.Capacity(), 0u);
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_EQ(b.Allocate(2), 0u);
  EXPECT_EQ(b.Capacity(), 2u);
}

}  // namespace
