/*
 * Builds the path of the next data file from a folder, a date and a running number by probing the
 * disk until a name is free. Nothing is created here, so until the caller makes the file the same
 * name comes out again.
 */
#include "apps/recorder/logic/FileNaming.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "apps/recorder/logic/RecordingPaths.h"

namespace strommel {

FileDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::optional<std::string> NameFolder(const FileNameFolders& folders) {
  if (std::string folder = FolderOf(folders.editText); !folder.empty()) return folder;
  if (std::string folder = FolderOf(folders.storedFileName); !folder.empty()) return folder;
  if (!folders.documentsFolder.empty()) return folders.documentsFolder;
  if (std::string folder = FolderOf(folders.programPath); !folder.empty()) return folder;
  return std::nullopt;
}

std::optional<std::string> MakeNextFileName(const FileNameFolders& folders, const FileDate& date, int& fileNumber) {
  const std::optional<std::string> folder = NameFolder(folders);
  if (!folder) return std::nullopt;
  // back() needs a non-empty string, which NameFolder ensures by returning either a non-empty
  // folder or nothing.
  const std::string prefix = folder->back() == '/' ? *folder : *folder + "/";
  for (;;) {
    char name[64];
    std::snprintf(name, sizeof name, "file_%04d_%02d_%02d_n%05d.dat", date.year, date.month, date.day, fileNumber);
    std::string path = prefix + name;
    std::error_code error;
    // A failed query counts as absent and returns the path, so a folder that cannot be read does
    // not keep the loop running.
    if (!std::filesystem::exists(path, error)) return path;
    ++fileNumber;
  }
}

std::string WithDataExtension(const std::string& chosen) {
  return chosen.find('.') == std::string::npos ? chosen + ".dat" : chosen;
}

}  // namespace strommel
