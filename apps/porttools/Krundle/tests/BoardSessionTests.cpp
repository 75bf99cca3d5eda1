// Krundle's board logic on the simulated TRB16X and on fake boards, and the
// texts of its window.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/porttools/Krundle/logic/BoardSession.h"
#include "apps/porttools/Krundle/logic/KrundleTexts.h"
#include "sdk/QorErrors.h"
#include "platform/win32/WinString.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/FakeDrivers.h"
#include "tests/support/ScratchRegistry.h"

namespace {

using namespace krundle;

// Runs a session against the simulated board's driver and checks both its results and the calls
// the board logged. session_ is constructed before SetUp registers the driver; that works because
// BoardSession asks for the driver only in Load.
class SimulatedBoard : public qortest::SimBoardsTest {
 protected:
  void SetUp() override {
    SimBoardsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before its setup is used.
    if (HasFatalFailure()) return;
    log_ = root_ + "/calls.log";
    qortest::RegisterModule(QOR_MODULE_SIMBOARD_TRB16X);
    Control("");
  }
  void TearDown() override {
    // The member session_ outlives TearDown, so the driver is unloaded by hand before the base
    // class clears up.
    session_.Unload();
    SimBoardsTest::TearDown();
  }
  // Replaces the whole control file, so settings from an earlier call do not add up; the log line
  // is written again each time to keep the logging on. The temporary stream closes at the end of
  // the statement, which puts the text in the file before the next driver call.
  void Control(const std::string& keys) {
    std::ofstream(control_, std::ios::trunc) << "calllog = " << log_ << "\n" << keys;
  }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  std::string log_;
  BoardSession session_{std::make_unique<QorInstalledDrivers>()};
};

TEST_F(SimulatedBoard, LoadConnectAndRegisterOperations) {
  std::vector<std::uint32_t> bases;
  ASSERT_FALSE(session_.Load(&bases).has_value());
  EXPECT_EQ(bases, (std::vector<std::uint32_t>{768, 784}));
  std::string caption;
  ASSERT_FALSE(session_.Connect(784, &caption).has_value());
  // The serial number depends on the base address: 160002 here at 784, 160001 at 768 in the rows
  // below.
  EXPECT_EQ(caption, "TRB-16X sim, № 160002");
  EXPECT_TRUE(Logged("TRB16X#0 Connect(784) -> 0x00000000"));

  // A start value that the board does not answer shows that the read replaces it. The log line
  // below also shows value=0, so the 12345 is not sent along with a read.
  std::uint32_t value = 12345;
  EXPECT_EQ(session_.Perform(Operation::Read, 7, &value), 0u);
  EXPECT_EQ(value, 0x9Bu);
  EXPECT_TRUE(Logged("Init(QorInitPort, op=0 address=7 value=0x00000000) read=0x0000009B -> 0x00000000"));
  value = 31;
  EXPECT_EQ(session_.Perform(Operation::Write, 1, &value), 0u);
  EXPECT_TRUE(Logged("Init(QorInitPort, op=1 address=1 value=0x0000001F) -> 0x00000000"));
  value = 0x1FF;  // passed as typed: the board keeps the low 8 bits
  EXPECT_EQ(session_.Perform(Operation::Write, 3, &value), 0u);
  EXPECT_TRUE(Logged("op=1 address=3 value=0x000001FF"));

  // Serial 0 adds nothing; a name query without an answer keeps the model's name.
  const struct {
    const char* control;
    const char* caption;
  } captions[] = {{"serial = 0\n", "TRB-16X sim"},
                  {"texts = null\n", "TRB-16X, № 160001"},
                  {"texts = fail\nserial = fail\n", "TRB-16X"}};
  // Each row connects again on the same device, without a new Load, and the changed control file
  // still takes effect.
  for (const auto& c : captions) {
    Control(c.control);
    ASSERT_FALSE(session_.Connect(768, &caption).has_value()) << c.control;
    EXPECT_EQ(caption, c.caption) << c.control;
  }
}

// Makes one stage fail at a time and checks that the failure names that stage and that the
// caller's variables keep their contents.
TEST_F(SimulatedBoard, EachStageReportsItsFailure) {
  std::vector<std::uint32_t> bases;
  Control("fail = baselist\n");
  const auto baseList = session_.Load(&bases);
  ASSERT_TRUE(baseList.has_value());
  EXPECT_EQ(baseList->stage, Stage::BaseList);
  EXPECT_EQ(baseList->code, 0x01060000u);
  EXPECT_TRUE(bases.empty());
  EXPECT_TRUE(session_.HasDevice()) << "the device stays for a connection";

  Control("fail = connect\n");
  // The text stands in for an earlier caption: a failed Connect must leave it alone.
  std::string caption = "before";
  const auto connect = session_.Connect(768, &caption);
  ASSERT_TRUE(connect.has_value());
  EXPECT_EQ(connect->stage, Stage::Connect);
  EXPECT_EQ(connect->code, 0x01010000u);
  EXPECT_EQ(caption, "before");

  // With this setting the connection still succeeds, so the error below comes from the register
  // operation itself.
  Control("fail = init\n");
  ASSERT_FALSE(session_.Connect(768, &caption).has_value());
  std::uint32_t value = 7;
  EXPECT_EQ(session_.Perform(Operation::Read, 0, &value), 0x010B0000u);
  EXPECT_EQ(value, 7u);
  Control("");
  // Port 8 is the first number past the last register. Perform does not check the range; it passes
  // the port on and returns the resulting error code.
  EXPECT_EQ(session_.Perform(Operation::Write, 8, &value), QOR_API_PARAMETER_INVALID);
}

// Uses the same base as SimulatedBoard but registers no driver, so the first Load has nothing to
// find.
class NoBoardRegistered : public qortest::SimBoardsTest {};

TEST_F(NoBoardRegistered, AMissingDriverFailsToLoadUntilItIsThere) {
  BoardSession session(std::make_unique<QorInstalledDrivers>());
  // Filled beforehand to show that Load empties the list even when it fails before reading one.
  std::vector<std::uint32_t> bases{1};
  const auto failure = session.Load(&bases);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->stage, Stage::LoadLibrary);
  EXPECT_EQ(QorErrorBase(failure->code), 0x0C010000u) << "no registry key";
  EXPECT_FALSE(session.HasDevice());
  EXPECT_TRUE(bases.empty());
  std::uint32_t value = 5;
  EXPECT_EQ(session.Perform(Operation::Write, 0, &value), 0u) << "nothing to send to";
  // The same session recovers once the driver is registered: a failed Load can simply be repeated.
  qortest::RegisterModule(QOR_MODULE_SIMBOARD_TRB16X);
  EXPECT_FALSE(session.Load(&bases).has_value());
  EXPECT_TRUE(session.HasDevice());
}

