// The channel selection popup: one numbered check box per analog channel and
// an "All" button. It is the program's one store of the active channels: box i
// ticked means channel i is acquired, shown and saved.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "apps/workstation/logic/DeviceInformation.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TFormChannelSelection : public TForm {
 public:
  // `device` tells whether any channel of a group may be chosen.
  TFormChannelSelection(TComponent* AOwner, const DeviceInformation& device);

  TBevel* Bevel1;
  TSpeedButton* allButton;
  std::array<TCheckBox*, kMaxChannels> channelBoxes{};
  int shownCount = static_cast<int>(kMaxChannels);
  int groupMode = 0;  // 0 single channels, 1 pairs, 2 groups of four
  std::uint8_t allSelected = 0;

  // Shows the first `count` boxes and sizes the window for them.
  void SetLayout(std::uint32_t count, int mode);
  // Ticked boxes among those shown.
  std::uint32_t CountSelected() const;
  bool Selected(int channel) const;
  // Ticks the boxes from a saved list (one value per channel, grouped modes
  // normalised to one member per group); null or 0 does nothing.
  void SetSelection(const std::int32_t* values, std::uint32_t count);
  void SelectAll();

  void BoxClick(TObject* Sender);
  void AllClick(TObject* Sender);
  void FormDeactivate(TObject* Sender);

  // Set by the main window: the channels changed (a user's change), and the
  // popup went away (its channels button is released).
  std::function<void()> onChannelsChanged;
  std::function<void()> onDeactivated;

 private:
  // Changes a box from code, without running its click handler.
  void SetBox(int index, bool checked);
  void Changed();
  int GroupSize() const { return groupMode == 1 ? 2 : groupMode == 2 ? 4 : 1; }
  const DeviceInformation& device_;
};

}  // namespace vandrel
