// The generator's text table and its error box.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/CErrorRoutine.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace generator {
namespace {

// Uses its own LanguageStrings object, so the shared strings of the other tests stay untouched.
// Chosen rows are compared exactly, character for character, so a changed table text has to be
// changed here too.
TEST(GeneratorTexts, BothLanguagesHoldEveryNumber) {
  languages::LanguageStrings texts;
  texts.SetTable(GeneratorTextTable());
  struct Row {
    int id;
    const char* russian;
    const char* english;
  };
  // The last two rows lie just outside the range 1 to 230 and must give an empty text in both
  // languages.
  const Row rows[] = {
      {1, "Ошибка старта", "Start error"},
      {5, "Превышение", "Owerflow"},
      {13, "В данный момент сигнал проигрывается.\nВы хотите оставить сигнал после выхода?",
       "Now the signal is played over.\nDo you wish to save the signal after output?"},
      {127, "Генерация сигнала с минимально возможной погрешностью по частоте|Минимальная погрешность по частоте",
       "Generating a signal with minimum possible frequency error|Minimum frequency error"},
      {161, "н", "n"}, {162, "мк", "µ"}, {163, "м", "m"}, {164, "к", "k"}, {165, "М", "M"},
      {166, "Г", "G"}, {167, "А", "A"}, {168, "В", "V"}, {169, "с", "s"}, {170, "Гц", "Hz"},
      {208, "Ошибка при создании отладочных файлов./nФайлы не будут созданы.",
       "Error occurred when creating tuning files./nfiles won't be created."},
      {217, "ЗАО \"Кельмар-Остен\"", "CJSC \"Kelmar-Osten\""},
      {227, "Передача данных...", "Transfering data..."},
      {228, "Не удалось записать файл сохранений", "Could not write the presets file"},
      {229, "Повреждённые сохранения отложены в файл", "Damaged presets were set aside in the file"},
      {230, "Не удалось отложить повреждённый файл сохранений", "Could not set the damaged presets file aside"},
      {0, "", ""},
      {231, "", ""},
  };
  texts.Load(languages::kLanguageRussian);
  // Stops the test here, since without a loaded language each of the rows would fail.
  ASSERT_TRUE(texts.Loaded());
  for (const Row& r : rows) EXPECT_EQ(texts.Get(r.id), r.russian) << r.id;
  texts.Load(languages::kLanguageEnglish);
  ASSERT_TRUE(texts.Loaded());
  for (const Row& r : rows) EXPECT_EQ(texts.Get(r.id), r.english) << r.id;
  // Finds gaps that the chosen rows miss; English is the language loaded at this point.
  for (int id = 1; id <= 230; ++id) EXPECT_FALSE(texts.Get(id).empty()) << id;
}

// One call of the sink as it was recorded; posted tells the post function from the show function.
struct Box {
  std::string text, caption;
  UINT flags = 0;
  bool posted = false;
};

class ErrorBoxTest : public ::testing::Test {
 protected:
  // The functions keep a pointer to the fixture, so the routine using them must not outlive it;
  // each test holds its routine as a local. Terminate only sets a flag and lets the test process
  // live on.
  ErrorBoxSink Sink() {
    ErrorBoxSink sink;
    sink.show = [this](const std::string& t, const std::string& c, UINT f) { Add({t, c, f, false}); };
    sink.post = [this](const std::string& t, const std::string& c, UINT f) { Add({t, c, f, true}); };
    sink.terminate = [this] { terminated_ = true; };
    return sink;
  }
  void Add(Box b) {
    // The main thread and a worker can add boxes at the same moment. The tests read the list
    // without the lock, but only after the worker has finished.
    std::lock_guard lock(mutex_);
    boxes_.push_back(std::move(b));
  }
  std::mutex mutex_;
  std::vector<Box> boxes_;
  bool terminated_ = false;
};

// The wording depends on the code given to SetLocation: SDK and system text, SDK text alone, or no
// code line at all.
TEST_F(ErrorBoxTest, ThreeCompositions) {
  CErrorRoutine routine(Sink());
  // A Windows error in the low bits that the system knows: both texts.
  routine.SetLocation(42, "/src/apps/generator/Gen.cpp", 0x01010000u | 2u);
  // The code 0x01010002 is split for the lookup: 0x01010000 goes to the SDK and the low part, 2,
  // to the system.
  routine.Show("Не могу загрузить драйвер", "Ошибка");
  // No Windows error: only the SDK text.
  routine.SetLocation(7, "Gen.cpp", QOR_API_MEMORY_CANTALLOCATE);
  routine.Show("Не хватает памяти", "Error");
  // No code at all.
  routine.SetLocation(9, "dir\\Unit.cpp", 0);
  routine.Show("Неизвестная ошибка", "Ошибка");
  // An assertion and not an expectation, because the entries are indexed below.
  ASSERT_EQ(boxes_.size(), 3u);

  char16_t sdk[1024], system[1024];
  // The expected texts are fetched through the same functions, as the system's wording differs
  // with the language of Windows.
  ASSERT_EQ(GetErrorDescriptionUTF16(0x01010000u, sdk, 1024, 1), 0u);
  ASSERT_EQ(GetSystemErrorDescriptionUTF16(2, system, 1024), 0u);
  // Only the file name is left of the path; slashes are cut here and backslashes in the third
  // report.
  EXPECT_EQ(boxes_[0].text, "Не могу загрузить драйвер\nФайл: Gen.cpp, Строка: 42\nКод ошибки: [0x01010002]\n[Qor]: " +
                                win32::Utf16ToUtf8(sdk) + "\n[System]: " + win32::Utf16ToUtf8(system));
  EXPECT_EQ(boxes_[0].caption, "Ошибка");
  EXPECT_EQ(boxes_[0].flags, 0x30u);
  EXPECT_FALSE(boxes_[0].posted);

  ASSERT_EQ(GetErrorDescriptionUTF16(QOR_API_MEMORY_CANTALLOCATE, sdk, 1024, 1), 0u);
  EXPECT_EQ(boxes_[1].text, "Не хватает памяти\nФайл: Gen.cpp, Строка: 7\nКод ошибки: [0x0E020000]\n[Qor]: " +
                                win32::Utf16ToUtf8(sdk));
  // This composition has spaces around its first line break and ends with another break, unlike
  // the two with a code.
  EXPECT_EQ(boxes_[2].text, "Неизвестная ошибка \n Файл: Unit.cpp, Строка: 9\n");
  // The SDK text is the Russian one, whatever the interface language.
  char16_t english[1024];
  // The last argument picks the language: 1 above gave the text expected in the box, 0 gives the
  // English one.
  GetErrorDescriptionUTF16(QOR_API_MEMORY_CANTALLOCATE, english, 1024, 0);
  EXPECT_NE(win32::Utf16ToUtf8(sdk), win32::Utf16ToUtf8(english));
  EXPECT_FALSE(terminated_);
}

// The limit is 1024 UTF-16 units for the whole message, so with 3000 letters the file and line no
// longer fit.
TEST_F(ErrorBoxTest, LongTextsAreCutAtACharacterBoundary) {
  CErrorRoutine routine(Sink());
  routine.SetLocation(1, "Gen.cpp", 0);
  routine.Show(std::string(3000, 'x'), "c");
  routine.SetLocation(1, "Gen.cpp", 0);
  std::string cyrillic;
  for (int i = 0; i < 1500; ++i) cyrillic += "ж";
  routine.Show(cyrillic, "c");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, std::string(1024, 'x'));
  // Each of these letters is one unit in UTF-16 but two bytes in UTF-8. A cut counted in bytes
  // would leave half as many letters.
  EXPECT_EQ(win32::Utf8ToUtf16(boxes_[1].text).size(), 1024u);
  EXPECT_EQ(boxes_[1].text.size(), 2048u);  // 1024 whole two-byte characters
}

