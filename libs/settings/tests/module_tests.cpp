// The settings library module: its factory, Get codes, entry point,
// registration, and its objects reached through the component loader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorFactory.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorTypes.h"
#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

// Loads the built settings module as a host would and checks it from outside, with this registry
// key as the place where its registration must appear. Most tests call Load, which keeps the
// handle in module_ and returns the factory; objects then come from CreateInstance, and plain
// functions come through Export. Export uses module_, so Load has to come first. One test instead
// runs the install script and lets QorDllClient find the module through the registry.
constexpr const char* kKey = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\QorSimpleConfig";

// Holds one module for each test. Call Load once only, since TearDown frees just the handle stored
// last.
class SettingsModuleTest : public qortest::ScratchRegistryTest {
 protected:
  SettingsModuleTest() : ScratchRegistryTest("qor-settings-module", "registry") {}
  // The module goes before the base fixture's clean-up, because unloading still runs library code
  // that frees the objects left in the factory.
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    ScratchRegistryTest::TearDown();
  }

  // The address of the StaticFactory export is used as the factory object itself; it is not a
  // function to call. Null means that the module did not load or has no such export.
  IQorFactory* Load(const std::string& path = QOR_MODULE_QORSETTINGS) {
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) return nullptr;
    return static_cast<IQorFactory*>(GetProcAddress(module_, "StaticFactory"));
  }
  // The cast is unchecked, so Proc must match the exported function's signature. Null comes back
  // when the name is not exported.
  template <class Proc>
  Proc Export(const char* name) {
    return reinterpret_cast<Proc>(GetProcAddress(module_, name));
  }
  // The module copied into a folder of the given name.
  std::string CopyInto(const std::string& folder) {
    // Only the folder varies and the file name stays the same, so the tests can tell a path
    // conversion problem from a naming one.
    const fs::path target = fs::path(root_) / folder / "QorSettings.so";
    fs::create_directories(target.parent_path());
    fs::copy_file(QOR_MODULE_QORSETTINGS, target);
    return target.string();
  }
  static std::u16string Value(const char* name, DWORD* bytes = nullptr) {
    HKEY key = nullptr;
    std::u16string text;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    DWORD type = 0;
    if (win32::RegQueryString(key, win32::Utf8ToUtf16(name).c_str(), text, &type) != ERROR_SUCCESS) text = u"<none>";
    if (bytes != nullptr) {
      *bytes = 0;
      // With no data buffer the call reports only the stored size in bytes, which shows whether a
      // terminator was stored, something the text alone cannot tell.
      RegQueryValueExW(key, win32::Utf8ToUtf16(name).c_str(), nullptr, nullptr, nullptr, bytes);
    }
    RegCloseKey(key);
    return text;
  }

  HMODULE module_ = nullptr;
};

TEST_F(SettingsModuleTest, InstalledLibraryServesSettingsThroughTheLoader) {
  const std::string build = std::getenv("QOR_BUILD_DIR");
  const std::string source = std::getenv("QOR_SOURCE_DIR");
  // The single quotes keep paths with spaces together as one shell word. The script's output goes
  // to a log in the scratch folder.
  const std::string command = "'" + source + "/scripts/install' '" + build + "' >'" + root_ + "/install.log' 2>&1";
  std::system(command.c_str());  // other modules' results are their own tests' business
  // The exit status is dropped above, so this key is the proof that the settings library was
  // installed.
  ASSERT_TRUE(KeyExists(kKey)) << "the install step registered the library";

  const std::string file = root_ + "/through-loader.ini";
  {
    QorDllClient client;
    void* object = nullptr;
    IQorFactory* factory = nullptr;
    // The key carries the addresses of both pointers, and GetLibraryInterface fills them in. It is
    // asked for by library name, without the leading "I" of the interface name.
    const QorDllInterfaceKey key("QorSimpleConfig", &object, &factory);
    ASSERT_EQ(client.GetLibraryInterface(&key), 0u);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(factory, nullptr);
    auto* config = static_cast<IQorSimpleConfig*>(object);
    config->SetInt("Window", "Left", -12);
    config->SetDouble("Signal", "Rate", 0.1);
    config->SetString("Info", "Name", "Отчёт 1");
    ASSERT_EQ(config->Save(file.c_str()), 0u);
    // Emptied and checked first, so that the values read afterwards can only come from the file.
    config->Clear();
    EXPECT_EQ(config->GetInt("Window", "Left", 0), 0);
    ASSERT_EQ(config->Load(file.c_str()), 0u);
    EXPECT_EQ(config->GetInt("Window", "Left", 0), -12);
    EXPECT_EQ(config->GetDouble("Signal", "Rate", 0), 0.1);
    EXPECT_STREQ(config->GetString("Info", "Name", ""), "Отчёт 1");
  }  // the client unloads the module, which frees the object
}

