// The registry: two hives (machine and user), each kept as a human-readable
// text file in the store folder.
//
// Store folder: $QOR_REGISTRY_DIR, else $XDG_DATA_HOME/qor/registry (default
// ~/.local/share/qor/registry). Files: HKEY_LOCAL_MACHINE.reg and
// HKEY_CURRENT_USER.reg, with a lock file ".lock" beside them.
//
// Key and value names compare without regard to (ASCII) case and keep their
// case; "\" is the only separator. A value is stored exactly as given: a string
// written without its terminating null is stored and read back without one, so
// every reader terminates the text itself (RegQueryString does). Every change
// is written to a temporary file and renamed over the hive under an exclusive
// advisory lock; readers take a shared lock, so another process sees each
// change whole. A store folder or hive file that is owned by another user or is
// writable by group or others is refused with ERROR_ACCESS_DENIED: the values
// name code that the programs load. RegistryStoreProblem() explains a refusal.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

using REGSAM = DWORD;
using LSTATUS = LONG;

#ifndef QOR_FILETIME_DEFINED
#define QOR_FILETIME_DEFINED
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
#endif

// The predefined root keys. HKEY_CLASSES_ROOT and the others are not kept.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results are Windows error numbers: 0 success, 2 missing key or value,
// 5 access denied (no right on the handle, a key with subkeys, a refused
// store), 6 invalid handle, 87 invalid parameter, 161 a path starting with
// "\", 234 more data, 259 no more items, 1015 an unreadable hive file,
// 1018 the key was deleted since it was opened.
QOR_PLATFORM_API LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
QOR_PLATFORM_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
// Creates the missing keys of the path, intermediate ones included.
QOR_PLATFORM_API LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                         REGSAM access, void* security, HKEY* result, DWORD* disposition);
QOR_PLATFORM_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                         REGSAM access, void* security, HKEY* result, DWORD* disposition);
// `size` holds the room in bytes and receives the size of the value (the
// narrow form counts the UTF-8 bytes of string values). A null `data` asks
// for the size; too little room gives 234 with the size needed.
QOR_PLATFORM_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                                          DWORD* size);
QOR_PLATFORM_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                                          DWORD* size);
// Stores `size` bytes as given: no terminator is added to a string.
QOR_PLATFORM_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                        DWORD size);
QOR_PLATFORM_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                        DWORD size);
QOR_PLATFORM_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
QOR_PLATFORM_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// An empty `subKey` deletes the opened key itself (the handle needs DELETE).
// A key that has subkeys is refused (5).
QOR_PLATFORM_API LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
QOR_PLATFORM_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Subkeys by index, in case-insensitive order. `nameSize` holds the room in
// characters (terminator included) and receives the length without it; a
// short buffer gives 234, an index past the end 259.
QOR_PLATFORM_API LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                                       LPSTR keyClass, DWORD* classSize, FILETIME* lastWrite);
QOR_PLATFORM_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved,
                                       LPWSTR keyClass, DWORD* classSize, FILETIME* lastWrite);
// Values by index, in the order they were first written.
QOR_PLATFORM_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                                       DWORD* type, BYTE* data, DWORD* dataSize);
QOR_PLATFORM_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved,
                                       DWORD* type, BYTE* data, DWORD* dataSize);
QOR_PLATFORM_API LSTATUS RegCloseKey(HKEY key);

namespace win32 {
// Reads a value whole, however long. For a string type (REG_SZ, REG_EXPAND_SZ)
// `text` receives the characters up to the first null, always terminated;
// `type` receives the stored type (text stays empty for other types).
QOR_PLATFORM_API LSTATUS RegQueryString(HKEY key, LPCSTR name, std::string& text, DWORD* type);
QOR_PLATFORM_API LSTATUS RegQueryString(HKEY key, LPCWSTR name, std::u16string& text, DWORD* type);

// Writes a REG_SZ value without its terminating null, as the libraries and
// drivers register themselves; RegQueryString terminates it when reading.
inline LSTATUS RegSetString(HKEY key, LPCWSTR name, std::u16string_view text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>(text.size() * sizeof(char16_t)));
}

// An open key, closed when the holder goes.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() { reset(); }
  RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      reset();
      key_ = other.key_;
      other.key_ = nullptr;
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY get() const { return key_; }
  // Where RegOpenKeyEx and RegCreateKeyEx put the key (the old one is closed).
  HKEY* receive() {
    reset();
    return &key_;
  }
  explicit operator bool() const { return key_ != nullptr; }
  void reset() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// One string value of a module's registration.
struct RegStringValue {
  std::u16string_view name;
  std::u16string value;
};

// A module's registration: HKEY_LOCAL_MACHINE\SOFTWARE\<branch>\<name> is
// created with the string values (stored without their terminators), as
// DllRegisterServer does; S_OK, or E_FAIL when anything could not be written.
QOR_PLATFORM_API HRESULT RegisterModuleKey(std::u16string_view branch, std::u16string_view name,
                                           std::initializer_list<RegStringValue> values);
// Deletes the values and then the key (keys above it stay); S_OK, or E_FAIL
// when the key or a value was not there.
QOR_PLATFORM_API HRESULT UnregisterModuleKey(std::u16string_view branch, std::u16string_view name,
                                             std::initializer_list<std::u16string_view> valueNames);

// The store folder in use (from QOR_REGISTRY_DIR or the default).
QOR_PLATFORM_API std::string RegistryStoreFolder();
// Why the store was last refused or could not be read or written, in words
// for the user; empty when the last operation found nothing wrong with it.
QOR_PLATFORM_API std::string RegistryStoreProblem();
}  // namespace win32
