// The converter's About box: the program's name and version and three lines
// of information, shown modally from the "О программе..." menu item.
#pragma once

#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace converter {

// The page of the maker's updates (a build setting).
std::string UpdateAddress();

class TAbout : public TForm {
 public:
  // `name` is the program's name and version as the box shows it.
  TAbout(TComponent* AOwner, const std::string& name);

  TPanel* Panel1;
  TImage* Image1;
  TLabel* lblName;
  TMemo* memoInfo;
  TButton* btnClose;

  void FormShow(TObject* Sender);
  void btnCloseClick(TObject* Sender);

 private:
  void DrawLogo();
};

}  // namespace converter
