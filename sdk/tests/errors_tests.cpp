/*
 * Checks the error texts: lookup by code in UTF-16 and UTF-8, the system error texts, the table
 * behind them and the UTF-8 to wide conversion. A code carries its base in the upper 16 bits and a
 * detail, such as a Windows error number, in the lower 16; the text lookups use only the base.
 * Buffer sizes include the terminator, and a text that does not fit is cut while the call still
 * returns 0. The last two tests cover use from several threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace {

// The buffer starts full of '#', so the returned text ends only where the lookup wrote a
// terminator. EXPECT is used because GoogleTest's ASSERT macros need a function that returns void.
std::u16string Wide(std::uint32_t code, std::uint32_t language, std::uint32_t size = 512) {
  std::vector<char16_t> buffer(size, u'#');
  EXPECT_EQ(GetErrorDescriptionUTF16(code, buffer.data(), size, language), 0u);
  return buffer.data();
}

// Here the size counts bytes, not UTF-16 units, so Cyrillic text needs about twice the room; hence
// the larger default.
std::string Narrow(std::uint32_t code, std::uint32_t language, std::uint32_t size = 1024) {
  std::vector<char> buffer(size, '#');
  EXPECT_EQ(GetErrorDescription(code, buffer.data(), size, language), 0u);
  return buffer.data();
}

struct LookupCase {
  const char* what;
  std::uint32_t code;
  std::uint32_t language;
  // Counted in the units of the lookup under test: char16_t for the wide one, bytes for the narrow
  // one. The cases that cut a text use ASCII, where both counts agree.
  std::uint32_t size;
  const char* text;  // UTF-8
};

// Both lookups run through the same cases. Language 1 selects Russian, and the other values tried,
// 0 and 2, give English. For an unknown code the message shows the base without the detail and
// without leading zeros: 0x0C05ABCD becomes 0xc050000.
const LookupCase kLookups[] = {
    {"detail bits ignored", 0x0C011234u, 0, 100, "Registry key value was not found."},
    {"success in Russian", 0, 1, 100, "Ошибок нет."},
    {"success in English", 0, 0, 100, "No errors."},
    {"unknown code, English", 0x7FFF0000u, 0, 100, "Error not found. Error code:  0x7fff0000"},
    {"unknown code, Russian", 0x7FFF0000u, 1, 100, "Неизвестная ошибка. Код ошибки:  0x7fff0000"},
    {"unknown code with detail", 0x0C05ABCDu, 0, 100, "Error not found. Error code:  0xc050000"},
    {"other languages read English", 0x0A0B0000u, 2, 100, "Buffer size is too small for contain all data."},
    {"size 1 gives an empty text", 0x0C010000u, 0, 1, ""},
    {"size 10 keeps 9 characters", 0x0C010000u, 0, 10, "Registry "},
};

TEST(SdkErrors, WideLookup) {
  for (const LookupCase& c : kLookups)
    EXPECT_EQ(Wide(c.code, c.language, c.size), win32::Utf8ToUtf16(c.text)) << c.what;
  // Cyrillic counts one character per letter in the wide form.
  EXPECT_EQ(Wide(0, 1, 5), u"Ошиб");
}

TEST(SdkErrors, NarrowLookupGivesTheSameTextsInUtf8) {
  for (const LookupCase& c : kLookups) EXPECT_EQ(Narrow(c.code, c.language, c.size), c.text) << c.what;
}

// A cut in the middle of a two-byte letter would leave invalid UTF-8, so the lookup drops the
// whole letter and the text can end up shorter than the buffer allows.
TEST(SdkErrors, NarrowLookupCutsAtACharacterBoundary) {
  // "Ошибок нет." in UTF-8: two bytes per Cyrillic letter.
  struct Case {
    // With size 4, three bytes are left beside the terminator: the first letter takes two, and the
    // second no longer fits. Size 13 leaves 12 bytes, exactly the six letters of the first word.
    std::uint32_t size;
    const char* text;
  } cases[] = {{1, ""}, {2, ""}, {3, "О"}, {4, "О"}, {10, "Ошиб"}, {11, "Ошибо"}, {13, "Ошибок"},
               {14, "Ошибок "}, {20, "Ошибок нет"}, {21, "Ошибок нет."}};
  for (const Case& c : cases) {
    // Four spare bytes after the stated size stay '#' unless the lookup writes too far.
    std::vector<char> buffer(c.size + 4, '#');
    ASSERT_EQ(GetErrorDescription(0, buffer.data(), c.size, 1), 0u) << c.size;
    EXPECT_STREQ(buffer.data(), c.text) << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the size " << c.size;
  }
}

// The two refusals have different codes: 0x07010000 for a null buffer and 0x07040000 for size
// zero. With size zero there is no room even for a terminator, so the '#' must remain.
TEST(SdkErrors, LookupsRefuseNullBuffersAndSizeZeroWithoutWriting) {
  EXPECT_EQ(GetErrorDescriptionUTF16(0, nullptr, 10, 0), 0x07010000u);
  EXPECT_EQ(GetErrorDescription(0, nullptr, 10, 0), 0x07010000u);
  EXPECT_EQ(GetSystemErrorDescriptionUTF16(2, nullptr, 10), 0x07010000u);
  char16_t wide[2] = {u'#', u'#'};
  char narrow[2] = {'#', '#'};
  EXPECT_EQ(GetErrorDescriptionUTF16(0, wide, 0, 0), 0x07040000u);
  EXPECT_EQ(GetErrorDescription(0, narrow, 0, 0), 0x07040000u);
  EXPECT_EQ(GetSystemErrorDescriptionUTF16(2, wide, 0), 0x07040000u);
  EXPECT_EQ(wide[0], u'#');
  EXPECT_EQ(narrow[0], '#');
}

TEST(SdkErrors, SystemErrorTexts) {
  char16_t buffer[256];
  ASSERT_EQ(GetSystemErrorDescriptionUTF16(2, buffer, 256), 0u);
  // System texts keep their closing line break, unlike the SDK's own texts, so a caller that joins
  // them into a line has to strip it.
  EXPECT_EQ(std::u16string(buffer), u"The system cannot find the file specified.\r\n");
  // Size 10 leaves nine characters and the terminator.
  ASSERT_EQ(GetSystemErrorDescriptionUTF16(126, buffer, 10), 0u);
  EXPECT_EQ(std::u16string(buffer), u"The speci");
  ASSERT_EQ(GetSystemErrorDescriptionUTF16(5, buffer, 1), 0u);
  EXPECT_EQ(buffer[0], 0);
  // A number without a text: the failure carries the request's Windows error.
  EXPECT_EQ(GetSystemErrorDescriptionUTF16(0xFFFF, buffer, 256), 0x09020000u | 317u);

  // How a program shows a code that carries a Windows error.
  const std::uint32_t code = QOR_API_DLL_NOTLOADED | 126u;
  EXPECT_EQ(Wide(code, 0), u"Dll was not loaded.");
  // The SDK text names only the failed step; the Windows number in the low bits, here 126, gives
  // the cause through this second lookup.
  ASSERT_EQ(GetSystemErrorDescriptionUTF16(static_cast<std::uint16_t>(QorErrorWindows(code)), buffer, 256), 0u);
  EXPECT_EQ(std::u16string(buffer), u"The specified module could not be found.\r\n");
}

TEST(SdkErrors, TableHoldsEveryEntryInSearchOrder) {
  ASSERT_EQ(QorErrorTableSize, 219u);
  EXPECT_EQ(QorErrorTable[0].code, 0u);
  EXPECT_EQ(QorErrorTable[218].code, 0x13010000u);
  // The order is not numeric: entry 208 has 0xFF010000 and entry 209 falls back to 0x12010000. A
  // binary search by code would therefore miss entries.
  EXPECT_EQ(QorErrorTable[208].code, 0xFF010000u);
  EXPECT_EQ(QorErrorTable[209].code, 0x12010000u);
  std::set<std::uint32_t> codes;
  for (std::size_t i = 0; i < QorErrorTableSize; ++i) {
    // The low half must stay free, because callers put their detail there.
    EXPECT_EQ(QorErrorTable[i].code & 0xFFFFu, 0u) << i;
    // With two entries for one code, a search that stops at the first match would never show the
    // second text.
    EXPECT_TRUE(codes.insert(QorErrorTable[i].code).second) << "duplicate at " << i;
    EXPECT_NE(QorErrorTable[i].ru[0], 0) << i;
    EXPECT_NE(QorErrorTable[i].en[0], 0) << i;
  }

  struct Spot {
    std::uint32_t code;
    const char16_t* ru;
    const char16_t* en;
  } spots[] = {
      {0x07A50000u, u"входной предикат не поддерживается", u"input parameter predicate not supported"},
      {0x08190000u, u"QOR_API_COREDLL_REGSPACEDOESNOTEXIST.", u"QOR_API_COREDLL_REGSPACEDOESNOTEXIST."},
      {0x01080000u, u"Неверно заданы входные параметры функции.", u"PLX registers are not mapped into physical memory."},
      {0xFE040000u, u"Алгоритмический класс выбранного типа не определен в библиотеке KPX.",
       u"Algorithmic  class of selected type is not defined inside KPX library."},
      {0x0F190000u, u"PLX API - ПДП приостановлен.", u"PLX API -  DMA paused."},
      {0x13010000u,
       u"Поле QorCalibrationItemBase::id не соответсвует ни одному QorCalibrationItem определённому внутри dll.",
       u"There is no QorCalibrationItem inside dll with id equal to requested QorCalibrationItemBase::id."},
  };
  // These texts are compared to the letter, double spaces included; some entries hold the same
  // text in both languages.
  for (const Spot& s : spots) {
    const QorErrorDescription* entry = QorFindErrorDescription(s.code);
    // The entry is dereferenced next, so a missing one has to end the test here.
    ASSERT_NE(entry, nullptr) << std::hex << s.code;
    EXPECT_EQ(std::u16string(entry->ru), s.ru) << std::hex << s.code;
    EXPECT_EQ(std::u16string(entry->en), s.en) << std::hex << s.code;
  }
}

TEST(SdkErrors, NamedCodesHaveTheirTableTexts) {
  struct Named {
    std::uint32_t code;
    std::uint32_t value;
    const char16_t* en;
  } named[] = {
      {QOR_API_SUCCESS, 0x00000000u, u"No errors."},
      {QOR_API_UNDEFINEDERROR, 0x00010000u, u"Undefined error."},
      {QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM, 0x01160000u, u"The device ADC unit was stopped with program trigger."},
      {QOR_API_DLL_NOTLOADED, 0x04010000u, u"Dll was not loaded."},
      {QOR_API_PARAMETER_ZEROADDRESS, 0x07010000u, u"Input parameter has zero address."},
      {QOR_API_PARAMETER_INVALID, 0x07040000u, u"The parameter is invalid."},
      {QOR_API_FUNCTION_GETCODENOTDEFINED, 0x09040000u, u"Get-code is not defined inside ::Get function."},
      {QOR_API_BUFFER_ZEROSIZEALLOCATION, 0x0A0A0000u, u"There was an attempt to allocate a buffer of zero size."},
      {QOR_API_BUFFER_TOOSMALL, 0x0A0B0000u, u"Buffer size is too small for contain all data."},
      {QOR_API_REGISTRY_PATHNOTFOUND, 0x0C020000u, u"Dll Path record value was not found."},
      {QOR_API_FACTORY_ZEROOBJECTADDRESS, 0x0D040000u,
       u"QorStaticFactory::CreateInstance zero parameter address for interface object."},
      {QOR_API_MEMORY_COPYFAILURE, 0x0E030000u, u"Copy memory failure."},
      {QOR_API_PLXAPI_INVALIDHANDLE, 0x0F100000u, u"PLX API invalid handle."},
      {QOR_API_SCRIPT_CANTEVALUATE, 0x10020000u, u"QOR_API_SCRIPT_CANTEVALUATE"},
  };
  for (const Named& n : named) {
    // Pins the number itself: callers may compare or store it, and the table lookup below would
    // not notice if the constant and the table changed together.
    EXPECT_EQ(n.code, n.value);
    const QorErrorDescription* entry = QorFindErrorDescription(n.code);
    ASSERT_NE(entry, nullptr) << std::hex << n.code;
    EXPECT_EQ(std::u16string(entry->en), n.en);
  }
  EXPECT_EQ(QOR_API_KPX, 0xFE000000u);
  // The detail 5 is stripped and the base comes back unchanged.
  EXPECT_EQ(QorErrorBase(QOR_API_FUNCTION_FAILED | 5u), QOR_API_FUNCTION_FAILED);
}

TEST(SdkErrors, Utf8ToWideConvertsIntoABufferOfTheCallingThread) {
  const char16_t* mine = QorUtf8ToWide("Привет");
  EXPECT_EQ(std::u16string(mine), u"Привет");
  std::u16string theirs;
  const char16_t* theirBuffer = nullptr;
  std::thread([&] {
    theirBuffer = QorUtf8ToWide("other");
    // The text is copied while the thread still runs, because its buffer belongs to that thread.
    // After the join only the address is compared, not what it points to.
    theirs = theirBuffer;
  }).join();
  EXPECT_EQ(theirs, u"other");
  EXPECT_NE(theirBuffer, mine);
  EXPECT_EQ(std::u16string(mine), u"Привет");  // untouched by the other thread

  const std::string longText(5000, 'x');
  // An overlong text is cut to 2047 characters instead of failing, and a null pointer gives an
  // empty text.
  EXPECT_EQ(std::u16string(QorUtf8ToWide(longText.c_str())).size(), 2047u);
  EXPECT_EQ(std::u16string(QorUtf8ToWide(nullptr)), u"");
}

TEST(SdkErrors, ConcurrentLookupsGiveCorrectTexts) {
  // Expected texts, worked out on one thread first.
  struct Expected {
    std::uint32_t code, language;
    std::u16string wide;
    std::string narrow;
  };
  std::vector<Expected> expected;
  // Every seventh entry from 0 to 217 makes 32 entries, or 64 texts in two languages; the unknown
  // codes below add 6, for 70 in all.
  for (std::size_t i = 0; i < QorErrorTableSize; i += 7)
    for (std::uint32_t language : {0u, 1u}) {
      const QorErrorDescription& e = QorErrorTable[i];
      const std::u16string text = language == 1 ? e.ru : e.en;
      // The detail 0x42 must not change the text found.
      expected.push_back({e.code | 0x42u, language, text, win32::Utf16ToUtf8(text)});
    }
  // An unknown code's message contains the code itself, so a buffer shared between threads would
  // show up as another code's digits.
  for (std::uint32_t unknown : {0x7FFF0000u, 0x0C050000u, 0xEE010000u}) {
    expected.push_back({unknown, 0, Wide(unknown, 0), Narrow(unknown, 0)});
    expected.push_back({unknown, 1, Wide(unknown, 1), Narrow(unknown, 1)});
  }

  std::vector<std::thread> threads;
  // Each thread increments only its own element, and the vector is sized before any thread starts,
  // so the counters need no lock.
  std::vector<int> failures(8, 0);
  // The lambda takes t by value, since the loop changes it while earlier threads are still
  // running.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      char16_t wide[300];
      char narrow[600];
      for (int round = 0; round < 40; ++round)
        for (std::size_t k = 0; k < expected.size(); ++k) {
          // The offset makes the threads ask for different entries at the same time. With 70
          // entries, a step of 5 reaches 14 of them in one round, and the shift by round covers
          // all 70 within five rounds.
          const Expected& e = expected[(k * 5 + t + round) % expected.size()];
          if (GetErrorDescriptionUTF16(e.code, wide, 300, e.language) != 0 || e.wide != wide) ++failures[t];
          if (GetErrorDescription(e.code, narrow, 600, e.language) != 0 || e.narrow != narrow) ++failures[t];
        }
    });
  // The counters may be read only after every thread has been joined.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
