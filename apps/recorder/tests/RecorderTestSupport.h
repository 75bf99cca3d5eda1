// Scratch folders and file helpers of the recorder's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/FakeDrivers.h"
#include "tests/support/ScratchFolder.h"

namespace strommel::test {

// A folder /tmp/strommel-XXXXXX removed with everything in it at the end
// (tests/support/ScratchFolder.h).
class ScratchFolder : public qortest::ScratchFolder {
 public:
  ScratchFolder() : qortest::ScratchFolder("strommel") {}

  std::string File(const std::string& name) const { return *this / name; }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Words 0, 1, 2, ... from `first` on, as bytes.
template <class T>
std::vector<T> Counting(std::uint64_t first, std::size_t count) {
  std::vector<T> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<T>(first + i);
  return v;
}

// A fake board that also answers Get codes from tables: numbers, lists and
// texts, and results forced per code. Capabilities and every other code are
// answered as the fake board does.
class AnsweringDevice : public qortest::FakeDevice {
 public:
  AnsweringDevice() { caps.clear(); }

  std::map<std::uint32_t, std::uint32_t> u32;
  std::map<std::uint32_t, double> doubles;
  std::map<std::uint32_t, std::vector<std::uint32_t>> u32Lists;
  std::map<std::uint32_t, std::vector<double>> doubleLists;
  std::map<std::uint32_t, std::u16string> texts;
  // A code here answers this result (after filling the parameter when a
  // table holds the code too).
  std::map<std::uint32_t, std::uint32_t> getResults;

  std::uint32_t Get(std::uint32_t code, QorBaseType* p) override {
    const auto forced = getResults.find(code);
    bool filled = p != nullptr;
    if (auto it = u32.find(code); it != u32.end() && p != nullptr) {
      static_cast<QorU32*>(p)->data = it->second;
    } else if (auto d = doubles.find(code); d != doubles.end() && p != nullptr) {
      static_cast<QorDouble*>(p)->data = d->second;
    } else if (auto l = u32Lists.find(code); l != u32Lists.end() && p != nullptr) {
      auto* list = static_cast<QorBufferTypeU32*>(p);
      list->Allocate(std::max<std::uint32_t>(32, static_cast<std::uint32_t>(l->second.size())));
      list->Copy(l->second.data(), static_cast<std::uint32_t>(l->second.size()));
    } else if (auto dl = doubleLists.find(code); dl != doubleLists.end() && p != nullptr) {
      auto* list = static_cast<QorBufferTypeDouble*>(p);
      list->Allocate(std::max<std::uint32_t>(32, static_cast<std::uint32_t>(dl->second.size())));
      list->Copy(dl->second.data(), static_cast<std::uint32_t>(dl->second.size()));
    } else if (auto t = texts.find(code); t != texts.end() && p != nullptr) {
      static_cast<QorU16P*>(p)->data = t->second.c_str();
    } else {
      filled = false;
    }
    if (forced != getResults.end()) {
      Record("Get " + std::to_string(code));
      return forced->second;
    }
    if (filled) {
      Record("Get " + std::to_string(code));
      return 0;
    }
    return qortest::FakeDevice::Get(code, p);
  }
};

// Registers the display library built beside the tests (QOR_MODULE_DIR) as
// the recorder looks for it; false without the folder or when the registry
// refuses.
inline bool RegisterDisplayLibrary() {
  const char* modules = std::getenv("QOR_MODULE_DIR");
  if (modules == nullptr) return false;
  const std::string path = std::string(modules) + "/LupexE.so";
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\LUPEXE", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool set = RegSetValueExA(key, "path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                  static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

// The recorder's texts in the Russian interface of a Russian system, for a test suite; and the
// system's own locale again at its end.
inline void UseRussianRecorderTexts() {
  languages::SetLanguageTable(RecorderTextTable());
  win32::SetLocaleOverride(std::nullopt, std::nullopt, LANG_RUSSIAN_RU);
  languages::LoadLanguageStrings(languages::kLanguageRussian);
}
inline void EndRussianRecorderTexts() { win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt); }

}  // namespace strommel::test
