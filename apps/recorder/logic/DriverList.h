// The drivers the recorder can work with, and the text of a board error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/QorDriverAccess.h"

namespace strommel {

// The installed drivers, in registry order, whose device offers continuous
// acquisition (capability 0x202). Each one is asked through a loader of its
// own (made by `loaders`), which is unloaded again: no driver stays loaded by
// the listing.
std::vector<std::string> ListRecordingDrivers(const QorDriverAccessFactory& loaders);

// The installed drivers' names, in registry order (empty when they cannot be
// listed).
std::vector<std::string> ListInstalledDrivers(const QorDriverAccessFactory& loaders);

// Whether the driver `name` offers continuous acquisition, asked through a
// loader of its own that is unloaded again.
bool DriverOffersContinuousAcquisition(const QorDriverAccessFactory& loaders, const std::string& name);

// "; [0x<code>] - <description>" with the description in the interface
// language (Russian when `russian`, else English), or "GetErrorDescription
// method failed!" in its place when there is none.
std::string FormatDeviceError(std::uint32_t code, bool russian);

}  // namespace strommel
