/*
 * Keeps a registry in text files, one per hive, and answers the Reg* calls from them. An operation
 * runs under g_mutex: BeginOp resolves the handle, locks the store folder and parses the whole
 * hive into a tree of Key objects; the operation's lambda works on that tree, and WriteOp writes
 * the hive back if something changed. Nothing of the tree outlives the operation, so a handle
 * holds a path and rights, and its key is looked up afresh each time. Names and strings are UTF-16
 * inside; the narrow entry points convert to and from UTF-8. Failures of the store leave a text in
 * t_problem.
 */
#include "platform/win32/WinRegistry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "platform/win32/WinError.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinRegistryText.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinString.h"

namespace fs = std::filesystem;
using win32::regtext::BytesOf;
using win32::regtext::Section;
using win32::regtext::UnitsOf;
using win32::regtext::Value;

namespace {

// The form in which subkey names are compared and used as map keys; the spelling to show or store
// is kept separately in Key::name.
std::u16string Fold(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) c = win32::ToLowerAscii(c);
  return r;
}

// One key of the loaded tree. Values keep the order in which they were read or added, while
// subkeys are ordered by folded name; the enumerations follow these orders. The unique_ptr owns
// the whole branch below, so erasing an entry frees it.
struct Key {
  std::u16string name;
  std::vector<Value> values;
  std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded name

  Key* Find(std::u16string_view folded) {
    const auto it = subkeys.find(std::u16string(folded));
    return it == subkeys.end() ? nullptr : it->second.get();
  }
  // The pointer is good until `values` next grows or loses an element. A null name from a caller
  // arrives here as an empty one, so the value without a name is found like the others.
  Value* FindValue(std::u16string_view name) {
    for (auto& v : values) {
      if (win32::EqualsNoCase(v.name, name)) return &v;
    }
    return nullptr;
  }
};

using Path = std::vector<std::u16string>;  // folded names below the hive

// What an HKEY points to, apart from the two predefined keys. It names a place and not an object:
// when the key is deleted and made again under the same path, an old handle reaches the new key.
struct Handle {
  int hive;
  Path path;
  REGSAM access;
};

std::mutex g_mutex;  // one registry operation at a time in this process
// The handles now open, guarded by g_mutex. Looking a pointer up here first means that a closed or
// foreign HKEY is never dereferenced.
std::unordered_set<Handle*> g_handles;
// One text per thread, so a caller reads about its own failure and not about one in another
// thread.
thread_local std::string t_problem;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Null and "" become the same empty name, which stands for the key itself as a subkey and for the
// unnamed value as a value name.
std::u16string Widen(LPCSTR text) { return text == nullptr ? std::u16string() : win32::Utf8ToUtf16(text); }

std::string UserName(uid_t uid) {
  if (const passwd* pw = getpwuid(uid); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
  return "uid " + std::to_string(uid);
}

// ---------------------------------------------------------------------------
// The store on disk.

std::string HiveFile(const std::string& folder, int hive) {
  return folder + "/" + win32::regtext::HiveName(hive) + ".reg";
}

// Refuses a file or folder that someone else could have put code paths into.
bool Trusted(const struct stat& st, const std::string& path, const char* what) {
  if (st.st_uid != geteuid()) {
    t_problem = "the registry store " + std::string(what) + " " + path + " is owned by " + UserName(st.st_uid) +
                ", not by " + UserName(geteuid()) + "; it is not used";
    return false;
  }
  // Others may read but not write: mode 0755 passes (0755 & 022 is 0), 0775 is refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    t_problem = "the registry store " + std::string(what) + " " + path +
                " is writable by group or others; it is not used (chmod go-w '" + path + "' makes it usable)";
    return false;
  }
  return true;
}

// The store folder for the length of one operation: Open first, then Load, then perhaps Save. The
// lock stays from Open until the object is destroyed, so no other process can change a hive
// between this one's reading and writing it.
class Store {
 public:
  ~Store() {
    if (lock_ >= 0) close(lock_);
  }

