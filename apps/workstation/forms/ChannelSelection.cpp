/*
 * Keeps the choice of active channels in a popup's check boxes and holds that choice to the
 * grouping rule in force. Boxes for all kMaxChannels channels are made once; SetLayout then
 * decides how many show and how large a group is. A user's click runs BoxClick or AllClick, which
 * correct the ticks through SetBox and report an accepted change through Changed, while
 * SetSelection restores a saved list without reporting. The device record is held by reference, so
 * it must outlive the form.
 */
#include "apps/workstation/forms/ChannelSelection.h"

#include <new>
#include <string>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormBuilder.h"

namespace vandrel {

namespace {
constexpr int kBoxWidth = 40;
constexpr int kBoxHeight = 25;
}  // namespace

TFormChannelSelection::TFormChannelSelection(TComponent* AOwner, const DeviceInformation& device)
    : TForm(AOwner), device_(device) {
  SetName("FormChannelSelection");
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {});
  Bevel1->SetShape(bsFrame);
  Bevel1->SetStyle(bsRaised);
  Bevel1->SetAlign(alClient);
  allButton = vcl::Make<TSpeedButton>(this, this, "allButton", {10, 10, 40, 22}, "All");
  allButton->SetGroupIndex(1);
  allButton->SetAllowAllUp(true);
  allButton->OnClick = vcl::Handler(this, &TFormChannelSelection::AllClick);
  try {
    for (int i = 0; i < static_cast<int>(kMaxChannels); ++i) {
      TCheckBox* box = vcl::Make<TCheckBox>(this, this, "CheckBox" + std::to_string(i), {}, std::to_string(i));
      // Four boxes go to a row: box 5 sits in column 1 of row 1, so its left is 50 and its top is
      // the button's height plus 35.
      box->SetBounds((i % 4) * kBoxWidth + 10, allButton->Height() + (i / 4) * kBoxHeight + 10, kBoxWidth - 2, 17);
      box->SetTag(i);
      box->SetChecked(true);
      // Attached after the first tick, so that building the form does not run BoxClick.
      box->OnClick = vcl::Handler(this, &TFormChannelSelection::BoxClick);
      channelBoxes[static_cast<std::size_t>(i)] = box;
    }
  } catch (const std::bad_alloc&) {
    ::MessageBox(nullptr,
                 "Не хватило памяти для создания\nодного из компонентов приложения\n"
                 "There have not been enough memory\nto create some application's component\n"
                 "Es mangelte am Gedächtnis für die\nBildung eines der Komponenten der Anlage",
                 "Configure", MB_ICONERROR);
    // Terminate only asks the program to end, so the rethrow is needed to keep the caller from
    // using a half-built form.
    Application->Terminate();
    throw;
  }
  OnDeactivate = vcl::Handler(this, &TFormChannelSelection::FormDeactivate);
  SetLayout(kMaxChannels, 0);
}

void TFormChannelSelection::SetLayout(std::uint32_t count, int mode) {
  if (count > kMaxChannels) count = kMaxChannels;
  shownCount = static_cast<int>(count);
  groupMode = mode;
  for (int i = 0; i < static_cast<int>(kMaxChannels); ++i) channelBoxes[static_cast<std::size_t>(i)]->SetVisible(i < shownCount);
  SetClientWidth(std::min(shownCount, 4) * kBoxWidth + 10);
  // Adding 3 before dividing rounds the rows up: 5 channels need 2 rows, so the height is 50 plus
  // the button's height plus 15.
  SetClientHeight((shownCount + 3) / 4 * kBoxHeight + allButton->Height() + 15);
}

std::uint32_t TFormChannelSelection::CountSelected() const {
  std::uint32_t n = 0;
  // Boxes hidden by SetLayout keep their ticks, so only the first shownCount are counted.
  for (int i = 0; i < shownCount; ++i) n += channelBoxes[static_cast<std::size_t>(i)]->Checked() ? 1 : 0;
  return n;
}

