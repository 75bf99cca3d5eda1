/*
 * Turns a recording's file name into an absolute path and makes the folders it needs. A path is
 * first completed against the current folder, then its volume's mount point is looked up, and both
 * go to the folder creation, which works only on the part before the last slash. Text handling
 * stays here, while volume lookup and folder making are left to the platform helpers.
 */
#include "apps/recorder/logic/RecordingPaths.h"

#include <unistd.h>

#include <cerrno>

#include "platform/win32/WinError.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinVolume.h"

namespace strommel {

std::string CompletePathAgainst(const std::string& path, const std::string& folder) {
  if (path.empty() || path.front() == '/') return path;
  if (folder.empty()) return path;
  return folder.back() == '/' ? folder + path : folder + "/" + path;
}

std::string CompletePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string folder(4096, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    // Only a too small buffer is retried, at double size. Another failure, such as a deleted
    // current folder, hands the path back still relative.
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return CompletePathAgainst(path, folder);
}

std::string PathRoot(const std::string& completedPath) { return win32::VolumeRoot(completedPath); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

DWORD CreateMissingLevels(const std::string& completedPath, const std::string& root,
                          std::vector<std::string>* created) {
  const std::string folder = FolderOf(completedPath);
  if (folder.empty() || folder == "/") return 0;
  const int error = win32::CreateFolders(folder, 0777, root, created);
  if (error == 0) return 0;
  // ENOENT is mapped by hand, so that a missing parent reads as a path error.
  return error == ENOENT ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(error);
}

}  // namespace strommel
