#include "apps/recorder/RecorderTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace strommel {
namespace {

using languages::kLanguageEnglish;
using languages::kLanguageRussian;
using languages::LanguageStrings;

// Every text that the recorder's design quotes, as quoted (null: not quoted in
// that language).
const struct Quoted {
  int id;
  const char* russian;
  const char* english;
} kQuoted[] = {
    {1, "StrommelNX", "StrommelNX"},
    {15, "Ошибка", "Error"},
    {16, "Готово", "Ready"},
    {22, "Установить цвет", nullptr},
    {53, "Не могу загрузить lupexe.dll\nОтображение сигнала невозможно.", "Can't load lupexe.dll\nShow not posible."},
    {64, "Коэффициент усиления", "Gain"},
    {67, nullptr, "Start faild because channel count = 0."},
    {68, nullptr, "Start faild because freq value incorrect."},
    {82, "с", "s"},
    {83, "м", "m"},
    {84, "ч", "h"},
    {88, "байт", "byte"},
    {89, "Кбайт", "Kbyte"},
    {90, "Мбайт", "Mbyte"},
    {94, "Ошибка при вызове GetModuleFileName", "Error in GetModuleFileName"},
    {95, "Указан не локальный диск", "Is not local drive"},
    {96, "Неизвестный диск", "Unknown drive"},
    {97, "Неизвестный тип FAT", "Unknown FAT"},
    {98, "Ожидание", "Waiting"},
    {99, "Ошибка", "Error"},
    {100, "Готово", "Ready"},
    {101, "Инициализация", "Init"},
    {102, "Сбор", "Get"},
    {105, "Не определено", "Unknown"},
    {106, "Не удалось получить версию ОС.", "Can't get OS version"},
    {108, "Остановка", "Stopping"},
    {120, "Внимание, ваша система Windows95. Свободное место на диске может отображаться не корректно!",
     "Attention, you have Windows95. Free size on disk may not reflect correctly!"},
    {123, nullptr, "Init error"},
    {124, "Не хватает памяти. Пожалуйста, закройте ненужные окна и попробуйте снова",
     "Not enought memory. Please, close unnecessary window and try again."},
    {126, "Недопустимый формат.", "Undefined format"},
    {144, nullptr, "Default color, text and axis settings"},
    {146, nullptr, "Set grayscale color(for printing)"},
    {154, nullptr, "Expanded view"},
    {156, nullptr, "Ordinary view"},
    {187, "Ошибка в имени файла", "Error in file name"},
    {195, "Настройки", "Settings"},
    {196, "Сигнал", "Signal"},
    {229, "Расположить окна", nullptr},
    {236, "Заводской №: ", "Serial number: "},
    {237, "Отключено", "Unplug"},
    {238, "О программе...", "About..."},
    {239, "ЗАО \"Кельмар-Остен\"", "JSC \"Kelmar-Osten\""},
    {240, "Версия: ", "Version:"},
    {241, "Сайт:", "Site:"},
    {242, "Последний софт:", "Last soft:"},
    {243, "Программная поддержка:", "Program support:"},
    {244, "По общим вопросам:", "On common question:"},
    {245, "Драйвер", "Driver"},
    {246, "Не следить за данными", "To not follow data"},
    {247, "Режим самописца", "Mode of a recorder"},
    {248, "Режим самописца с обнулением", "Recorder with zeroing"},
    {261, "Точечный режим", "Pixel mode"},
    {262, "Режим отображения", "Showing mode"},
    {263, "Информация", "Information"},
    // The program file is Strommel2: the usage names the command that works.
    {264,
     "Использование программы: \n1:    Strommel2 /? - Это окно.\n2:    Strommel2 /c [путь к файлу конфигурации] - "
     "Автоматическая работа.",
     "Usage program: \n1:    Strommel2 /? - This screen.\n2:    Strommel2 /c [path to configuration file] - Automatic "
     "work."},
    {265, nullptr, "Select all"},
    {266, nullptr, "Invert selection"},
    {267, nullptr, "Data did not act for a settlement time interval"},
    {268, "Дополнительные настройки", "Additional settings"},
    {269, "Режим", "Mode"},
    {270, "Выбор режима", "Selected mode"},
    {271, "Отключен", "Off"},
    {272, "Анализ не будет производиться(самый быстрый)", "The analysis will not be made (Fastest)"},
    {273, "Анализ", "Analysis"},
    {274, "Анализ данных на условия, указанные справа", "The analysis of data on the conditions specified on the right "},
    {275, "Синхронизация", "Synchronization"},
    {276, "Включение программной синхронизации по условию", "Enable program synchronization"},
    {277, "Принять", "Accept"},
    {278, "Принять изменения и закрыть окно", "Accept settings and close window"},
    {279, "Канал", "Channel"},
    {280, "Значение", "Value"},
    {281, "Аналоговые каналы", "Analog channels"},
    {282, "Цифровые порты", "Digital ports"},
    {283, "Условия старта", "Start condition"},
    {284, "Условия остановки", "Stop condition"},
    {285, "Условия записи", "Write condition"},
    {286, "Ошибка при вводе значения", "Mistake at input of value"},
    {287, "Бит", "Bit"},
    {288, "Если выше", "If above"},
    {289, "Если ниже", "If below"},
    {290, "Не используется", "Not use"},
    {291, "Если 1", "If 1"},
    {292, "Если 0", "If 0"},
    {293, "По фронту", "By leading edge"},
    {294, "По спаду", "By falling edge"},
    {295, "Вольты", "Volts"},
    {296, "Милливольты", "Millivolts"},
    {297, "Микровольты", "Microvolts"},
    {298, "Условие", "Condition"},
    {299, "Управление размером", "Size management"},
    {300, "Размер буфера", "Size for buffer"},
    {301, "Размер предыстории", "Prehistory size"},
    {302, nullptr, "Mistake in the task of parameters of synchronization"},
    {303, nullptr, "Mistake in calculation of statistical parameters"},
    {362, "Не обнаружено ни одного драйвера.\nПрекращение работы программы.", "It is not revealed any driver.\nProgram abort."},
    {363, "Внимание!!! Возможно используется синхронизация.", "Attention!!! Synchronization is probably used."},
    {364, "Использовать цифровой порт", "Use digital port"},
    {365, "Активируйте для использования порта", "Activate for use of port"},
    {366, "Внимание!!!", "Attention!!!"},
    {367,
     "В данный момент используется режим для которого необходимо наличие цифрового порта.\nПродолжение приведет к "
     "отключению этого режима.",
     "At present the mode for which presence of digital port is used is necessary.\nContinuation will lead to "
     "switching-off of this mode. "},
    {380, "Остановиться после срабатывания", "Stop after operation "},
    {381, "Остановиться после срабатывания условия синхронизации", "Stop after operation of a condition of synchronization"},
    {385, nullptr, "Enabled packet mode, but channels count = 1."},
    {387, "Файл", "File"},
    {388, "не найден.", "not founded."},
    {389, "Файл помощи не найден.", "Help file not founded."},
    {391, "Ошибка анализа данных", "Error in analyze data"},
    {392, nullptr, "Error in metod GET"},
    {401, "Режим отображения данных", "Show mode"},
    {402, "Только аналоговые", "Only analog data"},
    {403, "Аналоговые и цифровые", "Analog and digital data"},
    {404, "Только цифровые", "Only digital"},
    {405, "Цвет", "Color"},
    {406, "Уровень ноля", "Zero level"},
    {407, "Уровень единицы", "Signal level"},
    {408, "Номер линии", "Line number"},
    {409, "Настройки цифровых линий", "Digital line settings"},
    {410, nullptr, "Start error"},
    {411, nullptr, "Unknown error"},
    {419, "Скорость записи на диск мала. Возможны ошибки.", "Speed of record on a disk small. Mistakes are possible."},
    {484, "Текущий шрифт: ", "Current font: "},
    {485, "шрифт...", nullptr},
    {495, "Библиотека: ", "Library: "},
    {496, "Базовая dll: ", "Core dll: "},
    {497, "Путь к файлу: ", "File Path: "},
    {498, "Ошибка записи файла: %s", "File write error: %s"},
};

class RecorderTexts : public ::testing::Test {
 protected:
  std::string Text(WORD language, int id) {
    strings_.Load(language);
    return strings_.Get(id);
  }
  void SetUp() override { strings_.SetTable(RecorderTextTable()); }
  LanguageStrings strings_;
};

TEST_F(RecorderTexts, QuotedTextsStandAsQuoted) {
  for (const Quoted& q : kQuoted) {
    if (q.russian != nullptr) {
      EXPECT_EQ(Text(kLanguageRussian, q.id), q.russian) << q.id;
    }
    if (q.english != nullptr) {
      EXPECT_EQ(Text(kLanguageEnglish, q.id), q.english) << q.id;
    }
  }
}

TEST_F(RecorderTexts, EveryNumberHasBothLanguagesExceptTheEmptyOnes) {
  const std::set<int> empty = {0, 107, 384, 412, 413, 414, 466, 467};
  for (WORD language : {kLanguageRussian, kLanguageEnglish}) {
    strings_.Load(language);
    ASSERT_TRUE(strings_.Loaded());
    EXPECT_EQ(strings_.BlockCount(), 32u);
    for (int id = 0; id <= 497; ++id) {
      EXPECT_EQ(strings_.Get(id).empty(), empty.count(id) == 1) << language << " " << id;
    }
    for (int id = 512; id < 530; ++id) EXPECT_EQ(strings_.Get(id), "") << id;
  }
  EXPECT_EQ(Text(kLanguageEnglish, 497), "File Path: ");
}

TEST_F(RecorderTexts, ALanguageWithoutTextsShowsNothing) {
  EXPECT_EQ(Text(1031, 1), "");
  EXPECT_FALSE(strings_.Loaded());
  EXPECT_EQ(Text(kLanguageRussian, 1), "StrommelNX");
}

}  // namespace
}  // namespace strommel
