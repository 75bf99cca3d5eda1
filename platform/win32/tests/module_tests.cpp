/*
 * Loads small fixture modules through the Win32 calls and checks load counting, exports, path
 * rules and file names, then reads version data and a bitmap from the same fixtures. The loading
 * tests point QOR_FIXTURE_LOG at a scratch file in which a module notes its attach and detach, and
 * they read that file back to see which calls happened and in what order. The version tests work
 * from a file path and need no loaded module, while the bitmap test needs a module handle.
 */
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
#include "platform/win32/WinResource.h"
#include "platform/win32/WinString.h"
#include "platform/win32/tests/fixtures/FixtureFactory.h"
#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

class Modules : public qortest::ScratchRegistryTest {
 protected:
  Modules() : ScratchRegistryTest("qor-mod") {}
  void SetUp() override {
    ScratchRegistryTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // checked here before root_ is used.
    if (HasFatalFailure()) return;
    log_ = root_ + "/log.txt";
    // The variable has to be set before a test loads a module, since attach already writes to the
    // log.
    setenv("QOR_FIXTURE_LOG", log_.c_str(), 1);
  }
  // The file is read afresh at each call. If no module has written yet, the file cannot be opened
  // and the list is empty, which some tests rely on.
  std::vector<std::string> Log() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string log_;
};

TEST_F(Modules, AttachOnceAndDetachAtTheLastFree) {
  HMODULE first = LoadLibraryA(QOR_MODULE_FIXTURE_MODULE);
  ASSERT_NE(first, nullptr) << win32::LastModuleLoadError();
  // The wide form of the same path must give the same handle and add to the same count, so two
  // frees are needed below.
  HMODULE second = LoadLibraryW(win32::Utf8ToUtf16(QOR_MODULE_FIXTURE_MODULE).c_str());
  EXPECT_EQ(second, first);
  // Inside attach the module found its own path and its own export.
  EXPECT_EQ(Log(), std::vector<std::string>{std::string("attach ") + QOR_MODULE_FIXTURE_MODULE + " factory"});
  ASSERT_TRUE(FreeLibrary(first));
  // The first free only lowers the count: no detach line is added and the module can still be
  // found.
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_NE(GetModuleHandleA(QOR_MODULE_FIXTURE_MODULE), nullptr);
  ASSERT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Log(), (std::vector<std::string>{std::string("attach ") + QOR_MODULE_FIXTURE_MODULE + " factory", "detach"}));
  EXPECT_EQ(GetModuleHandleA(QOR_MODULE_FIXTURE_MODULE), nullptr);
  // The handle is stale after the last free, so it has to be recognised as unknown and refused.
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The module writes its attach line and then refuses. The load must undo itself and report 1114,
// which is ERROR_DLL_INIT_FAILED.
TEST_F(Modules, RefusingDllMainFailsTheLoadWith1114) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(QOR_MODULE_FIXTURE_REFUSE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleA("fixture_refuse"), nullptr);  // unloaded again
  // Without a detach: the module never attached.
  EXPECT_EQ(Log(), std::vector<std::string>{std::string("attach ") + QOR_MODULE_FIXTURE_REFUSE + " factory"});
}

