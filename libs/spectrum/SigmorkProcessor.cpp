/*
 * Keeps one data buffer and the tables for one size and window, and passes them to the kernels
 * given at construction. Init must succeed first; until then the setters return 0, GetBuffer
 * returns null and the other calls do nothing or return 0. After that a block is set, transformed
 * in place and read out. The readers interpret whatever the buffer holds, so they make sense only
 * after a forward Transform.
 */
#include "libs/spectrum/SigmorkProcessor.h"

#include <algorithm>
#include <new>

namespace sigmork {

namespace {
// Buffers are aligned for the widest vector registers.
constexpr std::size_t kAlignment = 32;
}  // namespace

template <class T>
SigmorkProcessor::Buffer<T> SigmorkProcessor::Allocate(std::size_t count) {
  // aligned_alloc needs a size that is a multiple of the alignment. The 9 pair entries for n = 16
  // take 36 bytes, rounded up to 64. A failed allocation comes back as an empty buffer.
  std::size_t bytes = count * sizeof(T);
  bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  void* p = std::aligned_alloc(kAlignment, bytes);
  if (p != nullptr) std::fill_n(static_cast<T*>(p), count, T{});
  return Buffer<T>(static_cast<T*>(p));
}

SigmorkProcessor::SigmorkProcessor(const Kernels& kernels) : kernels_(kernels) {}

std::int32_t SigmorkProcessor::AddRef() { return ++refs_; }

// The count is copied to a local because the member is gone after the delete. Neither counter
// operation is atomic, so sharing between threads needs outside locking.
std::int32_t SigmorkProcessor::Release() {
  const std::int32_t refs = --refs_;
  if (refs == 0) delete this;
  return refs;
}

void SigmorkProcessor::FreeBuffers() {
  data_.reset();
  forward_.reset();
  inverse_.reset();
  pairs_.reset();
  window_table_.reset();
  forward_stages_.reset();
  inverse_stages_.reset();
}

bool SigmorkProcessor::Init(std::int32_t size, std::int32_t window, bool inverse) {
  // Sizes above the largest are refused before rounding up, which could not
  // be represented for them.
  if (size > kMaxSize) return false;
  // Rounds up to a power of two: 1000 becomes 1024. Sizes of 8 or less, negative ones included,
  // end below kMinSize and leave the earlier setup untouched.
  std::int32_t n = 1;
  while (n < size) n *= 2;
  if (n < kMinSize) return false;

  // A rebuild happens for a new size or when inverse tables are first wanted; asking later without
  // inverse keeps them. It discards the data, and pointers from GetBuffer no longer hold. window_
  // goes back to 0 so that the step below refills the new table for any other window.
  if (n != n_ || (inverse && !inverse_)) {
    FreeBuffers();
    window_ = 0;
    n_ = n;
    const auto count = static_cast<std::size_t>(n);
    data_ = Allocate<float>(count);
    forward_ = Allocate<float>(count);
    window_table_ = Allocate<float>(count + 2);
    if (inverse) inverse_ = Allocate<float>(count);
    if (n <= kPairTableMaxSize) pairs_ = Allocate<std::int32_t>(count / 2 + 1);
    const int stages = kernels_.stageTableSize(n);
    if (stages > 0) {
      forward_stages_ = Allocate<float>(static_cast<std::size_t>(stages));
      if (inverse) inverse_stages_ = Allocate<float>(static_cast<std::size_t>(stages));
    }
    // pairs_ is left out because the transform accepts null and then reverses the order on the
    // fly.
    if (!data_ || !forward_ || !window_table_ || (inverse && !inverse_) ||
        (stages > 0 && (!forward_stages_ || (inverse && !inverse_stages_)))) {
      FreeBuffers();
      n_ = 0;
      return false;
    }
    FillTwiddles(forward_.get(), n, false);
    kernels_.prepareStages(forward_.get(), n, forward_stages_.get());
    if (inverse_) {
      FillTwiddles(inverse_.get(), n, true);
      kernels_.prepareStages(inverse_.get(), n, inverse_stages_.get());
    }
    if (pairs_) FillBitReversalPairs(pairs_.get(), n);
  }

  // Out-of-range numbers move to the nearest window: -3 becomes 0 and 12 becomes 7.
  window = std::clamp<std::int32_t>(window, 0, kWindowCount - 1);
  if (window == window_) return true;
  window_ = window;
  FillWindow(window_table_.get(), n_, window);
  return true;
}

template <class T>
std::int32_t SigmorkProcessor::SetData(const T* samples, std::int32_t count) {
  if (n_ == 0) return 0;
  // A missing block counts as an empty one.
  if (samples == nullptr) count = 0;
  count = std::clamp<std::int32_t>(count, 0, n_);
  // The mean covers only the samples given, not the zero padding: {1, 3} becomes {-1, 1} and then
  // zeros. The window is indexed at full size, so a short block meets only its first part. The
  // count test avoids dividing by zero.
  double sum = 0.0;
  for (std::int32_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]);
  const double mean = count > 0 ? sum / count : 0.0;
  float* d = data_.get();
  if (window_ != 0) {
    const float* w = window_table_.get();
    for (std::int32_t i = 0; i < count; ++i)
      d[i] = static_cast<float>((static_cast<double>(samples[i]) - mean) * w[i]);
  } else {
    for (std::int32_t i = 0; i < count; ++i) d[i] = static_cast<float>(static_cast<double>(samples[i]) - mean);
  }
  std::fill(d + count, d + n_, 0.0f);
  return n_;
}

std::int32_t SigmorkProcessor::SetDataFloat(const float* samples, std::int32_t count) {
  return SetData(samples, count);
}
std::int32_t SigmorkProcessor::SetData32(const std::int32_t* samples, std::int32_t count) {
  return SetData(samples, count);
}
std::int32_t SigmorkProcessor::SetData16(const std::int16_t* samples, std::int32_t count) {
  return SetData(samples, count);
}

float* SigmorkProcessor::GetBuffer() { return data_.get(); }

std::int32_t SigmorkProcessor::GetSize() { return n_; }

void SigmorkProcessor::Transform(bool inverse) {
  if (n_ == 0) return;
  if (inverse) {
    // The inverse tables exist only if Init was asked for them; without them the data stays as it
    // is.
    if (!inverse_) return;
    kernels_.transform(data_.get(), n_, inverse_.get(), inverse_stages_.get(), pairs_.get(), true);
  } else {
    kernels_.transform(data_.get(), n_, forward_.get(), forward_stages_.get(), pairs_.get(), false);
  }
}

void SigmorkProcessor::GetMagnitudePhase(float* out) {
  if (n_ == 0 || out == nullptr) return;
  MagnitudePhase(data_.get(), n_, out);
}

float SigmorkProcessor::GetAmplitude(float* out) {
  if (n_ == 0 || out == nullptr) return 0.0f;
  return kernels_.amplitude(data_.get(), n_, out);
}

float SigmorkProcessor::GetPower(float* out) {
  if (n_ == 0 || out == nullptr) return 0.0f;
  return Power(data_.get(), n_, out);
}

float SigmorkProcessor::GetLogAmplitude(float* out) {
  if (n_ == 0 || out == nullptr) return 0.0f;
  return kernels_.logAmplitude(data_.get(), n_, out);
}

}  // namespace sigmork
