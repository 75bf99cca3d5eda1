/*
 * Checks the capability table, which pairs each code with its name and a Russian and an English
 * text, and the named constants that stand for the codes. The table's order and its closing
 * QOR_CAPS_MAX entry are part of the contract, since a walk can use that entry as its stop mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/QorCaps.h"

namespace {

TEST(SdkCaps, TableListsEveryCodeInAscendingOrderEndingWithMax) {
  // Stops the test on another size, because the lines below index up to entry 60.
  ASSERT_EQ(QorCapsTableSize, 61u);
  EXPECT_EQ(QorCapsTable[60].code, 0x400u);
  EXPECT_EQ(QorCapsTable[60].code, QOR_CAPS_MAX);
  EXPECT_EQ(std::u16string(QorCapsTable[60].name), u"QOR_CAPS_MAX");
  EXPECT_EQ(QorCapsTable[33].code, 0x2Bu);
  EXPECT_EQ(QorCapsTable[32].code, 0x29u);  // 0x2A has no entry
  // The strict comparison rules out duplicate codes as well as a wrong order.
  for (std::size_t i = 1; i < QorCapsTableSize; ++i) EXPECT_GT(QorCapsTable[i].code, QorCapsTable[i - 1].code) << i;

  // A walk over the capabilities stops before QOR_CAPS_MAX.
  std::size_t walked = 0;
  // The loop has no bound other than the closing entry; without it, the walk would run past the
  // table's end. The 61 entries thus give 60 steps.
  for (std::size_t i = 0; QorCapsTable[i].code != QOR_CAPS_MAX; ++i) ++walked;
  EXPECT_EQ(walked, 60u);
}

TEST(SdkCaps, NamedCodesAndSpotTexts) {
  struct Spot {
    std::size_t index;
    std::uint32_t code;
    const char16_t* name;
    const char16_t* ru;
    const char16_t* en;
  } spots[] = {
      {0, QOR_CAPS_DEVICE_PCI, u"QOR_CAPS_DEVICE_PCI", u"Устройство с интерфейсом PCI.", u"Device has PCI interface."},
      {6, QOR_CAPS_DEVICE_FREQUENCY_SYNTHESIZER, u"QOR_CAPS_DEVICE_FREQUENCY_SYNTHESIZER",
       u"Устройство имеет синтезатор частоты.", u"Device has frequency synthesizer installed."},
      {27, QOR_CAPS_DEVICE_EXT_SYNC_COUPLING_AC_DC, u"QOR_CAPS_DEVICE_EXT_SYNC_COUPLING_AC_DC",
       u"Доступна возможность переключения состояния входа внешней синхронизации \"Открытый\"/\"Закрытый\".",
       u"AC/DC coupling of the external synchronization input can be changed."},
      {47, QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE, u"QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE",
       u"Библиотека абстракции содержит методы для осуществления сбора данных в режиме \"старт-стоп\".",
       u"Abstraction library contains methods that allow data acquisition in \"start-stop\" mode."},
      {58, QOR_CAPS_SOFT_INIT_PORT, u"QOR_CAPS_SOFT_INIT_PORT",
       u"Структура инициализации QorInitPort поддерживается библиотекой абстракции.",
       u"QorInitPort initialization structure is supported by abstraction library."},
  };
  for (const Spot& s : spots) {
    // Each spot is reached by index, so an entry inserted or removed before it makes the
    // comparison fail even if its own texts are intact.
    const QorCapsDescription& e = QorCapsTable[s.index];
    EXPECT_EQ(e.code, s.code) << s.index;
    // Wrapping one side in a string compares the characters; two bare pointers would compare
    // addresses.
    EXPECT_EQ(std::u16string(e.name), s.name) << s.index;
    EXPECT_EQ(std::u16string(e.ru), s.ru) << s.index;
    EXPECT_EQ(std::u16string(e.en), s.en) << s.index;
  }
  // These constants are checked by number alone, which catches a renumbering that the table and
  // the names would both follow.
  struct Code {
    std::uint32_t value, expected;
  } codes[] = {{QOR_CAPS_DEVICE_USB1_1, 0x2},         {QOR_CAPS_DEVICE_USB3_0, 0x4},
               {QOR_CAPS_DEVICE_EXTERNAL_START, 0x1D}, {QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, 0x25},
               {QOR_CAPS_DEVICE_DIFFERENTIAL_INPUT_MODE, 0x33}, {QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE, 0x202},
               {QOR_CAPS_SOFT_INIT_MEMORY, 0x205},     {QOR_CAPS_SOFT_INIT_DAC, 0x20B}};
  for (const Code& c : codes) EXPECT_EQ(c.value, c.expected);
}

}  // namespace
