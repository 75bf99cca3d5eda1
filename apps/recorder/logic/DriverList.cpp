/*
 * Probes the installed drivers for one capability and builds the text of a device error. One
 * loader gives the names and a fresh loader then serves each probe, so a driver that will not load
 * only drops out of the result and does not stop the listing.
 */
#include "apps/recorder/logic/DriverList.h"

#include <cstdio>
#include <memory>

#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace strommel {

namespace {

bool OffersContinuousAcquisition(QorDriverAccess& loader, const std::string& name) {
  IQorDevice* device = nullptr;
  if (loader.Device(name, &device) != 0 || device == nullptr) return false;
  // The capability code goes in through query and only the return code answers: 0 means offered,
  // while a refusal and a failed call both count as not offered.
  QorU32 query(QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE);
  return device->Get(QOR_GET_DEVICE_IS_CAPABLE, &query) == 0;
}

}  // namespace

std::vector<std::string> ListInstalledDrivers(const QorDriverAccessFactory& loaders) {
  std::vector<std::string> names;
  std::unique_ptr<QorDriverAccess> lister = loaders ? loaders() : nullptr;
  if (lister == nullptr || lister->List(&names) != 0) names.clear();
  return names;
}

bool DriverOffersContinuousAcquisition(const QorDriverAccessFactory& loaders, const std::string& name) {
  std::unique_ptr<QorDriverAccess> loader = loaders ? loaders() : nullptr;
  if (loader == nullptr) return false;
  const bool capable = OffersContinuousAcquisition(*loader, name);
  loader->Unload();
  return capable;
}

std::vector<std::string> ListRecordingDrivers(const QorDriverAccessFactory& loaders) {
  std::vector<std::string> capable;
  for (const std::string& name : ListInstalledDrivers(loaders)) {
    if (DriverOffersContinuousAcquisition(loaders, name)) capable.push_back(name);
  }
  return capable;
}

std::string FormatDeviceError(std::uint32_t code, bool russian) {
  char description[2048];
  // The buffer is read only after a result of 0, so text that was never filled in is not copied.
  const char* text = GetErrorDescription(code, description, sizeof description, russian ? 1 : 0) == 0
                         ? description
                         : "GetErrorDescription method failed!";
  char head[32];
  std::snprintf(head, sizeof head, "; [0x%x] - ", static_cast<unsigned>(code));
  return head + std::string(text);
}

}  // namespace strommel
