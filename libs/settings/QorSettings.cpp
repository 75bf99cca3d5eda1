// The settings library module: its factory `StaticFactory`, which creates and
// owns the settings objects, its entry point and its registration.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libs/settings/QorSimpleConfig.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorFactory.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorTypes.h"

namespace {

constexpr char kLibraryName[] = "QorSimpleConfig";
constexpr char kInterfaceName[] = "IQorSimpleConfig";
// The UTF-16 names repeat the narrow ones for the wide get codes and the registry, so each pair
// has to be changed together.
constexpr char16_t kLibraryNameW[] = u"QorSimpleConfig";
constexpr char16_t kInterfaceNameW[] = u"IQorSimpleConfig";
constexpr std::uint32_t kApiVersionMajor = 2;
constexpr std::uint32_t kApiVersionMinor = 0;
// Repeats kApiVersionMajor and kApiVersionMinor as text; nothing derives one from the other.
constexpr char kApiVersion[] = "2.0";
constexpr char kLegalNotice[] = "Copyright (C) 2014 Ostwind LTD. All rights reserved.";
// Answers only the version text code. The numeric library version codes come from the module file
// instead.
constexpr char kVersionText[] = "1.0.15055.1332";
constexpr char kTitle[] = "Application settings library";
constexpr char kDescription[] = "Save and load settings in ini format";

struct FileVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t revision = 0;
};

// What the entry point learns about the module on process attach.
struct ModuleInformation {
  // Kept from process attach, so that registration can ask for the module's path later.
  HMODULE module = nullptr;
  // Get hands out pointers into these strings, so they must not change once clients can call the
  // factory.
  std::string path;  // UTF-8, as the file system names it
  std::u16string pathW;
  std::string fileName;
  std::u16string fileNameW;
  FileVersion version;
  // Not owned. It stays null until process attach has found the factory, and the registration
  // entry points answer E_FAIL while it is null.
  IQorFactory* factory = nullptr;
};

// The local static is built on first use, so the factory and the entry points share one record
// whatever the order of static initialisation.
ModuleInformation& Module() {
  static ModuleInformation information;
  return information;
}

// The file version from the module file's version information; zeros when it
// cannot be read.
FileVersion ReadFileVersion(const std::u16string& path) {
  FileVersion version;
  DWORD handle = 0;
  // The size call comes first because the block must be allocated before it is filled; size 0
  // means there is no version information to read.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return version;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return version;
  void* fixed = nullptr;
  UINT length = 0;
  // The path "\\" selects the root block, which holds the fixed file information. The length is
  // checked before the copy, as a shorter block would be read past its end.
  if (!VerQueryValueW(block.data(), u"\\", &fixed, &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return version;
  }
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, fixed, sizeof info);
  if (info.dwSignature != VS_FFI_SIGNATURE) return version;
  version.major = HIWORD(info.dwFileVersionMS);
  version.minor = LOWORD(info.dwFileVersionMS);
  // Each 32-bit word packs two numbers, the high half first: 0x3ACF0534 gives build 15055 and
  // revision 1332.
  version.build = HIWORD(info.dwFileVersionLS);
  version.revision = LOWORD(info.dwFileVersionLS);
  return version;
}

// Returns a new[] copy including the terminator, which the caller must release with delete[].
char16_t* NewText(const char16_t* text) {
  const std::size_t length = std::char_traits<char16_t>::length(text);
  auto* copy = new char16_t[length + 1];
  std::copy(text, text + length + 1, copy);
  return copy;
}

}  // namespace

// The base of the library factories.
class QorDllFactory : public IQorFactory {
 protected:
  constexpr QorDllFactory() = default;
  // Being protected, it keeps outside code from deleting a factory through this base.
  ~QorDllFactory() = default;
};

// Owns two kinds of settings objects: those handed to clients, listed in objects_, and one private
// object that lives from OnAttach to OnDetach and is never handed out. Clients see only interface
// pointers, and these also serve as the handles for freeing.
class Factory final : public QorDllFactory {
 public:
  constexpr Factory() = default;
  ~Factory() = default;