TEST_F(Modules, ExportsAreFoundByNameOnly) {
  HMODULE module = LoadLibraryA(QOR_MODULE_FIXTURE_MODULE);
  ASSERT_NE(module, nullptr);
  // The interface is declared where the module can implement it: an abstract class local to
  // this function has no implementation the optimiser can see, and it would call the pure
  // method directly.
  auto* factory = static_cast<const IFixtureFactory*>(GetProcAddress(module, "StaticFactory"));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->Answer(), 42);  // first word: the table of operations
  EXPECT_NE(GetProcAddress(module, "DllRegisterServer"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Not an export of the module, though a library it uses has it.
  EXPECT_EQ(GetProcAddress(module, "LoadLibraryA"), nullptr);
  // The dlsym of the platform also searches the libraries a module depends on, so a plain lookup
  // could find this name. GetProcAddress has to answer for the module alone.
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(module);

  // A module without the export still loads; only the lookup fails.
  HMODULE bare = LoadLibraryA(QOR_MODULE_FIXTURE_NOEXPORT);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(GetProcAddress(bare, "StaticFactory"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(bare);
}

TEST_F(Modules, OnlyFullPathsOfModulesLoad) {
  {
    // The inner block closes the stream, so the text is on disk before the load is tried.
    std::ofstream text(root_ + "/text.so");
    text << "not a module\n";
  }
  fs::create_directory(root_ + "/folder.so");
  struct Case {
    std::string path;
    DWORD error;
  };
  // This path leads to a real, loadable module, so its refusal shows that the form of the path
  // decides and not a missing file.
  const std::string relative = fs::relative(QOR_MODULE_FIXTURE_MODULE, fs::current_path()).string();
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
  // The loop ended with the empty path, so a bare name is loaded once more to get the message that
  // belongs to it.
  LoadLibraryA("fixture_module.so");
  EXPECT_NE(win32::LastModuleLoadError().find("not a full path"), std::string::npos) << win32::LastModuleLoadError();
  // None of the refused loads may have run code of a module.
  EXPECT_TRUE(Log().empty());
}

TEST_F(Modules, FileNameIsTheWholePath) {
  // A folder deep enough that the path is far beyond 260 characters.
  std::string folder = root_;
  // Eight folders of 41 characters each, slash included, add 328 characters to root_.
  for (int i = 0; i < 8; ++i) folder += "/" + std::string(40, static_cast<char>('a' + i));
  fs::create_directories(folder);
  const std::string copy = folder + "/Fixture Copy.so";
  fs::copy_file(QOR_MODULE_FIXTURE_MODULE, copy);
  // The path goes up one folder and down into it again. It names the same file, and the calls
  // below must return it without the detour.
  HMODULE module = LoadLibraryA((folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/Fixture Copy.so").c_str());
  ASSERT_NE(module, nullptr) << win32::LastModuleLoadError();

  // The X filling makes a missing closing null visible, as the string comparison would run on into
  // it.
  std::vector<char> buffer(1024, 'X');
  const DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  EXPECT_EQ(length, copy.size());
  EXPECT_EQ(std::string(buffer.data()), copy);
  std::vector<char16_t> wide(1024);
  // The two counts agree only while the path is ASCII, where one UTF-8 byte matches one UTF-16
  // unit.
  EXPECT_EQ(GetModuleFileNameW(module, wide.data(), 1024), copy.size());
  EXPECT_EQ(win32::ModuleFileName(module), copy);

  // Too small: cut, terminated, and told.
  char small[10];
  SetLastError(0);
  // On a cut the result is the buffer size, 10, and not the length of the path. The buffer then
  // holds nine characters and the null.
  EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), 10u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), copy.substr(0, 9));

  // Found again by its file name (any case, with or without the suffix) or path.
  EXPECT_EQ(GetModuleHandleA("fixture copy"), module);
  EXPECT_EQ(GetModuleHandleA("FIXTURE COPY.SO"), module);
  EXPECT_EQ(GetModuleHandleW(u"Fixture Copy.so"), module);
  EXPECT_EQ(GetModuleHandleA(copy.c_str()), module);
  // The whole file name has to match; its beginning is not enough.
  EXPECT_EQ(GetModuleHandleA("Fixture"), nullptr);
  FreeLibrary(module);

  // The program itself.
  char program[4096];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
  // A null module stands for the running program, so this line depends on the name of the test
  // binary.
  EXPECT_EQ(fs::path(program).filename(), "module_tests");
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

TEST_F(Modules, ModuleStillLoadedAtExitIsDetached) {
  // A child process that ends without freeing the module.
  const pid_t pid = fork();
  if (pid == 0) {
    // If the load works, std::exit runs the exit handlers and does not return, so the outer _exit
    // is never reached. Only a failed load ends through _exit(1), without handlers.
    _exit(LoadLibraryA(QOR_MODULE_FIXTURE_MODULE) == nullptr ? 1 : (std::exit(0), 0));
  }
  int status = 0;
  // The log may be read only after the child has ended, because its last line is written during
  // exit. The text "detach exit" tells this case from the plain "detach" of a last free.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{std::string("attach ") + QOR_MODULE_FIXTURE_MODULE + " factory", "detach exit"}));
}

}  // namespace

namespace {

TEST(Resources, VersionNumbersAndStringsAreReadFromTheFile) {
  // Read from the file, without loading the module.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(win32::Utf8ToUtf16(QOR_MODULE_FIXTURE_MODULE).c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(win32::Utf8ToUtf16(QOR_MODULE_FIXTURE_MODULE).c_str(), 0, size, block.data()));
  void* data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &data, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The version 2.5.1234.77 is packed into two double words of two 16-bit halves, so the first one
  // is 0x00020005.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 2);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 5);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), 1234);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 77);

  struct Case {
    const char* query;
    const char* value;
  };
  const std::vector<Case> strings = {
      {"\\StringFileInfo\\040904b0\\FileDescription", "Fixture \"module\" для тестов"},
      {"\\StringFileInfo\\041904E3\\productname", "Qor fixtures"},
      {"\\StringFileInfo\\040904b0\\FileVersion", "2.5.1234.77"},
      {"\\StringFileInfo\\040904b0\\OriginalFilename", "fixture_module.so"},
  };
  // The block was filled by the wide call and is queried here by the narrow one, which must give
  // UTF-8. The length counts bytes with the closing null, so the Cyrillic letters count two each.
  for (const auto& c : strings) {
    ASSERT_TRUE(VerQueryValueA(block.data(), c.query, &data, &length)) << c.query;
    EXPECT_STREQ(static_cast<const char*>(data), c.value);
    EXPECT_EQ(length, std::strlen(c.value) + 1);
  }
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileDescription", &data, &length));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(data)), u"Fixture \"module\" для тестов");
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Comments", &data, &length));
}

TEST(Resources, FilesWithoutVersionInformation) {
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeA("/nonexistent/module.so", nullptr), 0u);
  // A missing file and an existing file that is no module give different errors.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeA("/etc/hostname", nullptr), 0u);  // not a module
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  // A module built without a VERSION has the suite's version.
  const DWORD size = GetFileVersionInfoSizeA(QOR_MODULE_FIXTURE_NOEXPORT, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(QOR_MODULE_FIXTURE_NOEXPORT, 0, size, block.data()));
  void* data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &data, &length));
  // The high half is 1 and the low half 0, so the version is 1.0.
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(data)->dwFileVersionMS, 0x00010000u);
}

