// The About window: program name and version with the SDK version, the
// maker's notice and address, the connected board with its serial number, the
// driver library and its core library with their versions and paths, and the
// board's features in the interface language. Its Help button (and the main
// window's F1 key) opens the help file beside the program.
#pragma once

#include <string>

#include "apps/workstation/logic/DeviceInformation.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QorBuffers.h"

namespace vandrel {

// The colour of the odd rows of the feature list (0x00BBGGRR).
inline constexpr TColor kAboutOddRowColour = 0x99CCFF;
// The help file's name in the program's folder.
inline constexpr const char* kHelpFileName = "Vandrel.chm";

class TAboutWindow : public TForm {
 public:
  explicit TAboutWindow(TComponent* AOwner);

  TImage* Image1;
  TImage* Image2;
  TLabel* Label2;  // the name's shadow, under Label1
  TLabel* Label1;
  TLabel* LabelVersion;
  TLabel* LabelCopyright;
  TBevel* Bevel1;
  TLabel* LabelHttp;
  TLabel* lblDevice;
  TLabel* lblLibrary;
  TLabel* lblCoreLib;
  TLabel* lblCAPSList;
  TListView* lwCAPS;
  TButton* Button1;
  TButton* ButtonHelp;

  // The year of the build ("2026"), and the language of the last contents.
  std::string buildYearText;
  int shownLanguage = 0;
  // The folder that holds the help file, with its closing "/" (the program's
  // own folder unless a test says otherwise).
  std::string helpFolder;

  // The captions in `language` (1 Russian, else English); with a board also
  // its name, serial number and library lines. `version` is the program's
  // file version ("1.2.3.4").
  void SetContents(int language, const std::string& version, const DeviceInformation* device);
  // One row per capability code, in the language of the last contents.
  void ShowCapabilities(const QorBufferTypeU32& codes);

  void ButtonHelpClick(TObject* Sender);
  void LinkMouseEnter(TObject* Sender);
  void LinkMouseLeave(TObject* Sender);
  void LabelHttpClick(TObject* Sender);
  void lwCAPSAdvancedCustomDrawItem(TListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw);

 private:
  void DrawIcon(TImage* image);
};

}  // namespace vandrel
