// The gains popup: a scrolling column of rows, one per channel (or one row for
// all channels), each with the device's gain coefficients.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "apps/workstation/forms/FrameGains.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Frames.h"

namespace vandrel {

class TFormGains : public TForm {
 public:
  explicit TFormGains(TComponent* AOwner);
  ~TFormGains() override;

  TBevel* Bevel1;
  TScrollBox* ScrollBox1;
  std::vector<TFrameGains*> rows;  // row i belongs to channel i
  // Set by the main window: the popup was hidden (its gains button goes up).
  std::function<void(TFormGains*)> onHide;

  // Keeps `count` rows: extra rows are freed, missing ones are added with the
  // change handler on their list (whose tag is the row's channel).
  void SetFrameCount(std::uint32_t count, const TNotifyEvent& changeHandler);
  // "Канал i"/"Channel i" on every row, or "Все каналы"/"All channels" on
  // the first one only.
  void SetLabels(int language, bool perChannel);
  int CountVisibleRows() const;
  // Shows the popup beside an anchor (screen coordinates of a button's top
  // right corner, the button's width and height): above it when there is
  // room for two rows, else below; to the left near the screen's right edge.
  // False when there are no rows.
  bool ShowAt(POINT anchor, int w, int h);

  void FormHide(TObject* Sender);
  void FormDeactivate(TObject* Sender);
};

}  // namespace vandrel
