#include "apps/workstation/logic/DisplayLibraries.h"

namespace vandrel {

bool DisplayLibraries::LoadDisplays() {
  Display = static_cast<ILUPEXE*>(LoadComponentInterface(&DisplayHandle, u"LUPEXE", "ILUPEXE"));
  Display1 = static_cast<ILUPEXE*>(LoadComponentInterface(&Display1Handle, u"LUPEXE1", "ILUPEXE"));
  return Display != nullptr || Display1 != nullptr;
}

bool DisplayLibraries::LoadSpectrum() {
  // The spectrum library registers its key as "SIGMORK": key names compare
  // without regard to case, and so does its factory with "ISigmork".
  Spectrum = static_cast<ISIGMORK*>(LoadComponentInterface(&SpectrumHandle, u"Sigmork", "ISigmork"));
  return Spectrum != nullptr;
}

void DisplayLibraries::Release() {
  if (Display != nullptr) Display->Release();
  if (Display1 != nullptr) Display1->Release();
  if (Spectrum != nullptr) Spectrum->Release();
  Display = nullptr;
  Display1 = nullptr;
  Spectrum = nullptr;
  UnloadComponentLibrary(&DisplayHandle);
  UnloadComponentLibrary(&Display1Handle);
  UnloadComponentLibrary(&SpectrumHandle);
}

}  // namespace vandrel
