/*
 * Serves resource records kept in a section of ELF files through the Win32 resource and version
 * calls. ReadResources is the base of both: it extracts the section and splits it into entries.
 * Resource lookups run it on a module's file, keep the entries in the module under the loader lock
 * and hand out pointers into them. Version calls read the file at the given path afresh and build
 * a self-contained block. A caller asks for the block's size, fetches it into a buffer of its own,
 * then queries that buffer, so query results point into the caller's memory.
 */
#include "platform/win32/WinResource.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/WinModuleInternal.h"
#include "platform/win32/WinString.h"

using win32::detail::ResourceEntry;

namespace {

constexpr char kSection[] = "qor_rsrc";

// Owns one descriptor for its lifetime; copying is deleted because two owners would close the same
// descriptor twice.
class File {
 public:
  explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Anything but a regular file counts as size 0, which SectionBytes treats as a file without
  // resources.
  std::uint64_t size() const {
    struct stat st {};
    return fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  }
  // Reads exactly `count` bytes at `offset`.
  bool Read(std::uint64_t offset, void* out, std::size_t count) const {
    // pread may deliver less than asked, so the loop goes on from where it stopped. Reaching the
    // end of the file before `count` bytes is a failure, never a short success.
    auto* p = static_cast<char*>(out);
    while (count > 0) {
      const ssize_t n = pread(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// The bytes of the resource section of an ELF file; empty when it has none.
bool SectionBytes(const File& file, std::vector<BYTE>& out) {
  out.clear();
  const std::uint64_t fileSize = file.size();
  Elf64_Ehdr eh{};
  if (fileSize < sizeof eh || !file.Read(0, &eh, sizeof eh)) return true;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr)) {
    return true;
  }
  auto header = [&](std::uint64_t index, Elf64_Shdr& sh) {
    const std::uint64_t at = eh.e_shoff + index * sizeof(Elf64_Shdr);
    return at + sizeof sh <= fileSize && file.Read(at, &sh, sizeof sh);
  };
  Elf64_Shdr first{};
  if (!header(0, first)) return true;
  // ELF keeps numbers too large for the file header in section header 0: a section count of 0
  // there means the real count is in sh_size, and SHN_XINDEX means the name table's index is in
  // sh_link.
  const std::uint64_t count = eh.e_shnum != 0 ? eh.e_shnum : first.sh_size;
  const std::uint64_t namesIndex = eh.e_shstrndx != SHN_XINDEX ? eh.e_shstrndx : first.sh_link;
  Elf64_Shdr names{};
  // The count is capped at 1,048,576, and the name table's index is checked against it before that
  // header is read.
  if (count > 65536 * 16 || namesIndex >= count || !header(namesIndex, names)) return true;
  // Subtracting after the offset is known to fit avoids the overflow that offset plus size could
  // have. It also bounds the allocation below by the file's size.
  if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset) return true;
  std::string table(names.sh_size, '\0');
  if (!file.Read(names.sh_offset, table.data(), table.size())) return true;
  // Section 0 is the reserved entry, so the search starts at 1. The first section with the right
  // name is used.
  for (std::uint64_t i = 1; i < count; ++i) {
    Elf64_Shdr sh{};
    if (!header(i, sh)) return true;
    // The name offset must lie inside the table; a name running to its end still stops at the
    // string's own terminator. A NOBITS section occupies no bytes in the file.
    if (sh.sh_name >= table.size() || sh.sh_type == SHT_NOBITS) continue;
    if (std::string_view(table.c_str() + sh.sh_name) != kSection) continue;
    if (sh.sh_offset > fileSize || sh.sh_size > fileSize - sh.sh_offset) return true;
    out.resize(sh.sh_size);
    return file.Read(sh.sh_offset, out.data(), out.size());
  }
  return true;
}

std::string NumberName(std::uintptr_t id) { return "#" + std::to_string(id); }

// A name or type as text: numbers become "#n"; "#0012" is "#12".
std::string Key(const void* nameOrId, bool wide) {
  // Small integers passed in place of a pointer must be recognised before anything is read through
  // the pointer. The value 16 becomes "#16".
  if (IS_INTRESOURCE(nameOrId)) return NumberName(reinterpret_cast<std::uintptr_t>(nameOrId));
  std::string text = wide ? win32::Utf16ToUtf8(win32::WideString(static_cast<LPCWSTR>(nameOrId)))
                          : std::string(static_cast<LPCSTR>(nameOrId));
  // A lone "#" or a mixed text such as "#12a" stays a plain name.
  if (text.size() > 1 && text[0] == '#' && text.find_first_not_of("0123456789", 1) == std::string::npos) {
    return NumberName(std::stoul(text.substr(1)));
  }
  return text;
}

// Reads the module's entries on first use. A failed read leaves resourcesRead unset, so the next
// lookup tries again. After a success the list is not read again here, which keeps the handles
// given out by Find pointing at their entries.
std::vector<ResourceEntry>* ResourcesOf(win32::detail::Module& m, DWORD& error) {
  if (!m.resourcesRead) {
    if (!win32::detail::ReadResources(m.path, m.resources, error)) return nullptr;
    m.resourcesRead = true;
  }
  return &m.resources;
}

HRSRC Find(HMODULE module, const void* name, const void* type, bool wide) {
  std::lock_guard<std::recursive_mutex> lock(win32::detail::LoaderMutex());
  win32::detail::Module* m = win32::detail::FindModule(module);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Null would otherwise pass as the integer id 0 and be looked up as "#0".
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD error = 0;
  std::vector<ResourceEntry>* list = ResourcesOf(*m, error);
  if (list == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  const std::string wantedName = Key(name, wide);
  const std::string wantedType = Key(type, wide);
  bool typeSeen = false;
  for (auto& entry : *list) {
    if (!win32::EqualsNoCase(entry.type, wantedType)) continue;
    typeSeen = true;
    // The handle is the entry's own address, so it holds only while the module's list is neither
    // changed nor destroyed. With duplicates the first entry wins.
    if (win32::EqualsNoCase(entry.name, wantedName)) return reinterpret_cast<HRSRC>(&entry);
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Version information block: header, fixed information, narrow strings, wide
// strings.

struct BlockHeader {
  DWORD magic;
  DWORD size;
  WORD language;
  WORD codePage;
  DWORD narrowOffset;
  DWORD narrowSize;
  DWORD wideOffset;
  DWORD wideSize;
  DWORD reserved;
};
constexpr DWORD kBlockMagic = 0x31495651u;  // "QVI1"
constexpr std::size_t kFixedOffset = sizeof(BlockHeader);

// Turns the file's version entry into a block. On failure the last error is set and `block` is
// empty.
bool VersionBlock(const std::string& path, std::vector<BYTE>& block) {
  block.clear();
  std::vector<ResourceEntry> list;
  DWORD error = 0;
  if (!win32::detail::ReadResources(path, list, error)) {
    SetLastError(error);
    return false;
  }
  const ResourceEntry* version = nullptr;
  for (const auto& entry : list) {
    // The loop does not stop at a match, so the last entry of this type is used.
    if (entry.type == NumberName(16)) version = &entry;
  }
  if (version == nullptr || version->data.size() < sizeof(VS_FIXEDFILEINFO)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  const std::string_view strings(reinterpret_cast<const char*>(version->data.data()) + sizeof(VS_FIXEDFILEINFO),
                                 version->data.size() - sizeof(VS_FIXEDFILEINFO));
  std::string narrow;
  std::u16string wide;
  // The strings are name and value pairs, each part null-terminated. For "Name\0Acme\0", nameEnd
  // is 4, valueEnd is 9, the pair is 10 bytes and the next starts at 10. An empty value is
  // accepted; an empty name or a missing terminator ends the list.
  for (std::size_t p = 0; p < strings.size();) {
    const std::size_t nameEnd = strings.find('\0', p);
    if (nameEnd == std::string_view::npos || nameEnd == p) break;
    const std::size_t valueEnd = strings.find('\0', nameEnd + 1);
    if (valueEnd == std::string_view::npos) break;
    const std::string_view pair = strings.substr(p, valueEnd + 1 - p);
    narrow.append(pair);
    wide += win32::Utf8ToUtf16(pair);
    p = valueEnd + 1;
  }
  // The extra null reads as an empty name, which is what stops the loops in Query. It is there
  // even when the list has no pairs.
  narrow += '\0';
  wide += u'\0';
  BlockHeader h{};
  h.magic = kBlockMagic;
  h.language = 0x0409;
  h.codePage = 1200;
  h.narrowOffset = static_cast<DWORD>(kFixedOffset + sizeof(VS_FIXEDFILEINFO));
  h.narrowSize = static_cast<DWORD>(narrow.size());
  // Rounds up to an even offset for the UTF-16 units: an end at 111 gives 112, and an end at 112
  // stays 112.
  h.wideOffset = (h.narrowOffset + h.narrowSize + 1) & ~1u;
  h.wideSize = static_cast<DWORD>(wide.size() * 2);
  h.size = h.wideOffset + h.wideSize;
  block.assign(h.size, 0);
  std::memcpy(block.data(), &h, sizeof h);
  std::memcpy(block.data() + kFixedOffset, version->data.data(), sizeof(VS_FIXEDFILEINFO));
  std::memcpy(block.data() + h.narrowOffset, narrow.data(), narrow.size());
  std::memcpy(block.data() + h.wideOffset, wide.data(), h.wideSize);
  return true;
}

// Builds the whole block just to measure it, so the size matches what VersionInfo will copy from
// an unchanged file. 0 means failure, with the last error set by VersionBlock.
DWORD VersionSize(const std::string& path, DWORD* handle) {
  if (handle != nullptr) *handle = 0;
  std::vector<BYTE> block;
  if (!VersionBlock(path, block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL VersionInfo(const std::string& path, DWORD size, LPVOID data) {
  std::vector<BYTE> block;
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!VersionBlock(path, block)) return FALSE;
  // A short buffer is refused and left untouched, never filled in part.
  if (size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

// Answers from inside the caller's block without copying, so a result lasts only as long as that
// buffer. Char selects which of the two string lists is searched.
template <class Char>
BOOL Query(LPCVOID block, std::basic_string_view<Char> sub, LPVOID* buffer, UINT* length) {
  if (block == nullptr || buffer == nullptr || length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlockHeader h{};
  // The header is copied out, so reading its fields does not depend on how the caller's buffer is
  // aligned.
  std::memcpy(&h, block, sizeof h);
  if (h.magic != kBlockMagic) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto* base = static_cast<const BYTE*>(block);
  // The path as narrow parts.
  const std::string path = sizeof(Char) == 1
                               ? std::string(reinterpret_cast<const char*>(sub.data()), sub.size())
                               : win32::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(sub.data()),
                                                                        sub.size()));
  std::vector<std::string> parts;
  // Empty parts are dropped, so leading or doubled backslashes do not matter: "\" gives no parts
  // and selects the fixed information, while "\StringFileInfo\x\Name" gives three.
  for (std::size_t p = 0; p <= path.size();) {
    std::size_t q = path.find('\\', p);
    if (q == std::string::npos) q = path.size();
    if (q > p) parts.push_back(path.substr(p, q - p));
    p = q + 1;
  }
  if (parts.empty()) {
    *buffer = const_cast<BYTE*>(base + kFixedOffset);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  // The answer is the header's language and codePage, two adjacent WORDs and hence 4 bytes; their
  // order in BlockHeader must stay.
  if (parts.size() == 2 && win32::EqualsNoCase(parts[0], "VarFileInfo") &&
      win32::EqualsNoCase(parts[1], "Translation")) {
    *buffer = const_cast<BYTE*>(base + offsetof(BlockHeader, language));
    *length = 4;
    return TRUE;
  }
  // The middle part, the language and code page, is not compared: the block holds one set of
  // strings, and any value there leads to it.
  if (parts.size() == 3 && win32::EqualsNoCase(parts[0], "StringFileInfo")) {
    if constexpr (sizeof(Char) == 1) {
      const char* p = reinterpret_cast<const char*>(base + h.narrowOffset);
      while (*p != '\0') {
        const char* value = p + std::strlen(p) + 1;
        if (win32::EqualsNoCase(std::string_view(p), parts[2])) {
          *buffer = const_cast<char*>(value);
          *length = static_cast<UINT>(std::strlen(value) + 1);
          return TRUE;
        }
        p = value + std::strlen(value) + 1;
      }
    } else {
      const std::u16string wanted = win32::Utf8ToUtf16(parts[2]);
      const auto* p = reinterpret_cast<const char16_t*>(base + h.wideOffset);
      while (*p != u'\0') {
        const std::u16string_view name(p);
        const char16_t* value = p + name.size() + 1;
        const std::size_t valueLength = std::u16string_view(value).size();
        if (win32::EqualsNoCase(name, wanted)) {
          *buffer = const_cast<char16_t*>(value);
          *length = static_cast<UINT>(valueLength + 1);
          return TRUE;
        }
        p = value + valueLength + 1;
      }
    }
  }
  // An unknown path also clears the outputs; the refusals at the top leave them as they were.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  *buffer = nullptr;
  *length = 0;
  return FALSE;
}

}  // namespace

namespace win32::detail {

// True with an empty list means that the file holds no resources. `error` is set only when the
// result is false.
bool ReadResources(const std::string& path, std::vector<ResourceEntry>& resources, DWORD& error) {
  resources.clear();
  File file(path);
  if (!file.ok()) {
    error = WinErrorFromErrno(errno);
    return false;
  }
  std::vector<BYTE> bytes;
  if (!SectionBytes(file, bytes)) {
    error = ERROR_READ_FAULT;
    return false;
  }
  static constexpr char kMagic[8] = {'Q', 'O', 'R', 'R', 'S', 'R', 'C', '1'};
  // Records follow each other 8-aligned; gaps (padding that tools may add
  // between the records of different objects) are skipped.
  for (std::size_t pos = 0; pos + sizeof(QorResourceHeader) <= bytes.size();) {
    if (std::memcmp(bytes.data() + pos, kMagic, sizeof kMagic) != 0) {
      pos += 8;
      continue;
    }
    QorResourceHeader h{};
    std::memcpy(&h, bytes.data() + pos, sizeof h);
    // The size must cover header and data and stay within the section, which also keeps it above
    // zero so that the loop advances. The name must hold a null because it is read as a C string
    // below.
    const bool sane = h.recordSize % 8 == 0 && h.recordSize >= sizeof h + h.dataSize &&
                      h.recordSize <= bytes.size() - pos && std::memchr(h.name, '\0', sizeof h.name) != nullptr;
    if (!sane) {
      pos += 8;
      continue;
    }
    ResourceEntry entry;
    // Types are stored as numbers, so a lookup by type succeeds only with an id or its "#n" text.
    entry.type = NumberName(h.type);
    entry.name = h.name;
    const BYTE* data = bytes.data() + pos + sizeof h;
    entry.data.assign(data, data + h.dataSize);
    resources.push_back(std::move(entry));
    pos += h.recordSize;
  }
  return true;
}

}  // namespace win32::detail

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return Find(module, name, type, false); }
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return Find(module, name, type, true); }

// The handle alone identifies the entry, so the module is ignored. The result points into the
// entry's data and lives as long as the entry does.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* entry = reinterpret_cast<ResourceEntry*>(resource);
  return entry->data.data();
}

// LoadResource already returned the address of the bytes, so there is nothing to lock.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(reinterpret_cast<ResourceEntry*>(resource)->data.size());
}

// Nothing was allocated for the caller; by Win32 convention FALSE means success here.
BOOL FreeResource(HGLOBAL) { return FALSE; }

// A null path becomes an empty one, which fails to open and so reports an error through the usual
// route.
DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
  return VersionSize(path == nullptr ? std::string() : std::string(path), handle);
}
DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle) {
  return VersionSize(win32::Utf16ToUtf8(win32::WideString(path)), handle);
}
BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
  return VersionInfo(path == nullptr ? std::string() : std::string(path), size, data);
}
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID data) {
  return VersionInfo(win32::Utf16ToUtf8(win32::WideString(path)), size, data);
}
// A null sub-block is taken as an empty path and yields the fixed information.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
  return Query<char>(block, subBlock == nullptr ? std::string_view() : std::string_view(subBlock), buffer, length);
}
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  return Query<char16_t>(block, subBlock == nullptr ? std::u16string_view() : std::u16string_view(subBlock), buffer,
                         length);
}
