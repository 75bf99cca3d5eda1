// The recorder's About window: product name, version, maker and four links.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace strommel {

// Opens a document or an address with the desktop's handler; false when it
// could not be opened.
using DocumentOpener = std::function<bool(const std::string& target)>;

class T_AboutForm : public TForm {
 public:
  // The texts are those of the interface language loaded now; the version is
  // the file version of `programPath` (the running program by default). An
  // empty opener opens the links with the desktop's handler.
  T_AboutForm(TComponent* AOwner, DocumentOpener opener, std::function<std::string()> programPath = {});
  ~T_AboutForm() override;

  TPanel* Panel1;
  TImage* Image2;
  TLabel* ZAO_KELOST;
  TLabel* Strommel2Label;
  TLabel* LabelVersion;
  TLabel* SiteLabel;
  TLabel* Label1;
  TLabel* LastSoftLabel;
  TLabel* Label17;
  TLabel* ProgramSupportLabel;
  TLabel* Label21;
  TLabel* OnCommonQuestion;
  TLabel* Label24;
  TButton* Button1;

  void Button1Click(TObject* Sender);
  // Web links (Label1, Label17): the label's text.
  void Label1Click(TObject* Sender);
  // Mail links (Label21, Label24): "mailto:" and the label's text.
  void Label21Click(TObject* Sender);

  // The program's file version ("a.b.c.d"; empty without a version record).
  const std::string& VersionText() const { return versionText; }

 private:
  void DrawLogo();

  DocumentOpener opener;
  std::string versionText;
};

}  // namespace strommel
