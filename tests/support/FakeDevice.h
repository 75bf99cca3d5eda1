// A device driver object for tests that need answers no simulated board
// gives: every Get code answers what the test put into its tables, every call
// is counted, and each operation's result can be chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/IQorDevice.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace qortest {

class FakeDevice : public IQorDevice {
 public:
  // Get answers by code. A code in none of the tables answers
  // QOR_API_FUNCTION_GETCODENOTDEFINED; a code in `getResults` answers that
  // result (after filling the parameter when a table holds the code too).
  std::map<std::uint32_t, std::uint32_t> u32;
  std::map<std::uint32_t, double> doubles;
  std::map<std::uint32_t, std::vector<std::uint32_t>> u32Lists;
  std::map<std::uint32_t, std::vector<double>> doubleLists;
  std::map<std::uint32_t, std::u16string> texts;
  std::map<std::uint32_t, std::uint32_t> getResults;
  // Capability codes answered 0 by QOR_GET_DEVICE_IS_CAPABLE.
  std::vector<std::uint32_t> capabilities;

  std::uint32_t connectResult = 0, startResult = 0, getDataResult = 0;
  // Results of the successive Init calls (0 once they are used up).
  std::vector<std::uint32_t> initResults;
  // Called with every Init structure (before the result is returned).
  std::function<void(QorBaseType*)> onInit;
  std::function<std::uint32_t(QorBaseType*)> onGetData;

  std::uint32_t Connect(QorDeviceKey*, std::uint32_t) override { return Note("Connect", connectResult); }
  std::uint32_t Init(QorBaseType* structure, std::uint32_t mode) override {
    std::uint32_t result = 0;
    {
      std::lock_guard lock(mutex_);
      if (initCalls_ < initResults.size()) result = initResults[initCalls_];
      ++initCalls_;
    }
    if (onInit) onInit(structure);
    return Note("Init(" + std::to_string(mode) + ")", result);
  }
  std::uint32_t Start() override { return Note("Start", startResult); }
  std::uint32_t Stop() override { return Note("Stop", 0); }
  std::uint32_t GetData(QorBaseType* buffer, std::uint32_t) override {
    return Note("GetData", onGetData ? onGetData(buffer) : getDataResult);
  }
  std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) override {
    Note("Get(" + std::to_string(code) + ")", 0);
    const auto forced = getResults.find(code);
    bool filled = false;
    if (code == QOR_GET_DEVICE_IS_CAPABLE && parameter != nullptr) {
      const std::uint32_t cap = static_cast<QorU32*>(parameter)->data;
      for (std::uint32_t c : capabilities)
        if (c == cap) return forced != getResults.end() ? forced->second : 0;
      return QOR_API_FUNCTION_GETCODENOTDEFINED;
    }
    if (auto it = u32.find(code); it != u32.end() && parameter != nullptr) {
      static_cast<QorU32*>(parameter)->data = it->second;
      filled = true;
    } else if (auto d = doubles.find(code); d != doubles.end() && parameter != nullptr) {
      static_cast<QorDouble*>(parameter)->data = d->second;
      filled = true;
    } else if (auto l = u32Lists.find(code); l != u32Lists.end() && parameter != nullptr) {
      auto* list = static_cast<QorBufferTypeU32*>(parameter);
      list->Allocate(static_cast<std::uint32_t>(l->second.size() < 32 ? 32 : l->second.size()));
      list->Copy(l->second.data(), static_cast<std::uint32_t>(l->second.size()));
      filled = true;
    } else if (auto dl = doubleLists.find(code); dl != doubleLists.end() && parameter != nullptr) {
      auto* list = static_cast<QorBufferTypeDouble*>(parameter);
      list->Allocate(static_cast<std::uint32_t>(dl->second.size() < 32 ? 32 : dl->second.size()));
      list->Copy(dl->second.data(), static_cast<std::uint32_t>(dl->second.size()));
      filled = true;
    } else if (auto t = texts.find(code); t != texts.end() && parameter != nullptr) {
      static_cast<QorU16P*>(parameter)->data = t->second.c_str();
      filled = true;
    }
    if (forced != getResults.end()) return forced->second;
    return filled ? 0 : QOR_API_FUNCTION_GETCODENOTDEFINED;
  }

  // The operations called so far ("Init(1)", "Start", "Get(196622)", ...).
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int Count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : calls_) n += c == call ? 1 : 0;
    return n;
  }

 private:
  std::uint32_t Note(std::string call, std::uint32_t result) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    return result;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::size_t initCalls_ = 0;
};

}  // namespace qortest
