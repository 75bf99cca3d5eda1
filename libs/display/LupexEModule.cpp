// The LupexE component library: its factory, exported as StaticFactory, and
// the entry points of the shared component scheme.
#include "libs/display/LupexEView.h"
#include "libs/display/LupexModule.h"

namespace {

struct LupexETraits : lupex::IlupexeTraits<lupex::LupexEView> {
  static constexpr const char* kLibraryName = "LUPEXE";
};

}  // namespace

QOR_STATIC_FACTORY(lupex::DisplayFactory<LupexETraits>)
QOR_COMPONENT_ENTRY_POINTS
