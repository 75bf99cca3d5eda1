#include "apps/recorder/logic/RecordingPaths.h"

#include <unistd.h>

#include <cerrno>

#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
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
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return CompletePathAgainst(path, folder);
}

std::string PathRoot(const std::string& completedPath) { return win32::VolumeRoot(completedPath); }

std::vector<std::string> FolderLevels(const std::string& completedPath, const std::string& root) {
  std::vector<std::string> levels;
  std::size_t from = 0;
  if (!root.empty() && completedPath.compare(0, root.size(), root) == 0) from = root.size();
  for (std::size_t slash = completedPath.find('/', from); slash != std::string::npos;
       slash = completedPath.find('/', slash + 1)) {
    if (slash == 0 || completedPath[slash - 1] == '/') continue;  // the first "/" or an empty level
    if (slash <= root.size() && from != 0) continue;
    levels.push_back(completedPath.substr(0, slash));
  }
  return levels;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

DWORD CreateMissingLevels(const std::string& completedPath, const std::string& root,
                          std::vector<std::string>* created) {
  for (const std::string& level : FolderLevels(completedPath, root)) {
    if (CreateDirectoryA(level.c_str(), nullptr)) {
      if (created != nullptr) created->push_back(level);
      continue;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return error;
  }
  return 0;
}

}  // namespace strommel
