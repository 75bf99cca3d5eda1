// Files that are no plain file in a writable folder, as users give them to the
// programs: named pipes, links to endless devices, device nodes, read-only
// folders, files with old line ends; and the boxes a program shows for them.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qortest {

// A named pipe at `path` (what was there is removed); whether it was made.
inline bool MakeFifo(const std::string& path) {
  std::filesystem::remove(path);
  return ::mkfifo(path.c_str(), 0600) == 0;
}

// A device node at `path` that acts as the null device (reads end at once,
// writes are taken); false where nodes cannot be made (an ordinary user).
inline bool MakeNullDevice(const std::string& path) {
  std::filesystem::remove(path);
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Whether `path` is still the link to `target` that the test made.
inline bool IsLinkTo(const std::string& path, const std::string& target) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) &&
         std::filesystem::read_symlink(path, ec).string() == target;
}

// What goes before a program's own arguments so that it meets file
// permissions as an ordinary user does: the superuser's overrides are taken
// out of its capabilities (an ordinary user runs it as it is).
inline std::vector<std::string> AsOrdinaryUser(std::vector<std::string> argv) {
  if (::geteuid() != 0) return argv;
  std::vector<std::string> all = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

// The dialog log's text of a line break.
inline std::string LoggedText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Why a file could not be read, as the refused-file box says it.
inline std::string UnreadableReason(const std::string& detail, bool english) {
  return (english ? "it cannot be read (" : "его не удалось прочитать (") + detail + ")";
}
inline std::string NoneOfTheProgramsSettings(bool english) {
  return english ? "it holds none of the program's settings (its lines may end with CR alone)"
                 : "в нём нет ни одной настройки программы (его строки, возможно, кончаются одним знаком CR)";
}

// The dialog log's line of the refused-file box for a file left where it is:
// `moveError` is why a regular file could not be moved aside (empty for a
// named pipe or a device, which is not moved).
inline std::string LeftAsItIsBox(const std::string& caption, const std::string& path, const std::string& reason,
                                 const std::string& moveError, bool english) {
  std::string text = english ? "The settings file \"" + path + "\" was not read: " + reason + ".\n"
                             : "Файл настроек \"" + path + "\" не прочитан: " + reason + ".\n";
  if (!moveError.empty())
    text += english ? "It could not be kept aside (" + moveError + "). " : "Отложить его не удалось (" + moveError + "). ";
  text += english ? "It is left as it is; the settings of this run are not saved. The program starts with its default "
                    "settings."
                  : "Он оставлен как есть; настройки этого запуска не будут сохранены. Программа запущена с "
                    "настройками по умолчанию.";
  return "MessageBox\t" + caption + "\t" + LoggedText(text) + "\tOK\n";
}

// The line of the refused-file box for a file set aside.
inline std::string SetAsideBox(const std::string& caption, const std::string& path, const std::string& reason,
                               const std::string& aside, bool english) {
  const std::string text =
      english ? "The settings file \"" + path + "\" was not read: " + reason + ".\nIt is kept as \"" + aside +
                    "\". The program starts with its default settings."
              : "Файл настроек \"" + path + "\" не прочитан: " + reason + ".\nОн сохранён как \"" + aside +
                    "\". Программа запущена с настройками по умолчанию.";
  return "MessageBox\t" + caption + "\t" + LoggedText(text) + "\tOK\n";
}

// The line of the box that tells, at the close, that the settings were not saved.
inline std::string NotSavedBox(const std::string& caption, const std::string& path, const std::string& reason,
                               bool english) {
  const std::string text = english ? "The settings were not saved to \"" + path + "\": " + reason + "."
                                   : "Настройки не сохранены в файл \"" + path + "\": " + reason + ".";
  return "MessageBox\t" + caption + "\t" + LoggedText(text) + "\tOK\n";
}

// The text with every line end made CR alone (an old editor's form).
inline std::string WithCrLineEnds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

// Puts a named pipe and a link to an endless device in a program's settings
// file's place (`file`), and with `device` also a link to a device that ends
// at once, runs the program on each (`run` gives its exit status) and checks
// that it never waits, says the first two in its refused-file box (`caption`,
// in the language `english` says) and leaves each as it is; the device reads
// as an empty file and is written where it stands. `scratch` is a folder of
// the test's own; `dialogs` and `stderrText` read what the run said.
inline void ExpectNoPlainSettingsFileLeftAsItIs(const std::string& file, const std::string& caption, bool english,
                                                const std::string& scratch, bool device,
                                                const std::function<int()>& run,
                                                const std::function<std::string()>& dialogs,
                                                const std::function<std::string()>& stderrText) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  ASSERT_TRUE(MakeFifo(file));
  ASSERT_EQ(run(), 0) << stderrText();
  EXPECT_EQ(dialogs(), LeftAsItIsBox(caption, file, UnreadableReason("it is a named pipe or a socket", english), "",
                                     english));
  EXPECT_TRUE(std::filesystem::is_fifo(file));

  std::filesystem::remove(file);
  std::filesystem::create_symlink("/dev/zero", file);
  ASSERT_EQ(run(), 0) << stderrText();
  EXPECT_EQ(dialogs(),
            LeftAsItIsBox(caption, file, UnreadableReason("it is longer than 16 MiB", english), "", english));
  EXPECT_TRUE(IsLinkTo(file, "/dev/zero"));
  if (!device) return;

  if (!MakeNullDevice(scratch + "/null")) GTEST_SKIP() << "no device node can be made here";
  std::filesystem::remove(file);
  std::filesystem::create_symlink(scratch + "/null", file);
  ASSERT_EQ(run(), 0) << stderrText();
  EXPECT_EQ(dialogs(), "");
  EXPECT_TRUE(IsLinkTo(file, scratch + "/null"));
  EXPECT_TRUE(std::filesystem::is_character_file(scratch + "/null"));
  EXPECT_EQ(stderrText().find("the settings were not saved"), std::string::npos) << stderrText();
}

}  // namespace qortest
