/*
 * Keeps a column of gain rows whose index is the channel number and places the popup beside its
 * button. SetFrameCount has to make the rows before SetLabels or ShowAt has anything to work on.
 * Losing the focus hides the form, and hiding it reports through onHide.
 */
#include "apps/workstation/forms/Gains.h"

#include <algorithm>
#include <string>

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TFormGains::TFormGains(TComponent* AOwner) : TForm(AOwner) {
  SetName("FormGains");
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetClientWidth(201);
  SetClientHeight(179);
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {});
  Bevel1->SetShape(bsFrame);
  Bevel1->SetStyle(bsRaised);
  Bevel1->SetAlign(alClient);
  ScrollBox1 = vcl::Make<TScrollBox>(this, this, "ScrollBox1", {3, 3, 195, 173});
  ScrollBox1->SetBorderStyle(bsNone);
  OnHide = vcl::Handler(this, &TFormGains::FormHide);
  OnDeactivate = vcl::Handler(this, &TFormGains::FormDeactivate);
}

TFormGains::~TFormGains() {
  // The form owns each row as well; the VCL takes a deleted component off its owner's list, so it
  // is not freed twice.
  for (TFrameGains* row : rows) delete row;
  rows.clear();
}

void TFormGains::SetFrameCount(std::uint32_t count, const TNotifyEvent& changeHandler) {
  // Rows go from the end, so those that stay keep their channel numbers and tags.
  while (rows.size() > count) {
    delete rows.back();
    rows.pop_back();
  }
  for (std::uint32_t j = static_cast<std::uint32_t>(rows.size()); j < count; ++j) {
    auto* row = new TFrameGains(this);
    // The frame's constructor names every row FrameGains, so each is renamed before the next is
    // made: one owner cannot hold two components of the same name.
    row->SetName("FrameGains" + std::to_string(j));
    row->SetParent(ScrollBox1);
    row->SetLeft(0);
    row->SetTop(row->Height() * static_cast<int>(j));
    row->SetVisible(true);
    row->ComboBox1->SetTag(static_cast<INT_PTR>(j));
    row->ComboBox1->OnChange = changeHandler;
    rows.push_back(row);
  }
}

void TFormGains::SetLabels(int language, bool perChannel) {
  if (perChannel) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i]->Label1->SetCaption((language == 1 ? "Канал " : "Channel ") + std::to_string(i));
    }
  } else if (!rows.empty()) {
    rows[0]->Label1->SetCaption(language == 1 ? "Все каналы" : "All channels");
  }
}

int TFormGains::CountVisibleRows() const {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](TFrameGains* r) { return r->Visible(); }));
}

bool TFormGains::ShowAt(POINT anchor, int w, int h) {
  if (rows.empty() || rows[0] == nullptr) return false;
  const int r = rows[0]->Height();
  const int n = CountVisibleRows();
  const bool above = (anchor.y - h) > 2 * r;
  int k = above ? (anchor.y - 12) / r : (Screen->Height() - w) / r;
  // At most eight rows show at once and the rest scroll. Above an anchor at y 200, with 16 rows of
  // 23 pixels, (200 - 12) / 23 gives 8 rows.
  k = std::min({k, n, 8});
  const int rowWidth = rows[0]->Width();
  ScrollBox1->SetBounds(3, 3, ScrollBox1->Width(), ScrollBox1->Height());
  ScrollBox1->SetClientWidth(rowWidth);
  ScrollBox1->SetClientHeight(k * r);
  SetClientWidth(ScrollBox1->Width() + 6);
  SetClientHeight(ScrollBox1->Height() + 6);
  // Width() and Height() are read only after the client size is set, so the position fits the new
  // size.
  const int left = anchor.x + rowWidth < Screen->Width() - 12 ? anchor.x : anchor.x - Width() - w;
  const int top = above ? anchor.y - Height() : anchor.y + h;
  SetBounds(left, top, Width(), Height());
  Show();
  return true;
}

void TFormGains::FormHide(TObject* Sender) {
  if (onHide) onHide(this);
}

void TFormGains::FormDeactivate(TObject* Sender) { Hide(); }

}  // namespace vandrel
