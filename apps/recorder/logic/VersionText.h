// The program's version as text: the four numbers of its version record
// joined by ".", read from the program's own file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/WinResource.h"

namespace strommel {

// The fixed version information of the file, when it carries a version record.
std::optional<VS_FIXEDFILEINFO> ReadFixedVersion(const std::string& path);

// The full path of the running program; empty when it cannot be read.
std::string ProgramFilePath();

// "a.b.c.d" from the two version words (most and least significant).
std::string VersionNumbersText(DWORD mostSignificant, DWORD leastSignificant);

enum class VersionKind { Product, File };

// The version text of a file, cached once it was read: a file without a version
// record gives the empty text, and the next call looks again.
class VersionTextCache {
 public:
  explicit VersionTextCache(VersionKind kind, std::function<std::string()> path = ProgramFilePath)
      : kind_(kind), path_(std::move(path)) {}
  const std::string& Get();

 private:
  VersionKind kind_;
  std::function<std::string()> path_;
  std::string text_;
};

// The version text of the running program's file version (empty without one).
std::string ProgramFileVersionText();

}  // namespace strommel
