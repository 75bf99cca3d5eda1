// The LupexE1 component library (the bitmap renderer): its factory, exported
// as StaticFactory, and the entry points of the shared component scheme.
#include "libs/display/LupexE1Surface.h"
#include "libs/display/LupexE1View.h"
#include "libs/display/LupexModule.h"

namespace {

struct LupexE1Traits : lupex::IlupexeTraits<lupex::LupexE1View> {
  static constexpr const char* kLibraryName = "LUPEXE1";
  // The palette of the 8-bit path lives as long as the library.
  static void OnDetach() { lupex::ReleaseSharedPalette(); }
};

}  // namespace

QOR_STATIC_FACTORY(lupex::DisplayFactory<LupexE1Traits>)
QOR_COMPONENT_ENTRY_POINTS
