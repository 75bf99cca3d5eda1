// The kinds of settings file that the settings library refuses whole, each
// with the user's kept value in it, and the box a program shows for it.
#pragma once

#include <string>
#include <vector>

namespace qortest {

struct DamagedSettings {
  const char* what;
  std::string text;
  // What the box says of the fault, in Russian and in English.
  std::string reasonRussian;
  std::string reasonEnglish;
};

// The four kinds, each in section `section` with the key `key` set to `value`
// on its second line and the fault on its third.
inline std::vector<DamagedSettings> DamagedSettingsKinds(const std::string& section, const std::string& key,
                                                         const std::string& value) {
  const std::string head = "[" + section + "]\r\n" + key + "=" + value + "\r\n";
  return {
      {"repeated key", head + key + "=" + value + "\r\n", "в строке 3 повторяется ключ \"" + key + "\"",
       "line 3 repeats the key \"" + key + "\""},
      {"line without =", head + "a line without an equals sign\r\n", "в строке 3 нет знака \"=\"",
       "line 3 has no \"=\""},
      {"repeated section", head + "[" + section + "]\r\nOther=1\r\n",
       "в строке 3 повторяется раздел \"" + section + "\"", "line 3 repeats the section \"" + section + "\""},
      {"unclosed [", head + "[Other\r\nOther=1\r\n", "в строке 3 раздел открыт знаком \"[\" и не закрыт знаком \"]\"",
       "line 3 opens a section with \"[\" and does not close it with \"]\""},
  };
}

// The dialog log's line of the box (the text's line breaks as "\n").
inline std::string RefusedSettingsBox(const std::string& caption, const std::string& path, const std::string& aside,
                                      const DamagedSettings& kind, bool english) {
  const std::string text =
      english ? "The settings file \"" + path + "\" was not read: " + kind.reasonEnglish + ".\\nIt is kept as \"" +
                    aside + "\". The program starts with its default settings."
              : "Файл настроек \"" + path + "\" не прочитан: " + kind.reasonRussian + ".\\nОн сохранён как \"" + aside +
                    "\". Программа запущена с настройками по умолчанию.";
  return "MessageBox\t" + caption + "\t" + text + "\tOK\n";
}

}  // namespace qortest