  // Checks the folder and takes the lock; a missing folder is an empty store
  // for reading and is created for writing.
  LSTATUS Open(bool write) {
    write_ = write;
    folder_ = win32::RegistryStoreFolder();
    struct stat st {};
    if (stat(folder_.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(errno, "cannot reach the registry store " + folder_);
      if (!write) {
        // No lock is taken in this case; Load looks at the flag and returns an empty tree.
        missing_ = true;
        return ERROR_SUCCESS;
      }
      // The levels above it as any folder, the store itself for the user alone.
      int error = win32::CreateFolders(fs::path(folder_).parent_path().string(), 0777);
      // Created separately and after its parents, so that the narrower mode applies to the store
      // folder alone.
      if (error == 0) error = win32::CreateFolders(folder_, 0700);
      if (error != 0) return Fail(error, "cannot create the registry store " + folder_);
      if (stat(folder_.c_str(), &st) != 0) return Fail(errno, "cannot reach the registry store " + folder_);
    }
    if (!S_ISDIR(st.st_mode)) {
      t_problem = "the registry store " + folder_ + " is not a folder";
      return ERROR_ACCESS_DENIED;
    }
    if (!Trusted(st, folder_, "folder")) return ERROR_ACCESS_DENIED;
    const std::string lockPath = folder_ + "/.lock";
    // The lock is on a file of its own, because Save replaces a hive file whole and a lock on the
    // replaced file would not cover its successor.
    lock_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
      // A store that may be read but not written needs no lock to be read:
      // every change replaces a hive file whole.
      if (!write && (errno == EACCES || errno == EROFS)) return ERROR_SUCCESS;
      return Fail(errno, "cannot open the lock file " + lockPath);
    }
    // Readers share the lock, a writer has it alone. The call waits without a time limit, and a
    // signal that interrupts it just starts the wait again.
    while (flock(lock_, write ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) return Fail(errno, "cannot lock " + lockPath);
    }
    return ERROR_SUCCESS;
  }

  LSTATUS Load(int hive, Key& root) {
    // Starts from an empty tree, which is also the answer for a missing folder or a hive file that
    // does not exist yet.
    root = Key{};
    if (missing_) return ERROR_SUCCESS;
    const std::string path = HiveFile(folder_, hive);
    // Never waits for a named pipe or a device in the hive's place.
    const int fd = win32::OpenSmallFile(path.c_str(), O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) return ERROR_SUCCESS;
      if (errno == ELOOP) {
        t_problem = "the registry hive " + path + " is a symbolic link; it is not used";
        return ERROR_ACCESS_DENIED;
      }
      if (errno == ESPIPE) {
        t_problem = "the registry hive " + path + " is a named pipe or a socket; it is not used";
        return ERROR_ACCESS_DENIED;
      }
      return Fail(errno, "cannot open the registry hive " + path);
    }
    struct stat st {};
    std::string text;
    LSTATUS result = ERROR_SUCCESS;
    if (fstat(fd, &st) != 0) {
      result = Fail(errno, "cannot read the registry hive " + path);
    } else if (!Trusted(st, path, "file")) {
      result = ERROR_ACCESS_DENIED;
    } else if (!win32::ReadOpenedSmallFile(fd, text)) {
      // Saved at once, because the calls that follow may change errno.
      const int error = errno;
      t_problem = "cannot read the registry hive " + path + ": " + win32::ReadProblemText(error);
      const DWORD e = WinErrorFromErrno(error);
      // An errno without a Windows counterpart must not turn into ERROR_SUCCESS, or the caller
      // would take the empty tree for the hive's real content.
      result = static_cast<LSTATUS>(e == ERROR_SUCCESS ? ERROR_GEN_FAILURE : e);
    }
    close(fd);
    if (result != ERROR_SUCCESS) return result;
    std::vector<Section> sections;
    std::string error;
    if (!win32::regtext::Parse(text, sections, error)) {
      t_problem = "the registry hive " + path + " cannot be read: " + error;
      return ERROR_REGISTRY_CORRUPT;
    }
    for (auto& section : sections) {
      // One foreign key makes the whole file count as corrupt. Skipping it would lose it at the
      // next Save, which writes the tree and nothing else.
      if (section.hive != hive) {
        t_problem = "the registry hive " + path + " holds a key of another hive";
        return ERROR_REGISTRY_CORRUPT;
      }
      // Walks from the root and makes the levels that are missing, so a section for A\B\C works
      // without sections for A and A\B. The first spelling met is the one kept, and several
      // sections for one key are merged.
      Key* key = &root;
      for (const auto& name : section.path) {
        auto& slot = key->subkeys[Fold(name)];
        if (!slot) {
          slot = std::make_unique<Key>();
          slot->name = name;
        }
        key = slot.get();
      }
      for (auto& v : section.values) {
        // When a value name occurs twice, the later one wins but keeps the place of the earlier
        // one in the order.
        if (Value* existing = key->FindValue(v.name)) {
          *existing = std::move(v);
        } else {
          key->values.push_back(std::move(v));
        }
      }
    }
    return ERROR_SUCCESS;
  }

  LSTATUS Save(int hive, const Key& root) {
    std::string text = "; Qor registry: ";
    text += win32::regtext::HiveName(hive);
    text += "\n";
    Section section;
    section.hive = hive;
    AppendKey(text, section, root, true);
    const std::string path = HiveFile(folder_, hive);
    // A private store: a hive made here is for the user alone.
    if (!win32::WriteFileReplacing(path, text, 0600)) return Fail(errno, "cannot write the registry hive " + path);
    return ERROR_SUCCESS;
  }

 private:
  // Writes a key before the keys below it. One Section is reused for the whole walk: its path
  // gains a name before the recursion and loses it afterwards, so it always matches the key being
  // written.
  static void AppendKey(std::string& text, Section& section, const Key& key, bool isRoot) {
    if (!isRoot) {
      section.values = key.values;
      text += win32::regtext::Format(section);
    }
    for (const auto& [folded, child] : key.subkeys) {
      // The name as spelled, not the folded map key, so upper and lower case survive loading and
      // saving.
      section.path.push_back(child->name);
      AppendKey(text, section, *child, false);
      section.path.pop_back();
    }
  }

  // Records the system's text for `err` and gives the matching Windows error. An errno that maps
  // to success becomes ERROR_GEN_FAILURE, so a failure is never reported as success.
  static LSTATUS Fail(int err, const std::string& what) {
    t_problem = what + ": " + std::strerror(err);
    const DWORD e = WinErrorFromErrno(err);
    return static_cast<LSTATUS>(e == ERROR_SUCCESS ? ERROR_GEN_FAILURE : e);
  }

  std::string folder_;
  int lock_ = -1;
  bool write_ = false;
  bool missing_ = false;
};

