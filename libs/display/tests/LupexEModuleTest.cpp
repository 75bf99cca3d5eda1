// The LupexE module as a host sees it: loaded by path, its StaticFactory and
// objects called by slot order, its registration in a scratch registry store.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "libs/component/IComponentFactory.h"
#include "libs/display/LupexTypes.h"
#include "platform/gdi/GdiQt.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

namespace fs = std::filesystem;

namespace {

class LupexEModule : public qortest::ModuleTest<IComponentFactory> {
 protected:
  LupexEModule() : ModuleTest("qor-lupexe", QOR_MODULE_LUPEXE) {}
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "lupexe_module_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  ILUPEXE* Create(const LupexAppearance* appearance = nullptr) {
    return static_cast<ILUPEXE*>(factory_->CreateInstance("ILUPEXE", reinterpret_cast<std::uintptr_t>(appearance)));
  }
};

TEST_F(LupexEModule, FactoryNamesAndInterfaceMatch) {
  EXPECT_STREQ(factory_->GetRegistryBranch(), "Ostwind LTD\\Base library\\1.0");
  EXPECT_STREQ(factory_->GetLibraryName(), "LUPEXE");
  EXPECT_STREQ(factory_->GetUIName(), "ILUPEXE");
  const struct {
    const char* name;
    bool created;
  } cases[] = {{"ILUPEXE", true}, {"ilupexe", true},  {"ILUPEX", false},   {"ILUPEXE1", false},
               {"ILUPEXE ", false}, {"", false},      {nullptr, false},    {"ISIGMORK", false}};
  // Each object lives until the next one is made, so that a new object
  // cannot share the address of one already gone.
  ILUPEXE* previous = nullptr;
  for (const auto& c : cases) {
    auto* object = static_cast<ILUPEXE*>(factory_->CreateInstance(c.name, 0));
    EXPECT_EQ(object != nullptr, c.created) << (c.name ? c.name : "null");
    if (!object) continue;
    EXPECT_NE(object, previous);
    EXPECT_EQ(object->AddRef(), 2) << "created with a count of 1";
    EXPECT_EQ(object->Release(), 1);
    if (previous) {
      EXPECT_EQ(previous->Release(), 0);
    }
    previous = object;
  }
  if (previous) {
    EXPECT_EQ(previous->Release(), 0);
  }
}

// A host calls the object by slot number: 0 AddRef, 1 Release, 3 SetParameter, 8 EndDraw.
TEST_F(LupexEModule, SlotsInOrder) {
  ILUPEXE* view = Create();
  ASSERT_NE(view, nullptr);
  void** table = *reinterpret_cast<void***>(view);
  using Count = LONG (*)(ILUPEXE*);
  using Parameter = DWORD (*)(ILUPEXE*, DWORD, void*);
  using Finish = int (*)(ILUPEXE*);
  EXPECT_EQ(reinterpret_cast<Count>(table[0])(view), 2);
  int percent = 0;
  EXPECT_EQ(reinterpret_cast<Parameter>(table[3])(view, LUPEX_PARAM_GET_ZOOM_PERCENT, &percent), 1u);
  EXPECT_EQ(percent, 30);
  EXPECT_EQ(reinterpret_cast<Finish>(table[8])(view), 0);
  EXPECT_EQ(reinterpret_cast<Count>(table[1])(view), 1);
  EXPECT_EQ(reinterpret_cast<Count>(table[1])(view), 0);
}

TEST_F(LupexEModule, CreationAppearanceAndTheCheckerboardFrame) {
  // An appearance without X divisions, handed over at creation, draws nothing.
  LupexAppearance none = {0, 0, 8, 0, 0xC0C0C0, 0x808080, 0xC0C0C0, 0, 0, 0, nullptr, 6, 7, nullptr};
  ILUPEXE* bare = Create(&none);
  ASSERT_NE(bare, nullptr);
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::black);
  HDC dc = QorCreateImageDC(&image);
  const RECT area{0, 0, 399, 299};
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  EXPECT_FALSE(bare->BeginDraw(dc, &area, ranges, 100, nullptr, 0));
  bare->EndDraw();
  EXPECT_EQ(bare->Release(), 0);

  // The zoom frame uses the library's 2 x 2 checkerboard: black and white.
  ILUPEXE* view = Create();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
  LupexDrawInfo info{};
  ASSERT_TRUE(view->BeginDraw(dc, &area, ranges, 100, &info, 0));
  view->EndDraw();
  LupexZoomInfo zoom{};
  ASSERT_EQ(view->SetParameter(LUPEX_PARAM_GET_ZOOM_INFO, &zoom), 1u);
  EXPECT_LT(zoom.zoomFirst, zoom.zoomLast);
  // The default 32 x 32 selection at (0, 0) is shifted into the plot's
  // top-left corner and framed in white and black runs (the gray stock brush
  // would leave no white there).
  int white = 0, changes = 0;
  for (int y = 1; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const bool isWhite = image.pixel(x, y) == qRgb(255, 255, 255);
      white += isWhite;
      changes += isWhite && image.pixel(x + 1, y) == qRgb(0, 0, 0);
    }
  }
  EXPECT_GT(white, 40);
  EXPECT_GT(changes, 5);
  EXPECT_EQ(view->Release(), 0);
  DeleteDC(dc);
}

// Each display module carries "DOTBITMAP": 16 x 16, monochrome, its rows
// from the top repeating 0x3333, 0x3333, 0xCCCC, 0xCCCC (1 white).
TEST_F(LupexEModule, EveryDisplayModuleCarriesTheCheckerboard) {
  constexpr unsigned kRows[4] = {0x3333, 0x3333, 0xCCCC, 0xCCCC};
  for (const char* path : {QOR_MODULE_LUPEXE, QOR_MODULE_LUPEXE1, QOR_MODULE_LUPEX}) {
    SCOPED_TRACE(path);
    HMODULE module = LoadLibraryA(path);
    ASSERT_NE(module, nullptr) << win32::LastModuleLoadError();
    HBITMAP bitmap = LoadBitmapA(module, "DOTBITMAP");
    FreeLibrary(module);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
    EXPECT_EQ(info.bmBitsPixel, 1);
    const QImage image = QorBitmapImage(bitmap);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool white = (kRows[y % 4] >> (15 - x)) & 1;
        wrong += (image.pixel(x, y) & 0xFFFFFF) != (white ? 0xFFFFFFu : 0u);
      }
    EXPECT_EQ(wrong, 0);
    DeleteObject(bitmap);
  }
}

TEST_F(LupexEModule, RegistrationWritesAndRemovesTheKey) {
  auto reg = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module_, "DllRegisterServer"));
  auto unreg = reinterpret_cast<DllUnregisterServerProc>(GetProcAddress(module_, "DllUnregisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);
  ASSERT_NE(GetProcAddress(module_, "DllMain"), nullptr);
  ASSERT_EQ(reg(), S_OK);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Base library\\1.0\\LUPEXE", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  std::string text;
  DWORD type = 0;
  ASSERT_EQ(win32::RegQueryString(key, "UIName", text, &type), ERROR_SUCCESS);
  EXPECT_EQ(text, "ILUPEXE");
  ASSERT_EQ(win32::RegQueryString(key, "path", text, &type), ERROR_SUCCESS);
  EXPECT_EQ(fs::path(text), fs::canonical(QOR_MODULE_LUPEXE));
  RegCloseKey(key);
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_EQ(unreg(), E_FAIL);
}

}  // namespace

