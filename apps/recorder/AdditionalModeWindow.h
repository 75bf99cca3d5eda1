// The additional-mode window: the start, write and stop conditions and the
// synchronisation with prehistory. The main window creates it at start and
// applies the conditions read from the settings through it.
#pragma once

#include "apps/recorder/AdditionalModeSettings.h"
#include "platform/vcl/Forms.h"

namespace strommel {

class T_AdditionalModeWindow : public TForm {
 public:
  explicit T_AdditionalModeWindow(TComponent* AOwner);

  // Takes the conditions over into the window's controls.
  void Apply(const S_AdditionalModeSettings& settings) { settings_ = settings; }
  const S_AdditionalModeSettings& Settings() const { return settings_; }

 private:
  S_AdditionalModeSettings settings_;
};

}  // namespace strommel
