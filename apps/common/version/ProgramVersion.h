// A program's version as text: four numbers of its version record joined by
// ".", read from the program's own file. Each program shows the version its
// texts name: the file version or the product version.
//
//   std::string text = appversion::ProgramVersionText(appversion::VersionKind::File);
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/WinResource.h"

namespace appversion {

enum class VersionKind { Product, File };

// The fixed version information of the file, when it carries a version record.
std::optional<VS_FIXEDFILEINFO> ReadFixedVersion(const std::string& path);

// The full path of the running program; empty when it cannot be read.
std::string ProgramFilePath();

// "a.b.c.d" from the two version words (most and least significant): the high
// and the low 16 bits of each, in decimal.
std::string VersionNumbersText(DWORD mostSignificant, DWORD leastSignificant);

// The version text of a file; empty when it has no version record.
std::string VersionText(const std::string& path, VersionKind kind);

// The version text of the running program (empty without a version record).
std::string ProgramVersionText(VersionKind kind);

// The version text of a file, kept once it was read: a file without a version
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

}  // namespace appversion