// ---------------------------------------------------------------------------
// Handles and paths.

LSTATUS Resolve(HKEY key, int& hive, Path& path, REGSAM& access) {
  path.clear();
  access = KEY_ALL_ACCESS;
  if (key == HKEY_LOCAL_MACHINE) {
    hive = win32::regtext::kMachine;
    return ERROR_SUCCESS;
  }
  if (key == HKEY_CURRENT_USER) {
    hive = win32::regtext::kUser;
    return ERROR_SUCCESS;
  }
  auto* h = reinterpret_cast<Handle*>(key);
  // The set is searched by the pointer's value alone, before the first access through it.
  if (key == nullptr || g_handles.count(h) == 0) return ERROR_INVALID_HANDLE;
  hive = h->hive;
  path = h->path;
  access = h->access;
  return ERROR_SUCCESS;
}

// Splits a subkey path; a leading "\" is refused as Windows does.
LSTATUS Split(std::u16string_view sub, Path& parts, std::vector<std::u16string>* names = nullptr) {
  if (!sub.empty() && sub.front() == u'\\') return ERROR_BAD_PATHNAME;
  std::size_t p = 0;
  while (p < sub.size()) {
    std::size_t q = sub.find(u'\\', p);
    if (q == std::u16string_view::npos) q = sub.size();
    const std::u16string_view part = sub.substr(p, q - p);
    p = q + 1;
    if (part.empty()) continue;
    if (part.size() > 255) return ERROR_INVALID_PARAMETER;
    for (const char16_t c : part) {
      if (c < 0x20) return ERROR_INVALID_NAME;  // the store keeps one key per line
    }
    parts.push_back(Fold(part));
    if (names != nullptr) names->emplace_back(part);
  }
  return ERROR_SUCCESS;
}

