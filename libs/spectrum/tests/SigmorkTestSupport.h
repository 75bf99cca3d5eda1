// Shared helpers of the spectrum library's tests.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "libs/spectrum/SigmorkKernels.h"
#include "platform/win32/WinCpu.h"

namespace sigmork::testing {

// Every variant this processor runs.
inline std::vector<const Kernels*> RunnableVariants() {
  // The order runs from the narrowest to the widest variant; the selection test relies on the last
  // entry being the widest.
  std::vector<const Kernels*> v{&StandardKernels()};
  if (Sse2Kernels() != nullptr && win32::CpuHasSSE2()) v.push_back(Sse2Kernels());
  if (Avx2Kernels() != nullptr && win32::CpuHasAVX2()) v.push_back(Avx2Kernels());
  return v;
}

inline std::vector<float> RandomSamples(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (float& v : x) v = dist(gen);
  return x;
}

// The tables a transform of size n needs, made as the object makes them.
struct Tables {
  // The extra element keeps the stage tables non-empty for a variant whose stageTableSize is 0.
  // The twiddles must be filled before prepareStages, which computes from them.
  Tables(const Kernels& k, int n)
      : forward(static_cast<std::size_t>(n)),
        inverse(static_cast<std::size_t>(n)),
        pairs(static_cast<std::size_t>(n / 2 + 1)),
        forwardStages(static_cast<std::size_t>(k.stageTableSize(n)) + 1),
        inverseStages(forwardStages.size()) {
    FillTwiddles(forward.data(), n, false);
    FillTwiddles(inverse.data(), n, true);
    FillBitReversalPairs(pairs.data(), n);
    k.prepareStages(forward.data(), n, forwardStages.data());
    k.prepareStages(inverse.data(), n, inverseStages.data());
    usePairs = n <= kPairTableMaxSize;
  }
  void Run(const Kernels& k, float* data, int n, bool inv) const {
    // Pairs are built at every size but passed only up to kPairTableMaxSize, so larger transforms
    // take the same on-the-fly path as in SigmorkProcessor. The flag inv picks both tables
    // together, since stages belong to one direction.
    k.transform(data, n, inv ? inverse.data() : forward.data(),
                inv ? inverseStages.data() : forwardStages.data(), usePairs ? pairs.data() : nullptr,
                inv);
  }
  std::vector<float> forward, inverse;
  std::vector<std::int32_t> pairs;
  // Members are initialized in declaration order, and inverseStages takes its size from
  // forwardStages, so it must stay second.
  std::vector<float> forwardStages, inverseStages;
  bool usePairs;
};

}  // namespace sigmork::testing
