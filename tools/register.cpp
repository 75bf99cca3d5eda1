// qor-register: loads modules and calls their DllRegisterServer (or, with -u,
// DllUnregisterServer). Exit status: 0 all succeeded, 1 a module failed,
// 2 a module has no such entry point (it registers nothing itself).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/WinError.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"

namespace {

// Trailing line ends are cut because callers put the text in the middle of a line, inside
// parentheses. With no system text, only the number is shown, as in "Windows error 5".
std::string ErrorText(DWORD error) {
  std::string text;
  win32::SystemErrorText(error, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return "Windows error " + std::to_string(error) + (text.empty() ? std::string() : ": " + text);
}

// Says so when the registry store cannot be used at all.
bool StoreUsable() {
  HKEY key = nullptr;
  // The empty subkey opens the hive itself, for reading only, so the test needs no existing key
  // and creates none.
  const LSTATUS r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &key);
  if (r == ERROR_SUCCESS) {
    RegCloseKey(key);
    return true;
  }
  std::fprintf(stderr, "qor-register: the registry store cannot be used (%s)\n", ErrorText(r).c_str());
  const std::string problem = win32::RegistryStoreProblem();
  if (!problem.empty()) std::fprintf(stderr, "  %s\n", problem.c_str());
  return false;
}

int RegisterOne(const std::string& argument, bool unregister) {
  // A path given on the command line is the user's own: make it full.
  std::error_code ec;
  // Dots are resolved in the text alone, without following links: "./a/../m.so" given in /opt
  // becomes "/opt/m.so".
  const std::string path = std::filesystem::absolute(argument, ec).lexically_normal().string();
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    // Taken first, since the calls that build the message could replace the thread's last error.
    const DWORD error = GetLastError();
    std::fprintf(stderr, "qor-register: cannot load %s: %s (%s)\n", path.c_str(),
                 win32::LastModuleLoadError().c_str(), ErrorText(error).c_str());
    return 1;
  }
  auto call = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, entry));
  if (call == nullptr) {
    std::fprintf(stderr, "qor-register: %s has no %s\n", path.c_str(), entry);
    FreeLibrary(module);
    return 2;
  }
  const HRESULT result = call();
  // Fetched before FreeLibrary, so that the module's own unloading code cannot change the
  // explanation belonging to this call.
  const std::string problem = win32::RegistryStoreProblem();
  FreeLibrary(module);
  if (FAILED(result)) {
    std::fprintf(stderr, "qor-register: %s of %s failed (0x%08X)\n", entry, path.c_str(),
                 static_cast<unsigned>(result));
    if (!problem.empty()) std::fprintf(stderr, "  %s\n", problem.c_str());
    return 1;
  }
  std::printf("%s: %s succeeded\n", path.c_str(), entry);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  std::vector<std::string> modules;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The switch holds for all modules wherever it stands, because no module is loaded until the
    // arguments have been read.
    if (a == "-u" || a == "--unregister") {
      unregister = true;
    } else if (a == "-h" || a == "--help") {
      std::printf("usage: qor-register [-u] MODULE...\n"
                  "Loads each module and calls its DllRegisterServer (with -u: DllUnregisterServer).\n"
                  "The registry store is %s (QOR_REGISTRY_DIR).\n",
                  win32::RegistryStoreFolder().c_str());
      return 0;
    } else {
      modules.push_back(a);
    }
  }
  if (modules.empty()) {
    std::fprintf(stderr, "usage: qor-register [-u] MODULE...\n");
    // Status 2 therefore also stands for a call that names no module.
    return 2;
  }
  if (!StoreUsable()) return 1;
  int status = 0;
  for (const auto& m : modules) {
    const int r = RegisterOne(m, unregister);
    // A failed module does not stop the others. Status 1 outranks 2, and 2 replaces only 0:
    // results 2, 1, 0 end as 1, and 0, 2, 0 end as 2.
    if (r == 1 || (r == 2 && status == 0)) status = r;
  }
  return status;
}
