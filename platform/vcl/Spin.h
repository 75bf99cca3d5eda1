// Spin edits and gauges (the sample components the workstation uses).
#pragma once

#include "platform/vcl/Controls.h"

class QSpinBox;

// A number field with arrows. Setting Value from code runs OnChange when it changes. With
// MinValue equal to MaxValue the value has no limits.
class QOR_PLATFORM_API TCSpinEdit : public TWinControl {
 public:
  explicit TCSpinEdit(TComponent* AOwner);
  int Value() const { return value_; }
  void SetValue(int v);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetMinValue(int v);
  void SetMaxValue(int v);
  int Increment() const { return increment_; }
  void SetIncrement(int v);
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool e);
  // Steps as the arrows do.
  void StepUp() { SetValue(value_ + increment_); }
  void StepDown() { SetValue(value_ - increment_); }
  TNotifyEvent OnChange;
  QSpinBox* SpinBox() const { return spin_; }

 protected:
  std::string GetText() const override;
  void ApplyText(const std::string& text) override;
  void ApplyColor() override;

 private:
  int Clamp(int v) const;
  void Show();
  QSpinBox* spin_;
  int value_ = 0, min_ = 0, max_ = 0, increment_ = 1;
  bool editorEnabled_ = true;
};
using TSpinEdit = TCSpinEdit;

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

// A progress gauge drawn with its own colours, with the percentage as text.
class QOR_PLATFORM_API TCGauge : public TControl {
 public:
  explicit TCGauge(TComponent* AOwner);
  int Progress() const { return progress_; }
  void SetProgress(int p);
  void AddProgress(int delta) { SetProgress(progress_ + delta); }
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetMinValue(int v);
  void SetMaxValue(int v);
  int PercentDone() const;
  TGaugeKind Kind() const { return kind_; }
  void SetKind(TGaugeKind k);
  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor c);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor c);
  bool ShowText() const { return showText_; }
  void SetShowText(bool s);
  bool HandleEvent(QObject* watched, QEvent* event) override;

 private:
  int progress_ = 0, min_ = 0, max_ = 100;
  TGaugeKind kind_ = gkHorizontalBar;
  TColor foreColor_ = clBlack, backColor_ = clWhite;
  bool showText_ = true;
};
using TGauge = TCGauge;
