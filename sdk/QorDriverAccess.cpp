/*
 * Implements the driver seam on one QorDllClient, fixing the group to the device drivers. Load and
 * Device share the client's entries, so a driver loaded by either serves the other until Unload.
 */
#include "sdk/QorDriverAccess.h"

#include "sdk/QorErrors.h"

std::uint32_t QorInstalledDrivers::List(std::vector<std::string>* names) {
  return QorDllClient::GetList(names, QOR_LIST_DRIVERS);
}

std::uint32_t QorInstalledDrivers::Load(const std::string& name) {
  // LoadDll appends an entry on every success without looking for an existing one, so the check is
  // made here.
  for (const auto& entry : client_.Entries()) {
    if (entry->name == name) return QOR_API_SUCCESS;
  }
  return client_.LoadDll(QOR_COMPANY_KEY, QOR_GROUP_DRIVERS, QOR_REGISTRY_VERSION, name.c_str(), QOR_FACTORY_EXPORT);
}

std::uint32_t QorInstalledDrivers::Device(const std::string& name, IQorDevice** device) {
  if (device == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
  *device = nullptr;
  void* object = nullptr;
  QorDllInterfaceKey key(name.c_str(), &object);
  const std::uint32_t r = client_.GetDeviceInterface(&key);
  if (r == QOR_API_SUCCESS) *device = static_cast<IQorDevice*>(object);
  return r;
}

void QorInstalledDrivers::Unload() { client_.FreeAll(); }

QorDriverAccessFactory QorInstalledDrivers::Factory() {
  return [] { return std::make_unique<QorInstalledDrivers>(); };
}
