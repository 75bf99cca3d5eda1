// The names of the recorder's data files: "<folder>/file_YYYY_MM_DD_nNNNNN.dat"
// with a running number that skips names already taken, and the extension a
// name chosen in the save dialog receives.
#pragma once

#include <optional>
#include <string>

namespace strommel {

struct FileDate {
  int year = 0, month = 0, day = 0;
};
// Today's local date.
FileDate LocalDate();

// Where a new name may be placed, in the order of preference: the folder of
// the name in FileNameEdit, the folder of the stored "FileName", the
// documents folder (taken whole), the folder of the program's own path.
struct FileNameFolders {
  std::string editText;
  std::string storedFileName;
  std::string documentsFolder;
  std::string programPath;
};

// The folder a new name goes to; nothing when none of them gives one.
std::optional<std::string> NameFolder(const FileNameFolders& folders);

// The next free data file name for `date`: `fileNumber` is increased while a
// file of the made name exists. Nothing (and `fileNumber` unchanged) when no
// folder is known.
std::optional<std::string> MakeNextFileName(const FileNameFolders& folders, const FileDate& date, int& fileNumber);

// A name chosen in the save dialog: ".dat" appended when it holds no full stop
// anywhere.
std::string WithDataExtension(const std::string& chosen);

}  // namespace strommel
