/*
 * Provides the Win32 module calls on top of dlopen and dlsym. An HMODULE is the address of a
 * Module record, kept in a list for loaded libraries or as a single static for the program itself;
 * null also stands for the program in most calls. Load opens a library, records it and then runs
 * its DllMain, while FreeLibrary or an exit handler runs the detach. One recursive mutex guards
 * the list, the counts and the exit order, and is held while DllMain runs, so a DllMain can call
 * back into these functions on its own thread.
 */
#include "platform/win32/WinModule.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/WinError.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinModuleInternal.h"
#include "platform/win32/WinString.h"

namespace fs = std::filesystem;

namespace win32::detail {

std::recursive_mutex& LoaderMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

namespace {

// The records are held by pointer because their addresses are the handles: growing the vector must
// not move them.
std::vector<std::unique_ptr<Module>>& Modules() {
  static std::vector<std::unique_ptr<Module>> modules;
  return modules;
}

// The program's record is not in Modules(), so searches by name do not find it and FreeLibrary
// never removes it.
Module& Program() {
  static Module program = [] {
    Module m;
    m.dl = dlopen(nullptr, RTLD_NOW);
    m.path = win32::ProgramPath();
    m.refs = 1;
    return m;
  }();
  return program;
}

// Exit entries use ids, not addresses, because a later Module may get the address of a freed one.
std::uint64_t g_nextId = 1;
// Modules that get DLL_PROCESS_DETACH at exit, one entry per exit handler.
std::vector<std::uint64_t> g_exitOrder;
// Kept per thread, so a failure in one thread does not replace the text another is about to read.
thread_local std::string t_loadError;

}  // namespace

// Compares addresses without reading through the handle, so an unknown value gives null instead of
// a bad access. The result is sound only while the caller holds LoaderMutex.
Module* FindModule(HMODULE handle) {
  auto* m = reinterpret_cast<Module*>(handle);
  if (handle == nullptr || m == &Program()) return &Program();
  for (const auto& candidate : Modules()) {
    if (candidate.get() == m) return m;
  }
  return nullptr;
}

}  // namespace win32::detail

using win32::detail::FindModule;
using win32::detail::LoaderMutex;
using win32::detail::Module;
using win32::detail::Modules;
using win32::detail::Program;

namespace {

// A symbol of the module itself, not of a library it depends on.
void* OwnSymbol(void* dl, const char* name) {
  dlerror();
  // dlsym also searches the libraries this one depends on. Without the link map comparison below,
  // a module with no DllMain would run that of a dependency. If the owner cannot be found out, the
  // symbol is accepted.
  void* symbol = dlsym(dl, name);
  if (symbol == nullptr) return nullptr;
  link_map* own = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return symbol;
  Dl_info info{};
  void* extra = nullptr;
  if (dladdr1(symbol, &info, &extra, RTLD_DL_LINKMAP) == 0 || extra == nullptr) return symbol;
  return static_cast<link_map*>(extra) == own ? symbol : nullptr;
}

// A module without DllMain counts as a success. An exception is turned into FALSE, which makes
// Load refuse the module; the detach callers ignore the result.
BOOL CallDllMain(Module& m, DWORD reason, void* reserved) {
  auto entry = reinterpret_cast<DllMainProc>(OwnSymbol(m.dl, "DllMain"));
  if (entry == nullptr) return TRUE;
  try {
    return entry(reinterpret_cast<HINSTANCE>(&m), reason, reserved);
  } catch (...) {
    return FALSE;
  }
}

void Remove(Module* m) {
  auto& list = Modules();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == m) {
      // erase destroys the record, so the loader handle is saved first. The record is gone before
      // dlclose, whose destructors may call back and must not find it.
      void* dl = m->dl;
      list.erase(it);
      dlclose(dl);
      return;
    }
  }
}

// Runs at exit once for each module attached, in the reverse order of their
// loads and before the module's own statics are destroyed (their destructors
// were registered while the module loaded, before this handler).
void DetachAtExit() {
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  auto& order = win32::detail::g_exitOrder;
  // Each handler takes one entry, even when FreeLibrary has already removed that module; then no
  // id matches and nothing is called.
  if (order.empty()) return;
  const std::uint64_t id = order.back();
  order.pop_back();
  for (const auto& m : Modules()) {
    if (m->id == id && m->refs > 0) {
      m->refs = 0;
      // The non-null last argument tells DllMain that the process is ending; FreeLibrary passes
      // null. The loop must stop after the call, since DllMain may have changed the list.
      CallDllMain(*m, DLL_PROCESS_DETACH, reinterpret_cast<void*>(1));
      return;
    }
  }
}

bool LooksLikeElf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  // The literal is split because 'E' is a hexadecimal digit and would otherwise become part of the
  // escape.
  return in.gcount() == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

// Returns null so that callers can return it directly. A successful load does not clear the text,
// so it has meaning only after a failed one.
HMODULE Fail(DWORD error, std::string text) {
  win32::detail::t_loadError = std::move(text);
  SetLastError(error);
  return nullptr;
}