  std::uint32_t CreateInstance(const char* interfaceName, void** object, std::uint32_t) override {
    // The name is checked before the object pointer, so a null name counts as a wrong interface
    // even when object is null too.
    if (interfaceName == nullptr || std::strcmp(interfaceName, kInterfaceName) != 0) {
      return QOR_API_FACTORY_WRONGINTERFACE;
    }
    if (object == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
    *object = nullptr;
    QorSimpleConfig* created = nullptr;
    try {
      created = new QorSimpleConfig();
      objects_.push_back(created);
    } catch (...) {
      // If the list cannot grow, the new object has no owner yet and is deleted here; if creation
      // itself failed, created is still null and the delete does nothing.
      delete created;
      return QOR_API_FACTORY_CANTCREATEINSTANCE;
    }
    *object = created->Interface();
    return 0;
  }

  std::uint32_t FreeInstance(void** object) override {
    if (object == nullptr || *object == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
    // Compares interface addresses, the same values CreateInstance gave out, and never
    // dereferences the caller's pointer. A foreign pointer, or a stale one whose address is no
    // longer listed, is therefore just not found.
    const auto found = std::find_if(objects_.begin(), objects_.end(), [object](QorSimpleConfig* listed) {
      return static_cast<void*>(listed->Interface()) == *object;
    });
    if (found == objects_.end()) return QOR_API_OBJECT_REFERENCENOTFOUND;
    delete *found;
    *object = nullptr;
    // Erasing the entry completes the release; left in the list, the deleted object would be used
    // by the next search.
    objects_.erase(found);
    return 0;
  }

  std::uint32_t FreeAllInstances() override {
    // Each round removes the front entry, so the loop ends. Only the local copy of the pointer is
    // set to null; pointers still held by clients are left dangling.
    while (!objects_.empty()) {
      void* first = objects_.front()->Interface();
      FreeInstance(&first);
    }
    return 0;
  }

  // The type of the value picks the Answer overload, and with it the record type the caller must
  // pass: a number needs QorU32, narrow text QorS8P and UTF-16 text QorU16P. Text answers point to
  // constants or to the module record, so the caller must not free them.
  std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) override {
    const ModuleInformation& module = Module();
    switch (code) {
      case QOR_GET_API_VERSION_MAJOR: return Answer(parameter, kApiVersionMajor);
      case QOR_GET_API_VERSION_MINOR: return Answer(parameter, kApiVersionMinor);
      case QOR_GET_API_VERSION: return Answer(parameter, kApiVersion);
      case QOR_GET_API_COPYRIGHT: return Answer(parameter, kLegalNotice);
      // The four version numbers are 0 when the module file's version information could not be
      // read.
      case QOR_GET_LIBRARY_VERSION_MAJOR: return Answer(parameter, module.version.major);
      case QOR_GET_LIBRARY_VERSION_MINOR: return Answer(parameter, module.version.minor);
      case QOR_GET_LIBRARY_VERSION_REVISION: return Answer(parameter, module.version.revision);
      case QOR_GET_LIBRARY_VERSION_BUILD: return Answer(parameter, module.version.build);
      case QOR_GET_LIBRARY_INTERFACE_NAME: return Answer(parameter, kInterfaceName);
      case QOR_GET_LIBRARY_INTERFACE_NAME_UTF16: return Answer(parameter, kInterfaceNameW);
      case QOR_GET_LIBRARY_NAME: return Answer(parameter, kLibraryName);
      case QOR_GET_LIBRARY_NAME_UTF16: return Answer(parameter, kLibraryNameW);
      case QOR_GET_LIBRARY_PATH: return Answer(parameter, module.path.c_str());
      case QOR_GET_LIBRARY_PATH_UTF16: return Answer(parameter, module.pathW.c_str());
      case QOR_GET_LIBRARY_FILE_NAME: return Answer(parameter, module.fileName.c_str());
      case QOR_GET_LIBRARY_FILE_NAME_UTF16: return Answer(parameter, module.fileNameW.c_str());
      case QOR_GET_LIBRARY_VERSION_TEXT: return Answer(parameter, kVersionText);
      case QOR_GET_LIBRARY_TITLE: return Answer(parameter, kTitle);
      case QOR_GET_LIBRARY_DESCRIPTION: return Answer(parameter, kDescription);
      // An unknown code leaves the caller's record untouched.
      default: return QOR_API_FUNCTION_GETCODENOTDEFINED;
    }
  }

  // Answers true even when the private object could not be created, so that this does not stop the
  // module from loading.
  bool OnAttach() override {
    try {
      private_ = new QorSimpleConfig();
      // The result is ignored on purpose of the contract: QorSimpleConfig::Attach answers
      // QOR_API_FUNCTION_NOTDEFINED, which is no failure here.
      private_->Attach();
    } catch (...) {
      private_ = nullptr;
    }
    return true;
  }

  bool OnDetach() override {
    // Releases whatever clients have not freed; their interface pointers are invalid from here on.
    FreeAllInstances();
    if (private_ != nullptr) {
      private_->Detach();
      delete private_;
      // The null makes a repeated detach skip the private object.
      private_ = nullptr;
    }
    return true;
  }

  // These three return a fresh array on every call, which the caller releases with delete[], as
  // RegistryNames does.
  char16_t* GetRegistryBranch() override { return NewText(QOR_BRANCH_BASE_LIBRARY_W); }
  char16_t* GetLibraryName() override { return NewText(kLibraryNameW); }
  char16_t* GetUIName() override { return NewText(kInterfaceNameW); }

 private:
  static std::uint32_t Answer(QorBaseType* parameter, std::uint32_t value) {
    // The check must come before the cast, since the record's real type is known only to the
    // caller. A non-zero result goes back unchanged and nothing is written.
    if (const std::uint32_t error = QorCheckRecord<QorU32>(parameter)) return error;
    static_cast<QorU32*>(parameter)->data = value;
    return 0;
  }
  static std::uint32_t Answer(QorBaseType* parameter, const char* text) {
    if (const std::uint32_t error = QorCheckRecord<QorS8P>(parameter)) return error;
    // Stores the pointer, not a copy, so the text must outlive the call.
    static_cast<QorS8P*>(parameter)->data = text;
    return 0;
  }
  static std::uint32_t Answer(QorBaseType* parameter, const char16_t* text) {
    if (const std::uint32_t error = QorCheckRecord<QorU16P>(parameter)) return error;
    static_cast<QorU16P*>(parameter)->data = text;
    return 0;
  }

  QorSimpleConfig* private_ = nullptr;
  // The objects handed to clients, in order of creation. An object is listed exactly as long as it
  // is alive.
  std::vector<QorSimpleConfig*> objects_;
};

namespace {

// The factory's own branch and library names.
std::pair<std::u16string, std::u16string> RegistryNames(IQorFactory& factory) {
  // Copies both texts into strings and frees the arrays at once, so that callers have nothing to
  // release.
  char16_t* branch = factory.GetRegistryBranch();
  char16_t* library = factory.GetLibraryName();
  std::pair<std::u16string, std::u16string> names(branch, library);
  delete[] branch;
  delete[] library;
  return names;
}

}  // namespace

QOR_STATIC_FACTORY(Factory)

QOR_DLL_MAIN(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    ModuleInformation& module = Module();
    switch (reason) {
      case DLL_PROCESS_ATTACH: {
        module.module = instance;
        // Looks the factory up by its exported name in this very module. Without it there is
        // nothing to serve, and attach fails.
        module.factory = static_cast<Factory*>(GetProcAddress(instance, "StaticFactory"));
        if (module.factory == nullptr) return FALSE;
        module.path = win32::ModuleFileName(instance);
        if (module.path.empty()) return FALSE;
        module.pathW = win32::Utf8ToUtf16(module.path);
        // Takes what follows the last slash: "/opt/app/libx.so" gives "libx.so", and a path
        // without a slash is used whole.
        const std::size_t slash = module.path.rfind('/');
        module.fileName = slash == std::string::npos ? module.path : module.path.substr(slash + 1);
        module.fileNameW = win32::Utf8ToUtf16(module.fileName);
        // Zeros do not stop the attach. The record is complete before OnAttach runs, as the
        // factory reads it in Get.
        module.version = ReadFileVersion(module.pathW);
        return module.factory->OnAttach() ? TRUE : FALSE;
      }
      case DLL_PROCESS_DETACH:
        return module.factory != nullptr && module.factory->OnDetach() ? TRUE : FALSE;
      default:
        // Thread notifications need no work.
        return TRUE;
    }
  } catch (...) {
    // No exception may leave the entry point; on attach, FALSE makes the load fail.
    return FALSE;
  }
}

