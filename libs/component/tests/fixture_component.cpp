// A component module in the shape of a display library: its factory creates
// counted objects under the names "IFIXTURE" and "IFIXTURE1", passing them the
// creation parameter.
#include <cstdint>

#include "libs/component/ComponentModule.h"
#include "libs/component/tests/IFixture.h"

namespace {

int g_attached = 0;

class Fixture final : public IFixture {
 public:
  explicit Fixture(std::uintptr_t parameter) : parameter_(parameter) {}
  std::int32_t AddRef() override { return ++refs_; }
  std::int32_t Release() override {
    const std::int32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  std::uintptr_t Parameter() override { return parameter_; }

 private:
  ~Fixture() = default;
  std::int32_t refs_ = 0;
  std::uintptr_t parameter_;
};

class FixtureFactory final : public IComponentFactory {
 public:
  constexpr FixtureFactory() = default;
  void* CreateInstance(const char* name, std::uintptr_t parameter) override {
    if (!qor::component::NameMatches(name, {"IFIXTURE", "IFIXTURE1"})) return nullptr;
    return qor::component::CreateObject<IFixture, Fixture>(parameter);
  }
  bool OnAttach(HINSTANCE) override {
    ++g_attached;
    return true;
  }
  bool OnDetach() override { return true; }
  const char* GetRegistryBranch() override { return "Ostwind LTD\\Base library\\1.0"; }
  const char* GetLibraryName() override { return "FIXTURE"; }
  const char* GetUIName() override { return "IFIXTURE, IFIXTURE1"; }
};

}  // namespace

QOR_STATIC_FACTORY(FixtureFactory)
QOR_COMPONENT_ENTRY_POINTS

// How often attach ran in this module.
QOR_EXPORT int FixtureAttachCount() { return g_attached; }