// Follows the first `count` names and gives null when one is missing; a count of 0 gives the root.
// DeleteKey passes one less than the length to reach the parent.
Key* Walk(Key& root, const Path& path, std::size_t count) {
  Key* key = &root;
  for (std::size_t i = 0; i < count && key != nullptr; ++i) key = key->Find(path[i]);
  return key;
}

// The key of a handle; ERROR_KEY_DELETED when it no longer exists.
LSTATUS KeyOf(Key& root, const Path& path, Key*& key) {
  key = Walk(root, path, path.size());
  return key == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

// The key a handle names, with its rights, and its hive loaded from the store.
struct HiveOp {
  int hive = 0;
  Path path;
  REGSAM access = 0;
  // Holds the folder lock as long as the HiveOp lives, which in WriteOp includes the Save.
  Store store;
  Key root;
};

// Resolves the handle, checks that it has the rights `needed`, and loads its
// hive from the store opened for reading or writing. Called under g_mutex.
LSTATUS BeginOp(HKEY handle, REGSAM needed, bool write, HiveOp& op) {
  // Cleared first, so that the text left afterwards belongs to this operation. The handle and its
  // rights are then checked before the disk is touched.
  t_problem.clear();
  if (LSTATUS r = Resolve(handle, op.hive, op.path, op.access); r != ERROR_SUCCESS) return r;
  // Each needed bit must be present; with `needed` 0 the test passes for any handle.
  if ((op.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (LSTATUS r = op.store.Open(write); r != ERROR_SUCCESS) return r;
  return op.store.Load(op.hive, op.root);
}

// The user's known folders answer under "...\Explorer\Shell Folders" from
// where they are now; they are put into the hive as it is read and never
// written to the store.
void AddShellFolders(Key& root) {
  static const char16_t* const kPath[] = {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Explorer",
                                          u"Shell Folders"};
  Key* key = &root;
  for (const char16_t* name : kPath) {
    // Missing levels are made on the way, as in Store::Load, so the key can be read even if the
    // store has nothing of it.
    auto& slot = key->subkeys[Fold(name)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = name;
    }
    key = slot.get();
  }
  const std::pair<const char16_t*, std::string> folders[] = {{u"AppData", win32::AppDataFolder()},
                                                             {u"Personal", win32::DocumentsFolder()}};
  for (const auto& [name, folder] : folders) {
    // Stored as the system stores it: with its terminating null.
    std::u16string text = win32::Utf8ToUtf16(folder);
    text.push_back(u'\0');
    // A stored value of the same name is overwritten in memory, so readers get the folder's
    // present place and not an old one.
    Value* value = key->FindValue(name);
    if (value == nullptr) {
      key->values.push_back(Value{name, REG_SZ, {}});
      value = &key->values.back();
    }
    value->type = REG_SZ;
    value->data = BytesOf(text);
  }
}

// Runs `f` on a freshly loaded tree under a shared store lock. Pointers into the tree die when
// this returns, so `f` has to copy out whatever the caller is to get.
template <class F>
LSTATUS ReadOp(HKEY handle, REGSAM needed, F&& f) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HiveOp op;
  if (LSTATUS r = BeginOp(handle, needed, false, op); r != ERROR_SUCCESS) return r;
  if (op.hive == win32::regtext::kUser) AddShellFolders(op.root);
  return f(op.hive, op.path, op.root);
}

// Like ReadOp, but with the store locked for writing, and without the shell folders, because the
// tree given to `f` is the one that Save writes out.
template <class F>
LSTATUS WriteOp(HKEY handle, REGSAM needed, F&& f) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HiveOp op;
  if (LSTATUS r = BeginOp(handle, needed, true, op); r != ERROR_SUCCESS) return r;
  bool changed = false;
  const LSTATUS r = f(op.hive, op.path, op.access, op.root, changed);
  // Without `changed` the file is left as it is, for example when CreateKey finds all its keys
  // present. After an error the tree is dropped, so a half-done change never reaches the disk.
  if (r != ERROR_SUCCESS || !changed) return r;
  return op.store.Save(op.hive, op.root);
}

// Call with g_mutex held. The Handle belongs to the set from here on, and RegCloseKey deletes it.
HKEY NewHandle(int hive, Path path, REGSAM access) {
  auto* h = new Handle{hive, std::move(path), access};
  g_handles.insert(h);
  return reinterpret_cast<HKEY>(h);
}

// ---------------------------------------------------------------------------
// The operations, on wide names.

LSTATUS OpenKey(HKEY key, std::u16string_view sub, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Path parts;
  if (LSTATUS r = Split(sub, parts); r != ERROR_SUCCESS) return r;
  // No right on the starting key is needed to open something below it. The new handle gets the
  // rights asked for, and later operations check those.
  return ReadOp(key, 0, [&](int hive, const Path& base, Key& root) -> LSTATUS {
    Key* k = nullptr;
    // A missing starting key is ERROR_KEY_DELETED, a missing key below it ERROR_FILE_NOT_FOUND, so
    // callers can tell a dead handle from a wrong name.
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    // The handle stores the full path from the root, so it still works after the handle it was
    // opened from is closed.
    Path full = base;
    for (const auto& p : parts) {
      k = k->Find(p);
      if (k == nullptr) return ERROR_FILE_NOT_FOUND;
      full.push_back(p);
    }
    *result = NewHandle(hive, std::move(full), access);
    return ERROR_SUCCESS;
  });
}

LSTATUS CreateKey(HKEY key, std::u16string_view sub, REGSAM access, HKEY* result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Path parts;
  std::vector<std::u16string> names;
  if (LSTATUS r = Split(sub, parts, &names); r != ERROR_SUCCESS) return r;
  return WriteOp(key, 0, [&](int hive, const Path& base, REGSAM parentAccess, Key& root, bool& changed) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    Path full = base;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // operator[] adds an empty slot when the name is missing. The slot is either filled or
      // erased again below, because the code that walks the tree expects no null child.
      auto& slot = k->subkeys[parts[i]];
      if (!slot) {
        // The right is asked for only when a level is really missing: for A\B with both present, a
        // handle without KEY_CREATE_SUB_KEY is enough.
        if ((parentAccess & KEY_CREATE_SUB_KEY) == 0) {
          k->subkeys.erase(parts[i]);
          return ERROR_ACCESS_DENIED;
        }
        slot = std::make_unique<Key>();
        slot->name = names[i];
        changed = true;
      }
      k = slot.get();
      full.push_back(parts[i]);
    }
    // One new level is enough for "created", even when the levels above it existed.
    if (disposition != nullptr) *disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(hive, std::move(full), access);
    return ERROR_SUCCESS;
  });
}

