// The Lupex component library (the older display library): its factory,
// exported as StaticFactory, and the entry points of the shared component
// scheme.
#include "libs/display/LupexModule.h"
#include "libs/display/LupexView.h"

namespace {

struct LupexTraits {
  using Interface = ILUPEX;
  using Object = lupex::LupexView;
  using Parameter = LupexStyle;
  static bool Accepts(const char* name) { return qor::component::NameMatches(name, {"ILUPEX", "ILUPEX1"}); }
  static constexpr const char* kLibraryName = "LUPEX";
  static constexpr const char* kUIName = "ILUPEX, ILUPEX1";
};

}  // namespace

QOR_STATIC_FACTORY(lupex::DisplayFactory<LupexTraits>)
QOR_COMPONENT_ENTRY_POINTS
