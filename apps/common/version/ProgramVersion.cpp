/*
 * Reads the fixed version record of a file through the Win32 version calls and turns its two
 * 32-bit words into "a.b.c.d". VersionText builds on ReadFixedVersion, and the running program is
 * the special case in which ProgramFilePath supplies the path. Failures end as an empty text, not
 * as an error.
 */
#include "apps/common/version/ProgramVersion.h"

#include <vector>

#include "platform/win32/WinModule.h"

namespace appversion {

std::optional<VS_FIXEDFILEINFO> ReadFixedVersion(const std::string& path) {
  if (path.empty()) return std::nullopt;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return std::nullopt;
  void* info = nullptr;
  UINT length = 0;
  // "\\" asks for the root block, which is the fixed record; a shorter block must not be read as
  // one.
  if (!VerQueryValueA(block.data(), "\\", &info, &length) || info == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  // Returned as a copy, because info points into block, which ends with this call.
  return *static_cast<const VS_FIXEDFILEINFO*>(info);
}

std::string ProgramFilePath() {
  char path[4096];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length that fills the buffer means a path cut short.
  if (length == 0 || length >= sizeof path) return {};
  return std::string(path, length);
}

std::string VersionNumbersText(DWORD mostSignificant, DWORD leastSignificant) {
  return std::to_string(HIWORD(mostSignificant)) + "." + std::to_string(LOWORD(mostSignificant)) + "." +
         std::to_string(HIWORD(leastSignificant)) + "." + std::to_string(LOWORD(leastSignificant));
}

std::string VersionText(const std::string& path, VersionKind kind) {
  const std::optional<VS_FIXEDFILEINFO> info = ReadFixedVersion(path);
  if (!info) return {};
  return kind == VersionKind::Product ? VersionNumbersText(info->dwProductVersionMS, info->dwProductVersionLS)
                                      : VersionNumbersText(info->dwFileVersionMS, info->dwFileVersionLS);
}

std::string ProgramVersionText(VersionKind kind) { return VersionText(ProgramFilePath(), kind); }

const std::string& VersionTextCache::Get() {
  // Empty text doubles as the mark for "not read yet", so no separate flag is needed.
  if (text_.empty()) text_ = VersionText(path_(), kind_);
  return text_;
}

}  // namespace appversion