QOR_DLL_REGISTER_SERVER() {
  try {
    const ModuleInformation& module = Module();
    if (module.factory == nullptr) return E_FAIL;
    const std::string path = win32::ModuleFileName(module.module);
    const std::u16string pathW = win32::Utf8ToUtf16(path);
    // A path that does not convert both ways (not UTF-8) cannot be registered.
    if (path.empty() || win32::Utf16ToUtf8(pathW) != path) return E_FAIL;

    const FileVersion version = ReadFileVersion(pathW);
    // Four numbers of up to ten digits, three stops and the terminator need 44 characters, so the
    // text is never cut.
    char versionText[64];
    std::snprintf(versionText, sizeof versionText, "%u.%u.%u.%u", version.major, version.minor, version.build,
                  version.revision);

    char16_t* uiName = module.factory->GetUIName();
    const std::u16string ui(uiName);
    delete[] uiName;
    const auto [branch, library] = RegistryNames(*module.factory);
    return win32::RegisterModuleKey(branch, library,
                                    {{u"path", pathW}, {u"UIName", ui}, {u"Version", win32::Utf8ToUtf16(versionText)}});
  } catch (...) {
    return E_FAIL;
  }
}

QOR_DLL_UNREGISTER_SERVER() {
  try {
    const ModuleInformation& module = Module();
    if (module.factory == nullptr) return E_FAIL;
    const auto [branch, library] = RegistryNames(*module.factory);
    // The value names must match those written at registration; a value added there has to be
    // listed here as well.
    return win32::UnregisterModuleKey(branch, library, {u"path", u"UIName", u"Version"});
  } catch (...) {
    return E_FAIL;
  }
}
