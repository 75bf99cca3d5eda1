// The simulated generator and DAC-generator boards: models and device object.
// A board takes one block of 16-bit DAC codes (GetData), is initialised with
// a QorInitKVON record (its DAC frequency snapped to what it can play) and
// starts and stops the output.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "boards/SimAnswers.h"
#include "boards/SimBoardDevice.h"
#include "boards/SimControl.h"

namespace simboard {

enum class GeneratorBus { Pci, Usb, Isa };

struct GeneratorProfile {
  const char* registryName = "";
  const char* fullName = "";
  GeneratorBus bus = GeneratorBus::Pci;
  std::vector<std::uint32_t> baseList = {};  // board numbers or base addresses
  std::uint32_t serialBase = 0;             // serial of board i = serialBase + i
  bool synthesizer = false;                 // has a frequency synthesizer
  unsigned bits = 14;
  double minFrequency = 6103.515625;        // lowest DAC frequency, Hz
  double maxFrequency = 1e8;
  double outputRange = 20.0;                // volts
  std::vector<double> clocks = {};          // the DAC clocks, highest first
  std::uint32_t memory = 0;                 // samples of one block at most
};

const std::vector<GeneratorProfile>& GeneratorProfiles();
const GeneratorProfile* FindGeneratorProfile(std::string_view name);
// The capabilities the model answers under the control file's settings.
std::set<std::uint32_t> GeneratorCapabilities(const GeneratorProfile& profile, const ControlSettings& control);
// The DAC frequency a board plays for a requested one: the nearest of its
// divided clocks and, when `synthesizer`, of the synthesizer's grid.
double PlayableFrequency(const GeneratorProfile& profile, double maxFrequency, bool synthesizer, double requested);

// QorInitKVON control bits.
inline constexpr std::uint32_t kKvonSynthesizer = 1;
inline constexpr std::uint32_t kKvonFilter = 2;
inline constexpr std::uint32_t kKvonContinuous = 4;
inline constexpr std::uint32_t kKvonFallingEdge = 8;
// GetData mode of a file block whose low bits are kept.
inline constexpr std::uint32_t kKeepLowBits = 0x10000;

class SimGeneratorDevice final : public SimBoardDevice {
 public:
  SimGeneratorDevice(const GeneratorProfile& profile, int ordinal, const ModuleTexts& module);
  ~SimGeneratorDevice() override;

  std::uint32_t Connect(QorDeviceKey* key, std::uint32_t mode) override;
  std::uint32_t Init(QorBaseType* structure, std::uint32_t mode) override;
  std::uint32_t Start() override;
  std::uint32_t Stop() override;
  std::uint32_t GetData(QorBaseType* buffer, std::uint32_t mode) override;
  std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) override;
  void Shutdown() override;

 private:
  ControlSettings Control() const;
  std::uint32_t Finish(const ControlSettings& control, const std::string& call, std::uint32_t result) const;
  // 0 when a board is connected and plugged in, else the error to answer.
  std::uint32_t Ready(const ControlSettings& control) const;
  bool HasSynthesizer(const ControlSettings& control) const {
    return profile_.synthesizer && !control.noSynthesizer;
  }

  const GeneratorProfile& profile_;
  const int ordinal_;
  const DeviceTexts texts_;

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable stopped_;
  bool connected_ = false;
  std::uint32_t boardIndex_ = 0;
  bool blockLoaded_ = false;
  bool running_ = false;
  std::uint64_t stops_ = 0;  // Stop calls so far: a transfer in progress ends at the next one
  bool shutdown_ = false;
};

}  // namespace simboard
