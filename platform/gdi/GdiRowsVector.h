// Vector forms of the drawing layer's row conversions, each in a file built for
// its instruction set and run only where the processor has it. Free of Qt, so
// that no shared inline code is built for another instruction set.
#pragma once

#include <cstdint>

namespace qor::gdi {

// `count` pixels 0x00RRGGBB (any alignment) to opaque 0xFFRRGGBB; the two rows
// do not overlap.
using OpaqueRow = void (*)(std::uint32_t* out, const unsigned char* in, int count);

// The AVX2 form, or null where the build has none.
OpaqueRow Avx2OpaqueRow();

}  // namespace qor::gdi
