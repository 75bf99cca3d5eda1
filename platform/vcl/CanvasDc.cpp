// The device context of a canvas.
#include "platform/vcl/Graphics.h"

HDC TCanvas::Handle() { return dc_; }

void TCanvas::ReleaseDc() { dc_ = nullptr; }