// The stored value, for the narrow form converted to UTF-8.
LSTATUS QueryValue(HKEY key, std::u16string_view name, DWORD* type, BYTE* data, DWORD* size, bool narrow) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  return ReadOp(key, KEY_QUERY_VALUE, [&](int, const Path& base, Key& root) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    const Value* v = k->FindValue(name);
    if (v == nullptr) return ERROR_FILE_NOT_FOUND;
    // Declared outside the branch because `bytes` may point into it until the memcpy.
    std::string converted;
    const BYTE* bytes = v->data.data();
    std::size_t count = v->data.size();
    if (narrow && IsStringType(v->type)) {
      converted = win32::regtext::Utf8(UnitsOf(v->data));
      bytes = reinterpret_cast<const BYTE*>(converted.data());
      count = converted.size();
    }
    if (type != nullptr) *type = v->type;
    if (size == nullptr) return ERROR_SUCCESS;
    // Read before *size is overwritten with the real length; the comparison below needs the
    // caller's number.
    const DWORD room = *size;
    *size = static_cast<DWORD>(count);
    if (data == nullptr) return ERROR_SUCCESS;
    if (room < count) return ERROR_MORE_DATA;
    if (count > 0) std::memcpy(data, bytes, count);
    return ERROR_SUCCESS;
  });
}