TEST(Resources, NamedBitmapOfTheModule) {
  HMODULE module = LoadLibraryA(QOR_MODULE_FIXTURE_MODULE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceA(module, "testbitmap", RT_BITMAP);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(SizeofResource(module, found), 40u + 8u + 64u);  // info header, two colours, 16 rows
  const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  DWORD width = 0;
  WORD bits = 0;
  // Width is at byte 4 and bits per pixel at byte 14 of the header. Copying avoids reading them
  // through a pointer that may not be aligned.
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&bits, dib + 14, 2);
  EXPECT_EQ(width, 16u);
  EXPECT_EQ(bits, 1u);
  // Rows are stored from the bottom: the top row is the last one.
  EXPECT_EQ(dib[48 + 15 * 4], 0x33);
  // Pixels start at 48, after 40 bytes of header and 8 of colours. A row of 16 one-bit pixels
  // takes 2 bytes, padded to 4. Stored row 13 is the third from the top, where the pattern changes
  // to 0xCC.
  EXPECT_EQ(dib[48 + 13 * 4], 0xCC);

  // Found by its name in any case, in both forms; null for a missing name.
  EXPECT_EQ(FindResourceW(module, u"TestBitmap", RT_BITMAPW), found);
  SetLastError(0);
  EXPECT_EQ(FindResourceA(module, "DOTBITMAP", RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(1), RT_VERSION) != nullptr, true);
  // The name exists, but not under this type, so the error speaks of the type and not of the name.
  EXPECT_EQ(FindResourceA(module, "TESTBITMAP", MAKEINTRESOURCEA(6)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  FreeLibrary(module);
}

}  // namespace
