// Vector forms of the per-column scan of 16-bit samples, each in a file
// built for its instruction set and run only where the processor has it.
#pragma once

#include <cstdint>

namespace lupex {

// Folds the leading values of a column's interleaved 16-bit block of 1, 2, 4
// or 8 channels into eight lanes: lane l takes the smallest and largest of
// the values at l, l + 8, l + 16 ... (channel l % channels). Folds whole
// groups of 32 values and returns how many it folded; lanesLo and lanesHi
// are written only when that is not 0.
using FoldLanes16 = long long (*)(const std::int16_t* block, long long count, std::int16_t lanesLo[8],
                                  std::int16_t lanesHi[8]);

// The AVX2 form, or null where the build has none.
FoldLanes16 Avx2FoldLanes16();

}  // namespace lupex
