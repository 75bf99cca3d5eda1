// The version record of a module: the fixed file information that a module
// carries in its ".qor_version" section (file and product version, the file's
// description and product name), and its reader, which takes it from the
// module's file on disk.
#pragma once

#include <cstdint>
#include <string>

namespace qor::settings {

constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

struct QorFixedFileInfo {
  std::uint32_t signature;         // kFixedFileInfoSignature
  std::uint32_t structVersion;     // 0x00010000
  std::uint32_t fileVersionMS;     // major << 16 | minor
  std::uint32_t fileVersionLS;     // build << 16 | revision
  std::uint32_t productVersionMS;
  std::uint32_t productVersionLS;
  std::uint32_t fileFlagsMask;
  std::uint32_t fileFlags;
  std::uint32_t fileOS;
  std::uint32_t fileType;
  std::uint32_t fileSubtype;
  std::uint32_t fileDateMS;
  std::uint32_t fileDateLS;
};

struct QorVersionRecord {
  QorFixedFileInfo fixed;
  char description[64];
  char productName[64];
};

// Places a module's version record in its ".qor_version" section.
#define QOR_VERSION_RECORD \
  extern "C" __attribute__((section(".qor_version"), used, visibility("hidden"))) const ::qor::settings::QorVersionRecord

struct FileVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t revision = 0;
};

// The file version of the module at `path` (UTF-8). False, with all four
// numbers 0, when the file cannot be read, is no 64-bit ELF module, has no
// version record or a record without the signature.
bool ReadFileVersion(const std::string& path, FileVersion& version);

}  // namespace qor::settings
