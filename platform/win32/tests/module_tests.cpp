#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/WinModule.h"

namespace fs = std::filesystem;

namespace {

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qor-mod-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    log_ = root_ + "/log.txt";
    setenv("QOR_FIXTURE_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::vector<std::string> Log() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string root_;
  std::string log_;
};

TEST_F(Modules, AttachOnceAndDetachAtTheLastFree) {
  HMODULE first = LoadLibraryA(QOR_FIXTURE_MODULE);
  ASSERT_NE(first, nullptr) << win32::LastModuleLoadError();
  HMODULE second = LoadLibraryW(u"" QOR_FIXTURE_MODULE);
  EXPECT_EQ(second, first);
  // Inside attach the module found its own path and its own export.
  EXPECT_EQ(Log(), std::vector<std::string>{"attach " QOR_FIXTURE_MODULE " factory"});
  ASSERT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_NE(GetModuleHandleA(QOR_FIXTURE_MODULE), nullptr);
  ASSERT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach " QOR_FIXTURE_MODULE " factory", "detach"}));
  EXPECT_EQ(GetModuleHandleA(QOR_FIXTURE_MODULE), nullptr);
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Modules, RefusingDllMainFailsTheLoadWith1114) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(QOR_FIXTURE_REFUSE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleA("fixture_refuse"), nullptr);  // unloaded again
  // Without a detach: the module never attached.
  EXPECT_EQ(Log(), std::vector<std::string>{"attach " QOR_FIXTURE_REFUSE " factory"});
}

TEST_F(Modules, ExportsAreFoundByNameOnly) {
  HMODULE module = LoadLibraryA(QOR_FIXTURE_MODULE);
  ASSERT_NE(module, nullptr);
  struct Probe {
    virtual int Answer() const = 0;
  };
  auto* factory = static_cast<Probe*>(GetProcAddress(module, "StaticFactory"));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->Answer(), 42);  // first word: the table of operations
  EXPECT_NE(GetProcAddress(module, "DllRegisterServer"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Not an export of the module, though a library it uses has it.
  EXPECT_EQ(GetProcAddress(module, "LoadLibraryA"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(module);

  HMODULE bare = LoadLibraryA(QOR_FIXTURE_NOEXPORT);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(GetProcAddress(bare, "StaticFactory"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(bare);
}

TEST_F(Modules, OnlyFullPathsOfModulesLoad) {
  {
    std::ofstream text(root_ + "/text.so");
    text << "not a module\n";
  }
  fs::create_directory(root_ + "/folder.so");
  struct Case {
    std::string path;
    DWORD error;
  };
  const std::string relative = fs::relative(QOR_FIXTURE_MODULE, fs::current_path()).string();
  const std::vector<Case> cases = {
      {"fixture_module.so", ERROR_MOD_NOT_FOUND},
      {relative, ERROR_MOD_NOT_FOUND},
      {"./fixture_module.so", ERROR_MOD_NOT_FOUND},
      {root_ + "/missing.so", ERROR_MOD_NOT_FOUND},
      {root_ + "/folder.so", ERROR_MOD_NOT_FOUND},
      {root_ + "/text.so", ERROR_BAD_EXE_FORMAT},
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  LoadLibraryA("fixture_module.so");
  EXPECT_NE(win32::LastModuleLoadError().find("not a full path"), std::string::npos) << win32::LastModuleLoadError();
  EXPECT_TRUE(Log().empty());
}

TEST_F(Modules, FileNameIsTheWholePath) {
  // A folder deep enough that the path is far beyond 260 characters.
  std::string folder = root_;
  for (int i = 0; i < 8; ++i) folder += "/" + std::string(40, static_cast<char>('a' + i));
  fs::create_directories(folder);
  const std::string copy = folder + "/Fixture Copy.so";
  fs::copy_file(QOR_FIXTURE_MODULE, copy);
  HMODULE module = LoadLibraryA((folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/Fixture Copy.so").c_str());
  ASSERT_NE(module, nullptr) << win32::LastModuleLoadError();

  std::vector<char> buffer(1024, 'X');
  const DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  EXPECT_EQ(length, copy.size());
  EXPECT_EQ(std::string(buffer.data()), copy);
  std::vector<char16_t> wide(1024);
  EXPECT_EQ(GetModuleFileNameW(module, wide.data(), 1024), copy.size());
  EXPECT_EQ(win32::ModuleFileName(module), copy);

  // Too small: cut, terminated, and told.
  char small[10];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), 10u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), copy.substr(0, 9));

  // Found again by its file name (any case, with or without the suffix) or path.
  EXPECT_EQ(GetModuleHandleA("fixture copy"), module);
  EXPECT_EQ(GetModuleHandleA("FIXTURE COPY.SO"), module);
  EXPECT_EQ(GetModuleHandleW(u"Fixture Copy.so"), module);
  EXPECT_EQ(GetModuleHandleA(copy.c_str()), module);
  EXPECT_EQ(GetModuleHandleA("Fixture"), nullptr);
  FreeLibrary(module);

  // The program itself.
  char program[4096];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
  EXPECT_EQ(fs::path(program).filename(), "module_tests");
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

TEST_F(Modules, ModuleStillLoadedAtExitIsDetached) {
  // A child process that ends without freeing the module.
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(LoadLibraryA(QOR_FIXTURE_MODULE) == nullptr ? 1 : (std::exit(0), 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach " QOR_FIXTURE_MODULE " factory", "detach exit"}));
}

}  // namespace
