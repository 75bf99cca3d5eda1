// The run-time loader of the suite's components: finds a module in the
// registry by name, loads it, keeps it loaded and asks its exported factory
// (`StaticFactory`, an IQorFactory) for an interface.
//
// Registry keys, under HKEY_LOCAL_MACHINE, value "path" (REG_SZ, the module's
// full path):
//   SOFTWARE\Ostwind LTD\Base library\2.0\<library>       libraries
//   SOFTWARE\Ostwind LTD\Drivers\2.0\<device>             device drivers
//   SOFTWARE\Ostwind LTD\Base library\2.0\KPX\<module>    algorithm modules
//
// A client is used by one thread. Interfaces created through it are invalid
// once their module is unloaded (FreeAll or the client's destruction).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

class IQorFactory;

inline constexpr const char* QOR_COMPANY_KEY = "Ostwind LTD";
inline constexpr const char* QOR_GROUP_DRIVERS = "Drivers";
inline constexpr const char* QOR_GROUP_BASE_LIBRARY = "Base library";
inline constexpr const char* QOR_REGISTRY_VERSION = "2.0";
inline constexpr const char* QOR_FACTORY_EXPORT = "StaticFactory";

// The registry branches below SOFTWARE under which the modules register
// themselves: company, group and version joined.
inline constexpr const char* QOR_BRANCH_BASE_LIBRARY = "Ostwind LTD\\Base library\\2.0";
inline constexpr const char* QOR_BRANCH_DRIVERS = "Ostwind LTD\\Drivers\\2.0";
// The display libraries register under version 1.0 (the programs look under 2.0).
inline constexpr const char* QOR_BRANCH_DISPLAY_LIBRARY = "Ostwind LTD\\Base library\\1.0";
inline constexpr const char16_t* QOR_BRANCH_BASE_LIBRARY_W = u"Ostwind LTD\\Base library\\2.0";
inline constexpr const char16_t* QOR_BRANCH_DRIVERS_W = u"Ostwind LTD\\Drivers\\2.0";

// Kinds of GetList: libraries, algorithm modules, and (any other value)
// device drivers.
inline constexpr int QOR_LIST_LIBRARIES = 1;
inline constexpr int QOR_LIST_KPX = 2;
inline constexpr int QOR_LIST_DRIVERS = 0;

// A request to the loader; it owns nothing.
struct QorDllInterfaceKey {
  const char* name;        // library, device or module name: the last key component
  void** object;           // receives the created interface
  IQorFactory** factory;   // when not null, receives the module's factory
  std::uint32_t parameter; // passed unchanged to the factory

  QorDllInterfaceKey(const char* name, void** object, IQorFactory** factory = nullptr, std::uint32_t parameter = 0)
      : name(name), object(object), factory(factory), parameter(parameter) {}
};

class QorDllClient {
 public:
  // One loaded module.
  struct IFDIC {
    HMODULE module;
    IQorFactory* factory;  // the module's exported StaticFactory
    std::string name;      // the name it was requested by ("KPX\" + name for algorithm modules)
  };

  QorDllClient() = default;
  ~QorDllClient();
  QorDllClient(const QorDllClient&) = delete;
  QorDllClient& operator=(const QorDllClient&) = delete;

  // Loads the module registered under SOFTWARE\company\group\version\name and
  // appends its entry. Does not look at the loaded modules.
  std::uint32_t LoadDll(const char* company, const char* group, const char* version, const char* name,
                        const char* exportName);
  // An empty interface name stands for "I" + key->name.
  std::uint32_t GetLibraryInterface(const QorDllInterfaceKey* key, const char* interfaceName = "");
  std::uint32_t GetDeviceInterface(const QorDllInterfaceKey* key);
  std::uint32_t GetKPXInterface(const QorDllInterfaceKey* key);
  // The names installed in a group (subkeys in registry order).
  static std::uint32_t GetList(std::vector<std::string>* out, int kind);
  // Unloads every module and empties the list; always 0.
  std::uint32_t FreeAll();

  // The loaded modules, in load order.
  const std::vector<std::unique_ptr<IFDIC>>& Entries() const { return entries_; }

 private:
  std::uint32_t Request(const QorDllInterfaceKey* key, const std::string& entryName, const char* group,
                        const std::string& interfaceName);

  std::vector<std::unique_ptr<IFDIC>> entries_;
};