// The routine belongs to the main thread, so its reports are shown in place while those of the
// worker are posted. Different codes give the two threads different wordings, which makes a mixed
// report visible.
TEST_F(ErrorBoxTest, ReportsOfTwoThreadsNeverMixAndWorkersDoNotWait) {
  CErrorRoutine routine(Sink());
  constexpr int kReports = 200;
  auto worker = std::async(std::launch::async, [&] {
    for (int i = 0; i < kReports; ++i) {
      routine.SetLocation(1000 + i, "Worker.cpp", 0x01160000u);
      // Gives the other thread a chance to step in between SetLocation and Show, where a location
      // could be overwritten.
      std::this_thread::yield();
      routine.Show("worker", "w");
    }
  });
  for (int i = 0; i < kReports; ++i) {
    routine.SetLocation(i, "Main.cpp", 0);
    std::this_thread::yield();
    routine.Show("main", "m");
  }
  // Waits for the worker and passes on an exception from it; only then may the list be read
  // without the lock.
  worker.get();
  ASSERT_EQ(boxes_.size(), 2u * kReports);
  int posted = 0;
  for (const Box& b : boxes_) {
    if (b.posted) {
      ++posted;
      // The worker's lines run from 1000 to 1199, so each starts with the digit 1.
      EXPECT_EQ(b.text.rfind("worker\nФайл: Worker.cpp, Строка: 1", 0), 0u) << b.text;
      EXPECT_NE(b.text.find("0x01160000"), std::string::npos);
    } else {
      EXPECT_EQ(b.text.rfind("main \n Файл: Main.cpp, Строка: ", 0), 0u) << b.text;
    }
  }
  // With 400 boxes in total, 200 posted ones leave exactly 200 for the main thread.
  EXPECT_EQ(posted, kReports);
}

TEST_F(ErrorBoxTest, AWorkersReportReturnsBeforeItsBoxIsAnswered) {
  // A box shown in place waits for a person; the worker must never get there.
  std::promise<void> answered;
  // A shared future can be copied into the function below; a plain one can only be moved.
  std::shared_future<void> answer = answered.get_future().share();
  ErrorBoxSink sink = Sink();
  // Blocks whoever shows a box in place until the promise is kept, while post still records as
  // usual.
  sink.show = [answer](const std::string&, const std::string&, UINT) { answer.wait(); };
  CErrorRoutine routine(std::move(sink));
  auto worker = std::async(std::launch::async, [&] {
    routine.SetLocation(5, "Transfer.cpp", 0x01160000u);
    routine.Show("transfer", "Ошибка");
  });
  const auto status = worker.wait_for(std::chrono::seconds(10));
  // Comes before the checks: a worker stuck in show is released here, and without that the
  // destructor of its future would wait forever.
  answered.set_value();
  EXPECT_EQ(status, std::future_status::ready);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].posted);
}

}  // namespace
}  // namespace generator
