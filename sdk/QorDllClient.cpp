/*
 * Turns a component name into an interface: the registry gives the module's path, LoadLibraryW
 * loads the module, and its exported factory creates the object. The three public interface
 * getters differ only in the group, entry name and interface name they pass to Request, which
 * reuses a loaded entry or calls LoadDll for a new one. Entries keep their modules loaded, and
 * with them the code behind the created objects, until FreeAll.
 */
#include "sdk/QorDllClient.h"

#include "platform/win32/WinError.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorFactory.h"
#include "sdk/QorErrors.h"

namespace {

// The names are ASCII: each byte becomes one UTF-16 unit.
std::u16string Widen(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char c : text) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

// Keeps the low byte of each unit, which undoes Widen for units up to 0xFF.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    out.push_back(static_cast<char>(*text & 0xFF));
  }
  return out;
}

// Joins the parts with backslashes: "Ostwind LTD", "Drivers", "2.0" gives SOFTWARE\Ostwind
// LTD\Drivers\2.0.
std::string KeyPath(std::initializer_list<const char*> parts) {
  std::string path = "SOFTWARE";
  for (const char* part : parts) {
    path += '\\';
    path += part;
  }
  return path;
}

}  // namespace

QorDllClient::~QorDllClient() { FreeAll(); }

std::uint32_t QorDllClient::LoadDll(const char* company, const char* group, const char* version, const char* name,
                                    const char* exportName) {
  if (company == nullptr || group == nullptr || version == nullptr || name == nullptr || exportName == nullptr) {
    return QOR_API_PARAMETER_ZEROADDRESS;
  }
  const std::u16string keyPath = Widen(KeyPath({company, group, version, name}));
  std::u16string path;
  DWORD type = REG_NONE;
  LSTATUS r;
  {
    win32::RegKey key;
    r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.receive());
    if (r != ERROR_SUCCESS) {
      // The low 16 bits carry the Windows error beside the SDK code: a missing key adds
      // ERROR_FILE_NOT_FOUND, 2.
      return QOR_API_REGISTRY_KEYNOTFOUND | (static_cast<std::uint32_t>(r) & 0xFFFF);
    }
    // The value is read whole: a module path is not limited to 256 bytes here.
    r = win32::RegQueryString(key.get(), u"path", path, &type);
  }
  if (r != ERROR_SUCCESS) {
    return QOR_API_REGISTRY_PATHNOTFOUND | (static_cast<std::uint32_t>(r) & 0xFFFF);
  }
  // The read itself succeeded here, so there is no Windows error to add.
  if (type != REG_SZ) {
    return QOR_API_REGISTRY_PATHNOTFOUND;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    return QOR_API_DLL_NOTLOADED | (GetLastError() & 0xFFFF);
  }
  void* factory = GetProcAddress(module, exportName);
  if (factory == nullptr) {
    // Read before FreeLibrary, which may overwrite the thread's last error.
    const DWORD error = GetLastError();
    FreeLibrary(module);
    return QOR_API_DLL_NOSTATICFACTORY | (error & 0xFFFF);
  }
  // The export is the factory object itself, not a function that returns one, so its address is
  // cast and never called.
  entries_.push_back(std::make_unique<IFDIC>(IFDIC{module, static_cast<IQorFactory*>(factory), name}));
  return QOR_API_SUCCESS;
}

std::uint32_t QorDllClient::Request(const QorDllInterfaceKey* key, const std::string& entryName, const char* group,
                                    const std::string& interfaceName) {
  // The first pass searches the loaded entries and, on a miss, loads the module; the second finds
  // the entry LoadDll has just appended. A failed load returns at once with its own code.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const auto& entry : entries_) {
      if (entry->name == entryName) {
        // Handed out before the object is created, so the caller gets the factory even when
        // CreateInstance refuses the interface name.
        if (key->factory != nullptr) {
          *key->factory = entry->factory;
        }
        return entry->factory->CreateInstance(interfaceName.c_str(), key->object, key->parameter);
      }
    }
    if (attempt == 0) {
      const std::uint32_t r =
          LoadDll(QOR_COMPANY_KEY, group, QOR_REGISTRY_VERSION, entryName.c_str(), QOR_FACTORY_EXPORT);
      if (r != QOR_API_SUCCESS) {
        return r;
      }
    }
  }
  return QOR_API_UNDEFINEDERROR;  // not reached: the entry was just appended
}

std::uint32_t QorDllClient::GetLibraryInterface(const QorDllInterfaceKey* key, const char* interfaceName) {
  if (key == nullptr || key->name == nullptr) {
    return QOR_API_PARAMETER_ZEROADDRESS;
  }
  std::string wanted = interfaceName != nullptr ? interfaceName : "";
  if (wanted.empty()) {
    wanted = std::string("I") + key->name;
  }
  return Request(key, key->name, QOR_GROUP_BASE_LIBRARY, wanted);
}

std::uint32_t QorDllClient::GetDeviceInterface(const QorDllInterfaceKey* key) {
  if (key == nullptr || key->name == nullptr) {
    return QOR_API_PARAMETER_ZEROADDRESS;
  }
  return Request(key, key->name, QOR_GROUP_DRIVERS, "IQorDevice");
}

std::uint32_t QorDllClient::GetKPXInterface(const QorDllInterfaceKey* key) {
  if (key == nullptr || key->name == nullptr) {
    return QOR_API_PARAMETER_ZEROADDRESS;
  }
  // The prefix serves twice: it leads LoadDll one key level deeper, below the version, and it
  // keeps the entry apart from a library of the same name.
  return Request(key, std::string("KPX\\") + key->name, QOR_GROUP_BASE_LIBRARY, "IKPX");
}

std::uint32_t QorDllClient::GetList(std::vector<std::string>* out, int kind) {
  if (out == nullptr) {
    return QOR_API_PARAMETER_ZEROADDRESS;
  }
  out->clear();
  std::string path;
  if (kind == QOR_LIST_LIBRARIES) {
    path = KeyPath({QOR_COMPANY_KEY, QOR_GROUP_BASE_LIBRARY, QOR_REGISTRY_VERSION});
  } else if (kind == QOR_LIST_KPX) {
    path = KeyPath({QOR_COMPANY_KEY, QOR_GROUP_BASE_LIBRARY, QOR_REGISTRY_VERSION, "KPX"});
  } else {
    path = KeyPath({QOR_COMPANY_KEY, QOR_GROUP_DRIVERS, QOR_REGISTRY_VERSION});
  }
  win32::RegKey key;
  const LSTATUS r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(path).c_str(), 0, KEY_READ, key.receive());
  if (r != ERROR_SUCCESS) {
    return QOR_API_REGISTRY_KEYNOTFOUND | (static_cast<std::uint32_t>(r) & 0xFFFF);
  }
  char16_t name[1024 + 1];
  for (DWORD index = 0;; ++index) {
    // Set again for each name, because RegEnumKeyExW replaces the buffer size with the length of
    // the name it returned.
    DWORD size = 1024 + 1;
    if (RegEnumKeyExW(key.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    out->push_back(Narrow(name));
  }
  return QOR_API_SUCCESS;
}

std::uint32_t QorDllClient::FreeAll() {
  for (const auto& entry : entries_) {
    // Gives back the one module reference that LoadDll took for this entry; with the list cleared,
    // a later request loads the module afresh.
    FreeLibrary(entry->module);
  }
  entries_.clear();
  return QOR_API_SUCCESS;
}
