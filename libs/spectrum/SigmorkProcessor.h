// The spectrum object: tables per size and window, the data buffer, and the
// kernels chosen for the process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "libs/spectrum/ISigmork.h"
#include "libs/spectrum/SigmorkKernels.h"

namespace sigmork {

class SigmorkProcessor final : public ISIGMORK {
 public:
  // A new object has a reference count of 0; its creator calls AddRef.
  explicit SigmorkProcessor(const Kernels& kernels);

  std::int32_t AddRef() override;
  std::int32_t Release() override;
  bool Init(std::int32_t size, std::int32_t window, bool inverse) override;
  std::int32_t SetDataFloat(const float* samples, std::int32_t count) override;
  std::int32_t SetData32(const std::int32_t* samples, std::int32_t count) override;
  std::int32_t SetData16(const std::int16_t* samples, std::int32_t count) override;
  float* GetBuffer() override;
  std::int32_t GetSize() override;
  void Transform(bool inverse) override;
  void GetMagnitudePhase(float* out) override;
  float GetAmplitude(float* out) override;
  float GetPower(float* out) override;
  float GetLogAmplitude(float* out) override;

  std::int32_t Window() const { return window_; }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  template <class T>
  using Buffer = std::unique_ptr<T[], Free>;
  template <class T>
  static Buffer<T> Allocate(std::size_t count);

  ~SigmorkProcessor() = default;
  void FreeBuffers();
  template <class T>
  std::int32_t SetData(const T* samples, std::int32_t count);

  const Kernels& kernels_;
  std::int32_t refs_ = 0;
  std::int32_t n_ = 0;
  Buffer<float> data_;
  Buffer<float> forward_;
  Buffer<float> inverse_;
  Buffer<std::int32_t> pairs_;
  Buffer<float> window_table_;
  std::int32_t window_ = 0;
  // The vector variants' own stage tables, one per direction.
  Buffer<float> forward_stages_;
  Buffer<float> inverse_stages_;
};

}  // namespace sigmork
