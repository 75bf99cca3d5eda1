// The LupexE1 module as a host sees it: loaded by path, its StaticFactory and
// objects called by slot order.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "libs/component/IComponentFactory.h"
#include "libs/display/LupexTypes.h"
#include "platform/win32/WinModule.h"

namespace {

// Checks the factory's strings and name matching, then drives every object it creates through
// virtual calls and raw vtable entries until its count reaches zero, all before the module is
// unloaded.
TEST(LupexE1Module, FactoryAndSlots) {
  // Static because QGuiApplication keeps a reference to argc and needs argv valid for its whole
  // lifetime, which outlasts this test.
  static int argc = 1;
  static char name[] = "lupexe1_module_test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  HMODULE module = LoadLibraryA(QOR_MODULE_LUPEXE1);
  ASSERT_NE(module, nullptr) << win32::LastModuleLoadError();
  // The export is the factory object itself, not a function returning one, so its address is cast
  // directly.
  auto* factory = static_cast<IComponentFactory*>(GetProcAddress(module, "StaticFactory"));
  ASSERT_NE(factory, nullptr);
  EXPECT_STREQ(factory->GetRegistryBranch(), "Ostwind LTD\\Base library\\1.0");
  EXPECT_STREQ(factory->GetLibraryName(), "LUPEXE1");
  EXPECT_STREQ(factory->GetUIName(), "ILUPEXE");
  const struct {
    const char* name;
    bool created;
  } cases[] = {{"ILUPEXE", true}, {"ilupexe", true}, {"ILUPEX", false}, {"ILUPEXE1", false}, {"", false},
               {nullptr, false}};
  for (const auto& c : cases) {
    auto* object = static_cast<ILUPEXE*>(factory->CreateInstance(c.name, 0));
    EXPECT_EQ(object != nullptr, c.created) << (c.name ? c.name : "null");
    if (!object) continue;
    // Creation already counts one reference, so AddRef gives 2 and Release returns to 1.
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    // Slot 3 is SetParameter: code 14 sets the fade level, 13 reads it.
    void** table = *reinterpret_cast<void***>(object);
    using SetParameter = DWORD (*)(ILUPEXE*, DWORD, void*);
    // 300 is stored clamped to 100; read starts at 0, so the getter must really write it.
    int level = 300, read = 0;
    EXPECT_EQ(reinterpret_cast<SetParameter>(table[3])(object, LUPEX_PARAM_SET_FADE_LEVEL, &level), 1u);
    EXPECT_EQ(reinterpret_cast<SetParameter>(table[3])(object, LUPEX_PARAM_GET_FADE_LEVEL, &read), 1u);
    EXPECT_EQ(read, 100);
    using Release = LONG (*)(ILUPEXE*);
    // Drops the creation reference while the module's code is still loaded.
    EXPECT_EQ(reinterpret_cast<Release>(table[1])(object), 0);
  }
  FreeLibrary(module);
}

}  // namespace