// A driver that answers the name query without a text, serial number 77, and
// a base list of 40 entries with a length beyond its buffer.
struct NamelessBoard : qortest::FakeDevice {
  // The entries run from 0x300 to 0x327, while the reported length of 1000 exceeds even these 40.
  NamelessBoard() {
    bases.clear();
    for (std::uint32_t b = 0; b < 40; ++b) bases.push_back(0x300 + b);
    baseLength = 1000;
  }
  std::uint32_t Get(std::uint32_t code, QorBaseType* p) override {
    // Reports success without touching the text, so Connect finds the null data it started with
    // and falls back to the model's name.
    if (code == QOR_GET_DEVICE_NAME_UTF16) return 0;
    if (code == QOR_GET_DEVICE_SERIAL_NUMBER) {
      // The cast relies on the caller passing a QorU32 with this code, as Connect does.
      static_cast<QorU32*>(p)->data = 77;
      return 0;
    }
    return FakeDevice::Get(code, p);
  }
};

// Driver answers are checked: a base list is read up to its buffer's
// capacity, a name answered without a text is not read.
TEST(KrundleBoardSession, DriverAnswersAreChecked) {
  auto drivers = std::make_unique<qortest::FakeDrivers>();
  drivers->makers[kDriverName] = [] { return std::make_unique<NamelessBoard>(); };
  // Taken before the move, since the session owns the drivers afterwards. The pointer stays valid
  // after Unload, which does not destroy them.
  qortest::FakeDrivers* fake = drivers.get();
  BoardSession session(std::move(drivers));
  std::vector<std::uint32_t> bases;
  ASSERT_FALSE(session.Load(&bases).has_value());
  ASSERT_EQ(bases.size(), 32u);
  // The 32nd entry, 0x31F, is the last one kept of the 40.
  EXPECT_EQ(bases.back(), 0x300u + 31);
  std::string caption;
  ASSERT_FALSE(session.Connect(bases[0], &caption).has_value());
  EXPECT_EQ(caption, "TRB-16X, № 77");
  EXPECT_EQ(fake->Last()->connectedTo, 0x300u);
  session.Unload();
  EXPECT_EQ(fake->log.back(), "Unload");
  EXPECT_FALSE(session.HasDevice());
}

