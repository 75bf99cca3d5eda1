// Where the workstation keeps its files: the program's folder, the
// configuration file and the data folder, and the names of automatically
// saved blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/WinTypes.h"

namespace vandrel {

// The folder of a module's file (null: the program itself) with its closing
// "/"; false, leaving `directory` as it was, when the name cannot be read.
bool GetProgramDirectory(std::u16string& directory, HMODULE module = nullptr);

// The configuration file and the data folder, from the user's shell-folder
// values ("AppData", "Personal"); a value that cannot be read is replaced by
// the user's folder it stands for (the application-data and documents
// folders).
struct StartPaths {
  std::u16string configPath;  // ... + "JSC Kelmar-Osten/vandrel.cfg"
  std::u16string dataFolder;  // ... + "Data"
};
StartPaths ReadStartPaths();

// A file name in its four parts: the root ("/" for a full name), the folder
// below it with its closing "/", the name without extension and the extension
// with its dot. Each part may be empty.
struct PathParts {
  std::string drive;
  std::string folder;
  std::string name;
  std::string extension;
  bool Complete() const { return !drive.empty() && !folder.empty() && !name.empty() && !extension.empty(); }
};
PathParts SplitPath(const std::string& path);

// The default name of the first automatically saved block of a day:
// <dataFolder>/<year>_<mm>_<dd>/data_000000.dat.
std::string DefaultAutoSaveName(const std::string& dataFolder, int year, int month, int day);
// "data_" and the counter in six digits.
std::string NumberedDataName(std::uint32_t counter);

// Creates every missing level of a folder. False with the reason in `reason`
// when a level cannot be made.
bool CreateFolderLevels(const std::string& folder, std::string* reason);

}  // namespace vandrel
