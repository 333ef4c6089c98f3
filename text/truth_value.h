// The module's truth values, held as singles where a routine returns one (LoadConfig,
// NodeExists): -1 for true, 0 for false, as callers test them.
#pragma once

namespace ndr {

inline constexpr float kTrue = -1.0F;
inline constexpr float kFalse = 0.0F;

}  // namespace ndr
