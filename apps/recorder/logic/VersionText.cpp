/*
 * Reads the fixed version record of a file and joins its four numbers with dots. The cache asks
 * its path function for the file, reads the record and picks the product or the file numbers by
 * its kind. Failures along the way become an empty result instead of an error.
 */
#include "apps/recorder/logic/VersionText.h"

#include <vector>

#include "platform/win32/WinModule.h"

namespace strommel {

std::optional<VS_FIXEDFILEINFO> ReadFixedVersion(const std::string& path) {
  if (path.empty()) return std::nullopt;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return std::nullopt;
  void* info = nullptr;
  UINT length = 0;
  // The pointer leads into the block, so the record is returned as a copy before the block is
  // freed.
  if (!VerQueryValueA(block.data(), "\\", &info, &length) || info == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  return *static_cast<const VS_FIXEDFILEINFO*>(info);
}

std::string ProgramFilePath() {
  char path[4096];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer size means the path was cut off, so it is dropped.
  if (length == 0 || length >= sizeof path) return {};
  return std::string(path, length);
}

std::string VersionNumbersText(DWORD mostSignificant, DWORD leastSignificant) {
  return std::to_string(HIWORD(mostSignificant)) + "." + std::to_string(LOWORD(mostSignificant)) + "." +
         std::to_string(HIWORD(leastSignificant)) + "." + std::to_string(LOWORD(leastSignificant));
}

const std::string& VersionTextCache::Get() {
  // Empty text doubles as the mark for not read yet, so a failed read is tried again on the next
  // call.
  if (!text_.empty()) return text_;
  if (const std::optional<VS_FIXEDFILEINFO> info = ReadFixedVersion(path_())) {
    text_ = kind_ == VersionKind::Product ? VersionNumbersText(info->dwProductVersionMS, info->dwProductVersionLS)
                                          : VersionNumbersText(info->dwFileVersionMS, info->dwFileVersionLS);
  }
  return text_;
}

std::string ProgramFileVersionText() { return VersionTextCache(VersionKind::File).Get(); }

}  // namespace strommel
