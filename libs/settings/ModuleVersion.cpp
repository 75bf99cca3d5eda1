/*
 * Takes a module's version straight out of its ELF file, without loading the module.
 * ReadFileVersion opens the path through File, FindRecord goes from the ELF header to the section
 * table and on to the section's name and record, and the two packed version words are then split
 * into four numbers. File::Read checks every range against the file size, so a wrong offset in the
 * headers ends as a failed read.
 */
#include "libs/settings/ModuleVersion.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace qor::settings {

namespace {

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    // Anything but a regular file keeps size 0, which makes Read refuse every non-empty range.
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads exactly `length` bytes at `offset`, all inside the file.
  bool Read(std::uint64_t offset, void* target, std::uint64_t length) const {
    // Subtracting from size_ avoids the overflow that offset + length could have: with size 100
    // and offset 90, a length of 11 is refused.
    if (fd_ < 0 || offset > size_ || length > size_ - offset) return false;
    auto* p = static_cast<char*>(target);
    while (length > 0) {
      const ssize_t n = ::pread(fd_, p, length, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      length -= static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

bool FindRecord(const File& file, QorFixedFileInfo& info) {
  Elf64_Ehdr header{};
  if (!file.Read(0, &header, sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum) {
    return false;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!file.Read(header.e_shoff, sections.data(), sizeof(Elf64_Shdr) * sections.size())) return false;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size == 0 || names.sh_size > (1u << 24)) return false;
  // The extra zero byte ends the last name even if the table does not, so strcmp stays inside the
  // buffer.
  std::vector<char> nameText(names.sh_size + 1, '\0');
  if (!file.Read(names.sh_offset, nameText.data(), names.sh_size)) return false;

  static constexpr char kName[] = ".qor_version";
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size) continue;
    if (std::strcmp(nameText.data() + section.sh_name, kName) != 0) continue;
    if (section.sh_type == SHT_NOBITS || section.sh_size < sizeof info) return false;
    if (!file.Read(section.sh_offset, &info, sizeof info)) return false;
    return info.signature == kFixedFileInfoSignature;
  }
  return false;
}

}  // namespace

bool ReadFileVersion(const std::string& path, FileVersion& version) {
  version = FileVersion{};
  QorFixedFileInfo info{};
  if (!FindRecord(File(path), info)) return false;
  // The high half comes first: 0x00020005 gives major 2 and minor 5.
  version.major = info.fileVersionMS >> 16;
  version.minor = info.fileVersionMS & 0xFFFF;
  version.build = info.fileVersionLS >> 16;
  version.revision = info.fileVersionLS & 0xFFFF;
  return true;
}

}  // namespace qor::settings
