// The settings object of the settings library: an in-memory tree of sections
// and keys with text values, read and written as typed values and loaded from
// or saved to INI files. Created and owned by the library's factory.
#pragma once

#include <cstdint>
#include <memory>

#include "libs/settings/SettingsText.h"
#include "sdk/IQorSimpleConfig.h"

class QorSimpleConfig final : public IQorSimpleConfig, public IQorLibraryBase {
 public:
  QorSimpleConfig();
  ~QorSimpleConfig();
  QorSimpleConfig(const QorSimpleConfig&) = delete;
  QorSimpleConfig& operator=(const QorSimpleConfig&) = delete;

  // IQorSimpleConfig. Null names and values are harmless: getters answer the
  // default, setters do nothing, Save and Load answer their error.
  void Clear() override;
  std::uint32_t Save(const char* fileName) override;
  std::uint32_t Load(const char* fileName) override;
  std::int32_t GetInt(const char* section, const char* key, std::int32_t defaultValue) override;
  double GetDouble(const char* section, const char* key, double defaultValue) override;
  bool GetBool(const char* section, const char* key, bool defaultValue) override;
  // A null default reads as the empty text.
  const char* GetString(const char* section, const char* key, const char* defaultValue) override;
  void SetInt(const char* section, const char* key, std::int32_t value) override;
  void SetDouble(const char* section, const char* key, double value) override;
  void SetBool(const char* section, const char* key, bool value) override;
  void SetString(const char* section, const char* key, const char* value) override;

  // IQorLibraryBase: nothing to do; QOR_API_FUNCTION_NOTDEFINED.
  std::uint32_t Attach() override;
  std::uint32_t Detach() override;

  IQorSimpleConfig* Interface() { return this; }
  const qor::settings::Tree* TreeForTests() const { return tree_.get(); }

 private:
  const std::string* Find(const char* section, const char* key) const;
  void Set(const char* section, const char* key, const std::string& text);

  std::unique_ptr<qor::settings::Tree> tree_;
};