HMODULE Load(const std::string& path) {
  if (path.empty()) return Fail(ERROR_INVALID_PARAMETER, "no module path was given");
  if (path.front() != '/') {
    return Fail(ERROR_MOD_NOT_FOUND, "'" + path + "' is not a full path; modules are loaded only by their full path");
  }
  // FindByName normalises in the same way, so the stored path can be compared as text. This is
  // purely textual: "/a/../b/x.so" becomes "/b/x.so", and links are not resolved.
  const std::string normal = fs::path(path).lexically_normal().string();
  struct stat st {};
  if (stat(normal.c_str(), &st) != 0) return Fail(ERROR_MOD_NOT_FOUND, "the module " + normal + " does not exist");
  if (!S_ISREG(st.st_mode)) return Fail(ERROR_MOD_NOT_FOUND, normal + " is not a module file");

  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  void* dl = dlopen(normal.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    const char* why = dlerror();
    const std::string text = why != nullptr ? why : ("cannot load " + normal);
    // An ELF file that will not load, for instance for want of a dependency, is told apart from a
    // file that is no library at all.
    return Fail(LooksLikeElf(normal) ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT, text);
  }
  for (const auto& m : Modules()) {
    // dlopen returns the same handle for a library already open, even under another path. The
    // first record then serves both and keeps its first path.
    if (m->dl == dl) {
      ++m->refs;
      dlclose(dl);  // one reference of the dynamic loader per module
      return reinterpret_cast<HMODULE>(m.get());
    }
  }
  auto owned = std::make_unique<Module>();
  Module* m = owned.get();
  m->dl = dl;
  m->path = normal;
  m->refs = 1;
  m->id = win32::detail::g_nextId++;
  // The record is listed before DllMain runs, so that DllMain can use its own handle, for example
  // in GetModuleFileNameA.
  Modules().push_back(std::move(owned));
  if (!CallDllMain(*m, DLL_PROCESS_ATTACH, nullptr)) {
    Remove(m);
    return Fail(ERROR_DLL_INIT_FAILED, "the module " + normal + " refused to initialise (its DllMain returned FALSE)");
  }
  // Entered only after DllMain succeeds. A library that DllMain itself loads is therefore entered
  // earlier and detached later than the one that needs it.
  win32::detail::g_exitOrder.push_back(m->id);
  std::atexit(DetachAtExit);
  return reinterpret_cast<HMODULE>(m);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name with a slash must match the whole path, case included. Otherwise the file name is
// compared without case, with or without ".so": "/opt/x/Plug.so" answers to "plug" and "PLUG.SO".
// The earliest loaded match wins, and no reference is added.
HMODULE FindByName(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  if (name.find('/') != std::string::npos) {
    const std::string normal = fs::path(name).lexically_normal().string();
    for (const auto& m : Modules()) {
      if (m->path == normal) return reinterpret_cast<HMODULE>(m.get());
    }
  } else {
    for (const auto& m : Modules()) {
      const std::string file = BaseName(m->path);
      std::string stem = file;
      if (stem.size() > 3 && win32::EqualsNoCase(std::string_view(stem).substr(stem.size() - 3), ".so")) {
        stem.resize(stem.size() - 3);
      }
      if (win32::EqualsNoCase(file, name) || win32::EqualsNoCase(stem, name)) {
        return reinterpret_cast<HMODULE>(m.get());
      }
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

template <class Char>
DWORD Deliver(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A text that fits returns at most size - 1, so a result equal to size means it was cut. "/a/b"
  // returns 4 with size 5; with size 4 the buffer gets "/a/" and the result is also 4, with the
  // error set.
  if (text.size() < size) {
    std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
    buffer[text.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(buffer, text.data(), (size - 1) * sizeof(Char));
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR path) { return Load(path == nullptr ? std::string() : std::string(path)); }

HMODULE LoadLibraryW(LPCWSTR path) { return Load(win32::Utf16ToUtf8(win32::WideString(path))); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  Module* m = FindModule(module);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Exports by number are not kept.
  if (name == nullptr || reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // For the program the wider search is wanted: its handle also covers the libraries loaded with
  // it. For a module only its own symbols count.
  void* symbol = m == &Program() ? dlsym(m->dl, name) : OwnSymbol(m->dl, name);
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return symbol;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  Module* m = FindModule(module);
  // FindModule turns null into the program, so null has to be refused separately here.
  if (m == nullptr || module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m == &Program()) return TRUE;
  if (m->refs > 1) {
    --m->refs;
    return TRUE;
  }
  if (m->refs == 1) {
    // The count drops to zero before the call, so DetachAtExit will not detach this module a
    // second time.
    m->refs = 0;
    CallDllMain(*m, DLL_PROCESS_DETACH, nullptr);
  }
  Remove(m);
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (name == nullptr) return reinterpret_cast<HMODULE>(&Program());
  return FindByName(name);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name == nullptr) return reinterpret_cast<HMODULE>(&Program());
  return FindByName(win32::Utf16ToUtf8(win32::WideString(name)));
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
    Module* m = FindModule(module);
    if (m == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    // The path is copied under the lock, because the record may be freed by another thread once it
    // is released.
    path = m->path;
  }
  return Deliver(path, buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
    Module* m = FindModule(module);
    if (m == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    path = win32::Utf8ToUtf16(m->path);
  }
  return Deliver(path, buffer, size);
}

namespace win32 {

// An unknown handle gives an empty string and leaves the last error alone, unlike
// GetModuleFileNameA.
std::string ModuleFileName(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderMutex());
  Module* m = FindModule(module);
  return m == nullptr ? std::string() : m->path;
}

std::string LastModuleLoadError() { return detail::t_loadError; }

}  // namespace win32
