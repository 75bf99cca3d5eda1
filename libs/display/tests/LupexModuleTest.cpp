// The Lupex module as a host sees it: loaded by path, its StaticFactory and
// objects called by slot order.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>

#include "libs/component/IComponentFactory.h"
#include "libs/display/LupexInterface.h"
#include "platform/win32/WinModule.h"

namespace {

// Each test loads the module and frees it again, so objects have to be released inside the test
// body: their code goes away with the module.
class LupexModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps a reference to argc and the argv pointers, so they must outlive it.
    // The application is left alive on purpose of sharing: Qt permits one instance per process.
    static int argc = 1;
    static char name[] = "lupex_module_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    module_ = LoadLibraryA(QOR_MODULE_LUPEX);
    ASSERT_NE(module_, nullptr) << win32::LastModuleLoadError();
    // The exported symbol is used as the factory object itself; it is not a function to be called.
    factory_ = static_cast<IComponentFactory*>(GetProcAddress(module_, "StaticFactory"));
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when the handle may still be
    // null.
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
  IComponentFactory* factory_ = nullptr;
};

TEST_F(LupexModule, BothNamesGiveTheSameKindOfObject) {
  EXPECT_STREQ(factory_->GetRegistryBranch(), "Ostwind LTD\\Base library\\1.0");
  EXPECT_STREQ(factory_->GetLibraryName(), "LUPEX");
  EXPECT_STREQ(factory_->GetUIName(), "ILUPEX, ILUPEX1");
  // Names match without regard to case but must match in full: a trailing space or an extra letter
  // gives no object, and neither does a null name.
  const struct {
    const char* name;
    bool created;
  } cases[] = {{"ILUPEX", true},   {"ILUPEX1", true},   {"ilupex1", true}, {"iLupex", true}, {"ILUPEXE", false},
               {"ILUPEX2", false}, {"ILUPEX1 ", false}, {"", false},       {nullptr, false}};
  void* table = nullptr;
  for (const auto& c : cases) {
    auto* object = static_cast<ILUPEX*>(factory_->CreateInstance(c.name, 0));
    EXPECT_EQ(object != nullptr, c.created) << (c.name ? c.name : "null");
    if (!object) continue;
    // The first word of a polymorphic object is its virtual table pointer, so equal words mean the
    // same concrete class behind both names.
    void* own = *reinterpret_cast<void**>(object);
    if (table) {
      EXPECT_EQ(own, table) << c.name << " gives another kind of object";
    }
    table = own;
    // Objects start with a count of 1 owned by the caller. The third call brings it to 0, after
    // which the object must not be touched.
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(object->Release(), 0);
  }
}

// By slot number: 2 SetAppearance, 3 GetZoomInfo, 4 SetData16, 12 SetParameter, 1 Release.
TEST_F(LupexModule, SlotsInOrder) {
  LupexStyle style = kLupexDefaultStyle;
  style.xDivisions = 4;
  // The second argument carries the address of the style as an integer, so the style has to be
  // alive during the call.
  auto* object = static_cast<ILUPEX*>(factory_->CreateInstance("ILUPEX1", reinterpret_cast<std::uintptr_t>(&style)));
  ASSERT_NE(object, nullptr);
  // Calling through the table passes the object as an ordinary first argument. Reordering or
  // inserting virtual methods in the interface would break hosts, and this test, without any
  // compile error.
  void** table = *reinterpret_cast<void***>(object);
  LupexZoomRecord record{};
  using ZoomInfo = int (*)(ILUPEX*, LupexZoomRecord*);
  EXPECT_EQ(reinterpret_cast<ZoomInfo>(table[3])(object, &record), 0) << "no data yet";
  using SetData16 = void (*)(ILUPEX*, const std::int16_t*, int, int, int, const float*, const COLORREF*);
  const std::int16_t samples[4] = {1, 2, 3, 4};
  reinterpret_cast<SetData16>(table[4])(object, samples, 4, 1, 0, nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<ZoomInfo>(table[3])(object, &record), 1);
  using SetParameter = void (*)(ILUPEX*, DWORD, void*);
  // A code with no meaning and null data must simply return.
  reinterpret_cast<SetParameter>(table[12])(object, 99, nullptr);
  using Release = LONG (*)(ILUPEX*);
  EXPECT_EQ(reinterpret_cast<Release>(table[1])(object), 0);
}

}  // namespace