TEST_F(SettingsModuleTest, CreateInstanceChecksTheInterfaceNameAndReceiver) {
  IQorFactory* factory = Load();
  ASSERT_NE(factory, nullptr);
  // Any address that is not null will do; it shows that a refused call leaves the receiver
  // untouched.
  void* const sentinel = &root_;
  // Near misses by case, a trailing space and a missing last letter: the name has to match
  // exactly. Null is refused with the same code as a wrong name.
  for (const char* name : {"iqorsimpleconfig", "IQorSimpleConfig ", "IQorSimpleConfi", "", "IQorDevice",
                           static_cast<const char*>(nullptr)}) {
    void* object = sentinel;
    EXPECT_EQ(factory->CreateInstance(name, &object, 0), QOR_API_FACTORY_WRONGINTERFACE) << (name ? name : "null");
    EXPECT_EQ(object, sentinel);
  }
  // The name is right here, so only the missing receiver can be the cause of the refusal.
  EXPECT_EQ(factory->CreateInstance("IQorSimpleConfig", nullptr, 0), QOR_API_PARAMETER_ZEROADDRESS);
  void* none = nullptr;
  EXPECT_EQ(factory->FreeInstance(&none), QOR_API_PARAMETER_ZEROADDRESS) << "nothing was created";
  EXPECT_EQ(factory->FreeInstance(nullptr), QOR_API_PARAMETER_ZEROADDRESS);
}

TEST_F(SettingsModuleTest, FactoryOwnsIndependentObjects) {
  IQorFactory* factory = Load();
  ASSERT_NE(factory, nullptr);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->CreateInstance("IQorSimpleConfig", &first, 0), 0u);
  ASSERT_EQ(factory->CreateInstance("IQorSimpleConfig", &second, 77), 0u);
  ASSERT_NE(first, second);
  auto* a = static_cast<IQorSimpleConfig*>(first);
  auto* b = static_cast<IQorSimpleConfig*>(second);
  a->SetInt("S", "K", 1);
  b->SetInt("S", "K", 2);
  EXPECT_EQ(a->GetInt("S", "K", 0), 1);

  // FreeInstance sets the caller's pointer to null, so a copy of the address is needed to try
  // freeing the same object again. The nulled pointer then fails as a null argument, while the old
  // address fails because the factory no longer lists it.
  void* kept = first;
  EXPECT_EQ(factory->FreeInstance(&first), 0u);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(factory->FreeInstance(&first), QOR_API_PARAMETER_ZEROADDRESS);
  EXPECT_EQ(factory->FreeInstance(&kept), QOR_API_OBJECT_REFERENCENOTFOUND);
  EXPECT_EQ(b->GetInt("S", "K", 0), 2) << "the second object is untouched";

  EXPECT_EQ(factory->FreeAllInstances(), 0u);
  // FreeAllInstances knows nothing of the caller's pointers, so second still holds its old
  // address, which the factory must no longer find.
  void* keptSecond = second;
  EXPECT_EQ(factory->FreeInstance(&keptSecond), QOR_API_OBJECT_REFERENCENOTFOUND);

  // Objects still held at unloading are freed by the library (the leak
  // checker of the sanitizer build reports any that are not).
  for (int i = 0; i < 3; ++i) {
    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance("IQorSimpleConfig", &object, 0), 0u);
    static_cast<IQorSimpleConfig*>(object)->SetString("Left", "Behind", "by the host");
  }
}

