/*
 * Pins the SDK's typed records, type identifiers, name table and registry branches to fixed
 * values, so a change that would break modules built against them fails here. Records are checked
 * first for the size and type header they carry, then for how QorCheckRecord uses that header to
 * accept or refuse them. Identifier lookups are tried on chosen names and then across the whole
 * name table. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "platform/win32/WinString.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorTypes.h"

namespace {

// Copies the bytes out with memcpy, so the offset need not be aligned for T. Nothing checks
// bounds: offset + sizeof(T) must stay inside the record, and T must be trivially copyable.
template <class T>
T ReadAt(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(T));
  return value;
}

TEST(SdkTypes, TypedValuesCarryTheirHeaderAndKeepItOnAssignment) {
  QorU32 u;
  EXPECT_EQ(u.size, 12u);
  EXPECT_EQ(u.type, 0xADC01005u);
  EXPECT_EQ(u.data, 0u);
  u = 5u;
  EXPECT_EQ(u.size, 12u);
  EXPECT_EQ(u.type, 0xADC01005u);
  EXPECT_EQ(u.data, 5u);

  // Assignment between records copies the value, never the header.
  QorU32 tampered(7);
  tampered.size = 99;
  u = tampered;
  EXPECT_EQ(u.size, 12u);
  EXPECT_EQ(u.data, 7u);

  const QorDouble d(2.5);
  EXPECT_EQ(d.size, 16u);
  EXPECT_EQ(d.type, 0xADC0100Au);
  // Reading raw bytes instead of d.data pins the value's position: 8 bytes of header plus an
  // 8-byte double give the size of 16.
  EXPECT_EQ(ReadAt<double>(&d, 8), 2.5);
  QorDouble e;
  e = 1.25;
  EXPECT_EQ(e.size, 16u);
  EXPECT_EQ(e.data, 1.25);

  const QorS8P s;
  const QorU16P w;
  EXPECT_EQ(s.type, 0xADC02003u);
  EXPECT_EQ(w.type, 0xADC02004u);
  // Pointer width differs between 32-bit and 64-bit builds, so the size is compared with sizeof,
  // not a literal.
  EXPECT_EQ(s.size, sizeof(QorS8P));
  EXPECT_EQ(w.size, sizeof(QorU16P));
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(w.data, nullptr);
}

TEST(SdkTypes, ReceiverCheckRefusesNullWrongSizeAndWrongType) {
  QorU32 good(42);
  QorU32 resized(42);
  // The type still matches QorU32, so only the size, 16 instead of 12, can cause the refusal.
  resized.size = 16;
  QorDouble other(1.0);
  struct Case {
    const char* what;
    const QorBaseType* record;
    std::uint32_t expected;
  } cases[] = {
      {"matching record", &good, 0u},
      {"null", nullptr, 0x07040000u},
      {"size field changed to 16", &resized, 0x07040000u},
      {"record of another type", &other, 0x07040000u},
  };
  for (const Case& c : cases) EXPECT_EQ(QorCheckRecord<QorU32>(c.record), c.expected) << c.what;
  EXPECT_EQ(resized.data, 42u);
  // The record refused as a QorU32 passes once its own identifier and size are the ones expected.
  EXPECT_EQ(QorCheckRecord(&other, 0xADC0100Au, 16), 0u);
}

TEST(SdkTypes, IdentifiersFollowTheNamePositionsInTheirGroups) {
  struct Case {
    std::string_view name;
    std::uint32_t id;
  } cases[] = {
      {"QorU8", 0xADC01001u},          {"QorU32", 0xADC01005u},
      {"QorDouble", 0xADC0100Au},      {"QorBool", 0xADC0100Bu},
      {"QorVoidP", 0xADC02001u},       {"QorS8P", 0xADC02003u},
      {"QorBoolPP", 0xADC02017u},      {"QorBufferTypeS16", 0xADC03004u},
      {"QorBufferTypeU32", 0xADC03005u}, {"QorDBufferTypeU8", 0xADC03010u},
      {"QorDBufferTypeBool", 0xADC0301Au}, {"QorBufferTypeBaseP", 0xADC03021u},
      {"QorInitADC", 0xADC04001u},     {"QorInitMemory", 0xADC04004u},
      {"QorInitTimer", 0xADC04009u},   {"QorChannel", 0xADC0500Du},
      {"QorDeviceKey", 0xADC05013u},   {"QorTunerDataWrapperP", 0xADC05021u},
      {"QorKPXDataWavesmithBase", 0xADC07005u}, {"QorKPXDataThermoCouple", 0xADC0700Au},
  };
  for (const Case& c : cases) EXPECT_EQ(QorDataTypeId(c.name), c.id) << c.name;
  // Also requires the lookup to work in a constant expression.
  static_assert(QorDataTypeId("QorKPXDataWavesmithBase") == 0xADC07005u);

  // Names without an identifier, and names that do not exist.
  const std::string_view nib = "QorNibDataSave";
  EXPECT_EQ(QorDataTypeId(nib), 0u);
  EXPECT_EQ(QorDataTypeId(std::string_view("QorNoSuchType")), 0u);
}

TEST(SdkTypes, NameTableListsEveryGroupInIdentifierOrder) {
  // Fatal on mismatch, because the indexes below derive from this count: 1 to 119 have
  // identifiers, 120 to 124 have none, and 125 closes the table.
  ASSERT_EQ(QorDataTypeNameCount, 126u);
  EXPECT_STREQ(QorDataTypeNames[0], "UnknownType");
  EXPECT_STREQ(QorDataTypeNames[QorDataTypeNameCount - 1], "UnknownDataType");
  // The names between the opener and the five names without identifiers run
  // through the groups with identifiers rising by one within a group.
  std::uint32_t previous = 0;
  for (std::size_t i = 1; i < QorDataTypeNameCount - 6; ++i) {
    const std::uint32_t id = QorDataTypeId(QorDataTypeNames[i]);
    ASSERT_NE(id, 0u) << QorDataTypeNames[i];
    // The low 12 bits are the position in the group. Position 1 opens a new group, as in
    // 0xADC02001, where the identifier jumps and need only be larger than the last.
    if ((id & 0xFFF) != 1) {
      EXPECT_EQ(id, previous + 1) << QorDataTypeNames[i];
    } else {
      EXPECT_GT(id, previous) << QorDataTypeNames[i];
    }
    previous = id;
  }
  EXPECT_EQ(previous, 0xADC0700Au);
  for (std::size_t i = QorDataTypeNameCount - 6; i < QorDataTypeNameCount - 1; ++i)
    EXPECT_EQ(QorDataTypeId(QorDataTypeNames[i]), 0u) << QorDataTypeNames[i];
}

}  // namespace

// The branches the modules register under are the loader's own key parts.
TEST(SdkTypes, RegistryBranchesJoinTheLoadersKeyParts) {
  const std::string company = QOR_COMPANY_KEY;
  EXPECT_EQ(QOR_BRANCH_BASE_LIBRARY, company + "\\" + QOR_GROUP_BASE_LIBRARY + "\\" + QOR_REGISTRY_VERSION);
  EXPECT_EQ(QOR_BRANCH_DRIVERS, company + "\\" + QOR_GROUP_DRIVERS + "\\" + QOR_REGISTRY_VERSION);
  // This branch shares the base library's group but has a literal version, so it doesn't follow
  // QOR_REGISTRY_VERSION.
  EXPECT_EQ(QOR_BRANCH_DISPLAY_LIBRARY, company + "\\" + QOR_GROUP_BASE_LIBRARY + "\\1.0");
  // The wide branches are converted to UTF-8 so that both spellings are held to the same key.
  EXPECT_EQ(win32::Utf16ToUtf8(QOR_BRANCH_BASE_LIBRARY_W), QOR_BRANCH_BASE_LIBRARY);
  EXPECT_EQ(win32::Utf16ToUtf8(QOR_BRANCH_DRIVERS_W), QOR_BRANCH_DRIVERS);
}