bool TFormChannelSelection::Selected(int channel) const {
  return channel >= 0 && channel < static_cast<int>(kMaxChannels) &&
         channelBoxes[static_cast<std::size_t>(channel)]->Checked();
}

void TFormChannelSelection::SetBox(int index, bool checked) {
  TCheckBox* box = channelBoxes[static_cast<std::size_t>(index)];
  // The handler is taken off during the change because setting Checked in the VCL fires OnClick,
  // which would bring BoxClick back in.
  TNotifyEvent handler = box->OnClick;
  box->OnClick = nullptr;
  box->SetChecked(checked);
  box->OnClick = handler;
}

void TFormChannelSelection::Changed() {
  if (onChannelsChanged) onChannelsChanged();
}

void TFormChannelSelection::BoxClick(TObject* Sender) {
  auto* box = dynamic_cast<TCheckBox*>(Sender);
  if (box == nullptr) return;
  const int k = static_cast<int>(box->Tag());
  const int n = GroupSize();
  if (n > 1) {
    // One channel of each group stays chosen.
    if (!box->Checked()) {
      SetBox(k, true);
      return;
    }
    // Rounds down to the start of the group: channel 6 in groups of four gives 6 / 4 * 4 = 4.
    const int first = k / n * n;
    // Without free selection only the first channel of a group can be chosen, so a tick elsewhere
    // is taken back and nothing is reported.
    if (!device_.hasFreeChannelSelect) {
      if (k != first) SetBox(k, false);
      return;
    }
    for (int j = first; j < first + n; ++j) {
      if (j != k) SetBox(j, false);
    }
    Changed();
    return;
  }
  // The box has already changed when its click arrives, so a count of 0 means that the user
  // cleared the last one; it is ticked again.
  if (CountSelected() == 0) SetBox(k, true);
  Changed();
}

void TFormChannelSelection::AllClick(TObject* Sender) {
  allSelected = allSelected ? 0 : 1;
  allButton->SetDown(allSelected != 0);
  if (allSelected) {
    SelectAll();
    return;
  }
  for (int i = 1; i < static_cast<int>(kMaxChannels); ++i) SetBox(i, false);
  SetBox(0, true);
  Changed();
}

void TFormChannelSelection::SelectAll() {
  const int n = GroupSize();
  if (n == 1) {
    for (int i = 0; i < shownCount; ++i) SetBox(i, true);
  } else {
    for (int g = 0; g < shownCount / n; ++g) {
      for (int j = 0; j < n; ++j) SetBox(g * n + j, j == 0);
    }
  }
  Changed();
}

void TFormChannelSelection::SetSelection(const std::int32_t* values, std::uint32_t count) {
  if (values == nullptr || count == 0) return;
  if (count > kMaxChannels) count = kMaxChannels;
  std::array<std::int32_t, kMaxChannels> v{};
  std::copy(values, values + count, v.begin());
  const std::uint32_t n = static_cast<std::uint32_t>(GroupSize());
  if (n > 1) {
    for (std::uint32_t g = 0; g < count / n; ++g) {
      std::uint32_t chosen = 0;
      if (device_.hasFreeChannelSelect) {
        for (std::uint32_t j = 0; j < n; ++j) {
          if (v[g * n + j] != 0) {
            chosen = j;
            break;
          }
        }
      }
      // In pairs, {0, 1, 1, 1} becomes {0, 1, 1, 0} with free selection and {1, 0, 1, 0} without
      // it; a group with nothing chosen gets its first channel.
      for (std::uint32_t j = 0; j < n; ++j) v[g * n + j] = j == chosen ? 1 : 0;
    }
  }
  for (std::uint32_t i = 0; i < count; ++i) SetBox(static_cast<int>(i), v[i] != 0);
}

void TFormChannelSelection::FormDeactivate(TObject* Sender) {
  if (onDeactivated) onDeactivated();
  Hide();
}

}  // namespace vandrel