TEST_F(SettingsModuleTest, GetAnswersItsCodes) {
  IQorFactory* factory = Load();
  ASSERT_NE(factory, nullptr);
  const struct {
    std::uint32_t code;
    std::uint32_t number;
  } numbers[] = {{QOR_GET_API_VERSION_MAJOR, 2},          {QOR_GET_API_VERSION_MINOR, 0},
                 {QOR_GET_LIBRARY_VERSION_MAJOR, 1},      {QOR_GET_LIBRARY_VERSION_MINOR, 0},
                 {QOR_GET_LIBRARY_VERSION_REVISION, 1332}, {QOR_GET_LIBRARY_VERSION_BUILD, 15055}};
  for (const auto& c : numbers) {
    // A new record for each code, so no answer can be left over from the previous one. Its initial
    // size is what Get accepts; another size is refused further down.
    QorU32 answer;
    EXPECT_EQ(factory->Get(c.code, &answer), 0u) << std::hex << c.code;
    EXPECT_EQ(answer.data, c.number) << std::hex << c.code;
  }
  // Taken from the loaded module, since the path depends on where the build put it.
  const std::string path = win32::ModuleFileName(module_);
  // The version text has the build before the revision: 1, 0, 15055, 1332.
  const struct {
    std::uint32_t code;
    std::string text;
  } texts[] = {{QOR_GET_API_VERSION, "2.0"},
               {QOR_GET_LIBRARY_INTERFACE_NAME, "IQorSimpleConfig"},
               {QOR_GET_LIBRARY_NAME, "QorSimpleConfig"},
               {QOR_GET_LIBRARY_PATH, path},
               {QOR_GET_LIBRARY_FILE_NAME, "QorSettings.so"},
               {QOR_GET_LIBRARY_VERSION_TEXT, "1.0.15055.1332"},
               {QOR_GET_LIBRARY_TITLE, "Application settings library"},
               {QOR_GET_LIBRARY_DESCRIPTION, "Save and load settings in ini format"}};
  for (const auto& c : texts) {
    QorS8P answer;
    EXPECT_EQ(factory->Get(c.code, &answer), 0u) << std::hex << c.code;
    // A std::string must not be built from null, so a null answer becomes a text that fails the
    // comparison.
    EXPECT_EQ(std::string(answer.data ? answer.data : "<null>"), c.text) << std::hex << c.code;
  }
  const struct {
    std::uint32_t code;
    std::u16string text;
  } wide[] = {{QOR_GET_LIBRARY_INTERFACE_NAME_UTF16, u"IQorSimpleConfig"},
              {QOR_GET_LIBRARY_NAME_UTF16, u"QorSimpleConfig"},
              {QOR_GET_LIBRARY_PATH_UTF16, win32::Utf8ToUtf16(path)},
              {QOR_GET_LIBRARY_FILE_NAME_UTF16, u"QorSettings.so"}};
  for (const auto& c : wide) {
    QorU16P answer;
    EXPECT_EQ(factory->Get(c.code, &answer), 0u) << std::hex << c.code;
    EXPECT_EQ(std::u16string(answer.data ? answer.data : u"<null>"), c.text) << std::hex << c.code;
  }
  QorS8P notice;
  ASSERT_EQ(factory->Get(QOR_GET_API_COPYRIGHT, &notice), 0u);
  EXPECT_NE(std::strstr(notice.data, "Ostwind LTD"), nullptr);

  // Refusals: unknown codes first, whatever the record; then the record's checks.
  QorU16P wideRecord;
  QorU32 number;
  QorS8P narrow;
  EXPECT_EQ(factory->Get(QOR_GET_LIBRARY_VERSION_TEXT_UTF16, &wideRecord), QOR_API_FUNCTION_GETCODENOTDEFINED);
  EXPECT_EQ(factory->Get(0x50010, &wideRecord), QOR_API_FUNCTION_GETCODENOTDEFINED);
  // With an unknown code even a null record gets the code error; with a known code, as in the last
  // refusal below, null is an invalid parameter.
  EXPECT_EQ(factory->Get(0x20001, nullptr), QOR_API_FUNCTION_GETCODENOTDEFINED);
  // A size that does not fit the record, with 55 as a marker to show that the check comes before
  // any writing.
  number.size = 16;
  number.data = 55;
  EXPECT_EQ(factory->Get(QOR_GET_API_VERSION_MAJOR, &number), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(number.data, 55u) << "nothing written";
  EXPECT_EQ(factory->Get(QOR_GET_API_VERSION_MAJOR, &narrow), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(factory->Get(QOR_GET_LIBRARY_NAME, &wideRecord), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(factory->Get(QOR_GET_LIBRARY_NAME, nullptr), QOR_API_PARAMETER_INVALID);

  // The three methods hand over an array that the caller owns and must release with delete[].
  for (char16_t* (IQorFactory::*name)() : {&IQorFactory::GetRegistryBranch, &IQorFactory::GetLibraryName,
                                           &IQorFactory::GetUIName}) {
    char16_t* text = (factory->*name)();
    EXPECT_NE(text, nullptr);
    delete[] text;
  }
  char16_t* branch = factory->GetRegistryBranch();
  // The branch starts below SOFTWARE and ends before the library's own key name.
  EXPECT_EQ(std::u16string(branch), u"Ostwind LTD\\Base library\\2.0");
  delete[] branch;
}

TEST_F(SettingsModuleTest, RegistersAndUnregistersItself) {
  ASSERT_NE(Load(), nullptr);
  const auto reg = Export<DllRegisterServerProc>("DllRegisterServer");
  const auto unreg = Export<DllUnregisterServerProc>("DllUnregisterServer");
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);
  EXPECT_EQ(unreg(), E_FAIL) << "nothing registered yet";

  ASSERT_EQ(reg(), S_OK);
  const std::u16string path = win32::Utf8ToUtf16(win32::ModuleFileName(module_));
  DWORD bytes = 0;
  EXPECT_EQ(Value("path", &bytes), path);
  // Two bytes for each UTF-16 unit and none for a terminator; the 16 letters of the interface name
  // below make 32.
  EXPECT_EQ(bytes, path.size() * 2) << "stored without a terminator";
  EXPECT_EQ(Value("UIName", &bytes), u"IQorSimpleConfig");
  EXPECT_EQ(bytes, 32u);
  EXPECT_EQ(Value("Version"), u"1.0.15055.1332");

  // Unregistering removes the library's own key but keeps the branch above it, which other
  // libraries may share. A second call finds nothing and fails.
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_FALSE(KeyExists(kKey));
  EXPECT_TRUE(KeyExists("SOFTWARE\\Ostwind LTD\\Base library\\2.0"));
  EXPECT_EQ(unreg(), E_FAIL);
}

TEST_F(SettingsModuleTest, ModulePathsAreConvertedAsUtf8) {
  const std::string path = CopyInto("Настройки «ü»");
  IQorFactory* factory = Load(path);
  ASSERT_NE(factory, nullptr);
  QorS8P narrow;
  ASSERT_EQ(factory->Get(QOR_GET_LIBRARY_PATH, &narrow), 0u);
  // The narrow path must come back byte for byte, and the wide one must be its UTF-16 form.
  EXPECT_EQ(std::string(narrow.data), path);
  QorU16P wide;
  ASSERT_EQ(factory->Get(QOR_GET_LIBRARY_PATH_UTF16, &wide), 0u);
  EXPECT_EQ(std::u16string(wide.data), win32::Utf8ToUtf16(path));
  ASSERT_EQ(Export<DllRegisterServerProc>("DllRegisterServer")(), S_OK);
  EXPECT_EQ(Value("path"), win32::Utf8ToUtf16(path));
}

TEST_F(SettingsModuleTest, PathThatIsNotUtf8FailsTheRegistration) {
  // The bytes FF and FE never occur in UTF-8. The file system takes them as plain bytes, so the
  // module loads, but its path has no UTF-16 form to register.
  const std::string path = CopyInto("bad\xff\xfe");
  ASSERT_NE(Load(path), nullptr) << win32::LastModuleLoadError();
  EXPECT_EQ(Export<DllRegisterServerProc>("DllRegisterServer")(), E_FAIL);
  // The failure must not leave a half-written key behind.
  EXPECT_FALSE(KeyExists(kKey));
}

}  // namespace
