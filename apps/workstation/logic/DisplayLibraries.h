// The display and spectrum libraries of the main window: one library handle
// each and the object made through it. Main thread only.
#pragma once

#include "apps/common/components/ComponentLibrary.h"
#include "libs/display/LupexTypes.h"
#include "libs/spectrum/ISigmork.h"

namespace vandrel {

class DisplayLibraries {
 public:
  DisplayLibraries() = default;
  DisplayLibraries(const DisplayLibraries&) = delete;
  DisplayLibraries& operator=(const DisplayLibraries&) = delete;
  ~DisplayLibraries() { Release(); }

  // "LUPEXE" into Display and "LUPEXE1" into Display1 (null when a library
  // or its object is missing). True when at least one of them exists.
  bool LoadDisplays();
  // "Sigmork" into Spectrum (null when missing).
  bool LoadSpectrum();
  // Releases the objects, then unloads the libraries; the pointers are null
  // afterwards.
  void Release();

  ComponentLibraryHandle DisplayHandle;
  ComponentLibraryHandle Display1Handle;
  ComponentLibraryHandle SpectrumHandle;
  ILUPEXE* Display = nullptr;
  ILUPEXE* Display1 = nullptr;
  ISIGMORK* Spectrum = nullptr;
};

}  // namespace vandrel