LSTATUS SetValue(HKEY key, std::u16string_view name, DWORD type, std::vector<BYTE> bytes) {
  return WriteOp(key, KEY_SET_VALUE, [&](int, const Path& base, REGSAM, Key& root, bool& changed) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    // An existing value keeps its spelling and its place; type and data are replaced. The hive is
    // saved even when the new data equals the old.
    if (Value* v = k->FindValue(name)) {
      v->type = type;
      v->data = std::move(bytes);
    } else {
      k->values.push_back(Value{std::u16string(name), type, std::move(bytes)});
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS SetValueChecked(HKEY key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size,
                        bool narrow) {
  if (data == nullptr && size > 0) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> bytes;
  if (narrow && IsStringType(type)) {
    // The length comes from `size` and not from the first null, so the nulls inside a REG_MULTI_SZ
    // and a counted terminator are kept: "ab" passed with size 3 is stored as 6 bytes of UTF-16.
    bytes = BytesOf(win32::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  } else if (size > 0) {
    bytes.assign(data, data + size);
  }
  return SetValue(key, name, type, std::move(bytes));
}

LSTATUS DeleteValue(HKEY key, std::u16string_view name) {
  return WriteOp(key, KEY_SET_VALUE, [&](int, const Path& base, REGSAM, Key& root, bool& changed) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (win32::EqualsNoCase(it->name, name)) {
        // The erase makes the iterator invalid, so the loop is left at once; a name occurs once
        // per key, because Load and SetValue both replace duplicates.
        k->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

// Deletes one key that has no subkeys, with its values. An empty `sub` means the key of the handle
// itself, and only that case asks for the DELETE right. Handles still open on the key stay valid
// as handles but give ERROR_KEY_DELETED afterwards.
LSTATUS DeleteKey(HKEY key, std::u16string_view sub) {
  Path parts;
  if (LSTATUS r = Split(sub, parts); r != ERROR_SUCCESS) return r;
  return WriteOp(key, 0, [&](int, const Path& base, REGSAM access, Key& root, bool& changed) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    if (parts.empty() && (access & DELETE) == 0) return ERROR_ACCESS_DENIED;
    Path full = base;
    full.insert(full.end(), parts.begin(), parts.end());
    if (full.empty()) return ERROR_ACCESS_DENIED;  // a hive's root stays
    // The parent is needed because the key is removed from its parent's map. For a handle on
    // "software" and the subkey "qor\app" the full path has three names; Walk follows two and the
    // third is looked up in the result.
    Key* parent = Walk(root, full, full.size() - 1);
    Key* target = parent == nullptr ? nullptr : parent->Find(full.back());
    if (target == nullptr) return ERROR_FILE_NOT_FOUND;
    // A key with subkeys is refused, so a whole branch has to be deleted from its leaves upwards.
    if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->subkeys.erase(full.back());
    changed = true;
    return ERROR_SUCCESS;
  });
}

// Copies a name for the enumerations: `room` counts characters with the terminator.
template <class Char>
LSTATUS DeliverName(const std::basic_string<Char>& text, Char* name, DWORD* nameSize) {
  // Room for the terminator is required but not counted in the result: "AppData" needs 8 and
  // reports 7. When there is too little room, *nameSize and the buffer stay as they were.
  if (static_cast<std::size_t>(*nameSize) < text.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(name, text.data(), text.size() * sizeof(Char));
  name[text.size()] = 0;
  *nameSize = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// `index` counts subkeys in the order of their folded names. The hive is read again for each call,
// so after key 0 is deleted the former key 1 answers to index 0.
template <class Char>
LSTATUS EnumKey(HKEY key, DWORD index, Char* name, DWORD* nameSize, Char* keyClass, DWORD* classSize,
                FILETIME* lastWrite) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  return ReadOp(key, KEY_ENUMERATE_SUB_KEYS, [&](int, const Path& base, Key& root) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k->subkeys.begin();
    std::advance(it, index);
    LSTATUS r = ERROR_SUCCESS;
    // The choice must be made at compile time, because DeliverName needs a string of the same
    // character type as the buffer.
    if constexpr (sizeof(Char) == 1) {
      r = DeliverName(win32::regtext::Utf8(it->second->name), name, nameSize);
    } else {
      r = DeliverName(it->second->name, name, nameSize);
    }
    if (r != ERROR_SUCCESS) return r;
    if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = 0;
    // The store has neither key classes nor write times, so these are reported as empty and zero.
    if (classSize != nullptr) *classSize = 0;
    if (lastWrite != nullptr) *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

template <class Char>
LSTATUS EnumValue(HKEY key, DWORD index, Char* name, DWORD* nameSize, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (name == nullptr || nameSize == nullptr || (data != nullptr && dataSize == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  constexpr bool narrow = sizeof(Char) == 1;
  return ReadOp(key, KEY_QUERY_VALUE, [&](int, const Path& base, Key& root) -> LSTATUS {
    Key* k = nullptr;
    if (LSTATUS r = KeyOf(root, base, k); r != ERROR_SUCCESS) return r;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    // The order is that of the stored list, not alphabetical as for subkeys.
    const Value& v = k->values[index];
    LSTATUS r = ERROR_SUCCESS;
    if constexpr (narrow) {
      r = DeliverName(win32::regtext::Utf8(v.name), name, nameSize);
    } else {
      // The name is delivered before the data is looked at. If the data then turns out not to fit,
      // *nameSize already holds the name's length, so a caller that tries again must first set it
      // back to the room in its buffer.
      r = DeliverName(v.name, name, nameSize);
    }
    if (r != ERROR_SUCCESS) return r;
    std::string converted;
    const BYTE* bytes = v.data.data();
    std::size_t count = v.data.size();
    if (narrow && IsStringType(v.type)) {
      converted = win32::regtext::Utf8(UnitsOf(v.data));
      bytes = reinterpret_cast<const BYTE*>(converted.data());
      count = converted.size();
    }
    if (type != nullptr) *type = v.type;
    if (dataSize == nullptr) return ERROR_SUCCESS;
    const DWORD room = *dataSize;
    *dataSize = static_cast<DWORD>(count);
    if (data == nullptr) return ERROR_SUCCESS;
    if (room < count) return ERROR_MORE_DATA;
    if (count > 0) std::memcpy(data, bytes, count);
    return ERROR_SUCCESS;
  });
}

}  // namespace

// ---------------------------------------------------------------------------

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
  return OpenKey(key, Widen(subKey), access, result);
}
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result) {
  return OpenKey(key, win32::WideString(subKey), access, result);
}

// The unnamed parameters (reserved, class, options and security) are accepted and have no effect,
// here and in the wide form.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*, HKEY* result,
                        DWORD* disposition) {
  return CreateKey(key, Widen(subKey), access, result, disposition);
}
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, HKEY* result,
                        DWORD* disposition) {
  return CreateKey(key, win32::WideString(subKey), access, result, disposition);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, Widen(name), type, data, size, true);
}
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, win32::WideString(name), type, data, size, false);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValueChecked(key, Widen(name), type, data, size, true);
}
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValueChecked(key, win32::WideString(name), type, data, size, false);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) { return DeleteValue(key, Widen(name)); }
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) { return DeleteValue(key, win32::WideString(name)); }

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  // Null is refused because Widen would turn it into an empty name, and an empty name deletes the
  // key of the handle itself.
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  return DeleteKey(key, Widen(subKey));
}
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  return DeleteKey(key, win32::WideString(subKey));
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR keyClass,
                      DWORD* classSize, FILETIME* lastWrite) {
  return EnumKey(key, index, name, nameSize, keyClass, classSize, lastWrite);
}
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD*, LPWSTR keyClass,
                      DWORD* classSize, FILETIME* lastWrite) {
  return EnumKey(key, index, name, nameSize, keyClass, classSize, lastWrite);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  return EnumValue(key, index, name, nameSize, type, data, dataSize);
}
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  return EnumValue(key, index, name, nameSize, type, data, dataSize);
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto* h = reinterpret_cast<Handle*>(key);
  // The erase decides whether the handle was open, and it happens under the lock, so of two
  // threads closing the same handle one gets ERROR_INVALID_HANDLE instead of a second delete.
  if (key == nullptr || g_handles.erase(h) == 0) return ERROR_INVALID_HANDLE;
  delete h;
  return ERROR_SUCCESS;
}