TEST(KrundleTexts, RegisterNamesAndValues) {
  // The letter is spelled as its UTF-8 bytes because a Latin B looks the same in the source; the
  // space after \x92 ends the escape.
  EXPECT_EQ(RegisterName(1) + OperationSuffix(1), "Порт \xD0\x92 группы 1 на запись") << "a Cyrillic В";
  EXPECT_EQ(RegisterName(0) + OperationSuffix(0), "Порт \xD0\x90 группы 1 на чтение");
  EXPECT_EQ(RegisterName(6), "Порт \xD0\xA1 группы 2");
  EXPECT_EQ(RegisterName(7), "Управляющий регистр группы 2");
  EXPECT_EQ(RegisterName(8), "");
  const struct {
    std::uint32_t value;
    bool hex;
    const char* text;
  } values[] = {{0x1F, true, "0x1F"},  {31, false, "31"},          {0, true, "0x0"},
                {0, false, "0"},       {0xFFFFFFFF, true, "0xFFFFFFFF"}, {0xFFFFFFFF, false, "4294967295"},
                {0xABC, true, "0xABC"}};
  for (const auto& v : values) EXPECT_EQ(ValueText(v.value, v.hex), v.text) << v.value;
}

TEST(KrundleTexts, ErrorDisplayWithAndWithoutStage) {
  // 126 is 0x7E, so the combined code appears as 0x0401007E in the heading below.
  const std::string loading = ErrorText({Stage::LoadLibrary, QOR_API_DLL_NOTLOADED | 126});
  // A reverse search limited to position 0 tests whether the text starts with the heading.
  EXPECT_EQ(loading.rfind("Ошибка - загрузка библиотеки:\nкод [0x0401007E], ", 0), 0u) << loading;
  char16_t russian[2048];
  // The expected description is fetched for the code without the 126, so both codes must give the
  // same text.
  ASSERT_EQ(GetErrorDescriptionUTF16(QOR_API_DLL_NOTLOADED, russian, 2048, QOR_LANGUAGE_RUSSIAN), 0u);
  // The 3 skips the "], " that ends the code, leaving the description alone.
  EXPECT_EQ(loading.substr(loading.find("], ") + 3), win32::Utf16ToUtf8(russian));
  EXPECT_EQ(ErrorText({Stage::BaseList, 1}).rfind("Ошибка - получение списка базовых адресов:\nкод [0x00000001], ", 0), 0u);
  EXPECT_EQ(ErrorText({Stage::Connect, 1}).rfind("Ошибка - подключение к устройству:\n", 0), 0u);
  const std::string operation = ErrorText({Stage::None, 0x010B0000});
  EXPECT_EQ(operation.rfind("Ошибка: код [0x010B0000], ", 0), 0u) << operation;
}

}  // namespace
