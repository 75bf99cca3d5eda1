// The interface of the spectrum library's objects, called by slot order.
#pragma once

#include <cstdint>

class ISIGMORK {
 public:
  // Slot 0: the new reference count.
  virtual std::int32_t AddRef() = 0;
  // Slot 1: the new reference count; at 0 the object is gone.
  virtual std::int32_t Release() = 0;
  // Slot 2: size is rounded up to a power of two from 16 to 262144; window
  // 0..7 (clamped); inverse also makes the table of the inverse transform.
  virtual bool Init(std::int32_t size, std::int32_t window, bool inverse) = 0;
  // Slots 3-5: fill the data buffer with the samples less their mean,
  // windowed, zeros after them; return N.
  virtual std::int32_t SetDataFloat(const float* samples, std::int32_t count) = 0;
  virtual std::int32_t SetData32(const std::int32_t* samples, std::int32_t count) = 0;
  virtual std::int32_t SetData16(const std::int16_t* samples, std::int32_t count) = 0;
  // Slot 6: the data buffer of N floats (null before a successful Init).
  virtual float* GetBuffer() = 0;
  // Slot 7: N, 0 before a successful Init.
  virtual std::int32_t GetSize() = 0;
  // Slot 8: in-place real FFT of the buffer; the inverse gives the samples
  // times N/2.
  virtual void Transform(bool inverse) = 0;
  // Slot 9: N/2 - 1 pairs {magnitude, phase} for bins 1 .. N/2 - 1.
  virtual void GetMagnitudePhase(float* out) = 0;
  // Slots 10-12: N/2 values for bins 1 .. N/2; return the largest.
  virtual float GetAmplitude(float* out) = 0;
  virtual float GetPower(float* out) = 0;
  virtual float GetLogAmplitude(float* out) = 0;

 protected:
  ~ISIGMORK() = default;
};