namespace win32 {

// Asks for the size first and then for the data. These are two separate operations, so another
// process may change the value in between: a longer one is read again, a shorter one is cut to its
// real size. Types other than REG_SZ and REG_EXPAND_SZ succeed with an empty text, so the caller
// has to look at `type`.
LSTATUS RegQueryString(HKEY key, LPCWSTR name, std::u16string& text, DWORD* type) {
  text.clear();
  const std::u16string valueName = WideString(name);
  for (;;) {
    DWORD size = 0;
    DWORD valueType = 0;
    LSTATUS r = QueryValue(key, valueName, &valueType, nullptr, &size, false);
    if (r != ERROR_SUCCESS) return r;
    std::vector<BYTE> data(size);
    r = QueryValue(key, valueName, &valueType, data.data(), &size, false);
    if (r == ERROR_MORE_DATA) continue;  // changed in between: read it again
    if (r != ERROR_SUCCESS) return r;
    data.resize(size);
    if (type != nullptr) *type = valueType;
    if (valueType == REG_SZ || valueType == REG_EXPAND_SZ) {
      text = UnitsOf(data);
      // The text ends at its first null, so stored strings with and without a terminator give the
      // same result.
      const std::size_t end = text.find(u'\0');
      if (end != std::u16string::npos) text.resize(end);
    }
    return ERROR_SUCCESS;
  }
}

LSTATUS RegQueryString(HKEY key, LPCSTR name, std::string& text, DWORD* type) {
  text.clear();
  const std::u16string wideName = Widen(name);
  std::u16string wide;
  const LSTATUS r = RegQueryString(key, wideName.c_str(), wide, type);
  if (r == ERROR_SUCCESS) text = regtext::Utf8(wide);
  return r;
}

std::string RegistryStoreFolder() {
  const char* configured = std::getenv("QOR_REGISTRY_DIR");
  if (configured != nullptr && configured[0] != '\0') {
    std::error_code ec;
    const fs::path p = fs::absolute(configured, ec);
    // A relative setting is resolved against the current folder: "./reg/" in /work gives
    // "/work/reg". The trailing slash has to go, because Store::Open takes parent_path of this
    // text, and for "/work/reg/" that would be the store itself, which would then be made with the
    // wider mode of its parents.
    std::string folder = (ec ? fs::path(configured) : p).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored in favour of the default below the home folder.
  std::string base = (data != nullptr && data[0] == '/') ? std::string(data) : HomeFolder() + "/.local/share";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/qor/registry";
}

// Belongs to the calling thread and is cleared when its next operation begins, so read it right
// after the failed call.
std::string RegistryStoreProblem() { return t_problem; }

}  // namespace win32

namespace win32 {

namespace {
std::u16string ModuleKeyPath(std::u16string_view branch, std::u16string_view name) {
  std::u16string path = u"SOFTWARE\\";
  path.append(branch);
  path += u'\\';
  path.append(name);
  return path;
}
}  // namespace

HRESULT RegisterModuleKey(std::u16string_view branch, std::u16string_view name,
                          std::initializer_list<RegStringValue> values) {
  RegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ModuleKeyPath(branch, name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.receive(), nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  bool ok = true;
  for (const RegStringValue& v : values) {
    // The call stands to the left of `&& ok`, so the remaining values are still written after one
    // has failed. Values already set stay in place when the result is E_FAIL.
    ok = RegSetString(key.get(), std::u16string(v.name).c_str(), v.value) == ERROR_SUCCESS && ok;
  }
  return ok ? S_OK : E_FAIL;
}

HRESULT UnregisterModuleKey(std::u16string_view branch, std::u16string_view name,
                            std::initializer_list<std::u16string_view> valueNames) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ModuleKeyPath(branch, name).c_str(), 0, KEY_ALL_ACCESS, key.receive()) !=
      ERROR_SUCCESS) {
    return E_FAIL;
  }
  bool ok = true;
  for (std::u16string_view value : valueNames) {
    // As in RegisterModuleKey, a failure does not stop the loop: a value that is already gone
    // makes the result E_FAIL, but the other values and the key are still deleted. The key goes
    // last, as the values are reached through it, and stays if it has subkeys.
    ok = RegDeleteValueW(key.get(), std::u16string(value).c_str()) == ERROR_SUCCESS && ok;
  }
  // The empty subkey name deletes the opened key itself.
  ok = RegDeleteKeyW(key.get(), u"") == ERROR_SUCCESS && ok;
  return ok ? S_OK : E_FAIL;
}

}  // namespace win32
