// Test-only: where the in-memory whole-run tests keep their net 2:250.
#pragma once

namespace ndr::testing {

inline constexpr char kNetDataDir[] = "C:\\NET";
inline constexpr char kNetConfig[] = "C:\\NET\\NODEDUES.CFG";
inline constexpr char kNetIndex[] = "C:\\NET\\N4F1A.IDX";
inline constexpr char kNetNodes[] = "C:\\NET\\N4F1A.NOD";
inline constexpr char kNetResult[] = "C:\\NET\\NDR-0003.RCF";
inline constexpr char kNetReport[] = "C:\\NET\\NDR-0003.TXT";

}  // namespace ndr::testing
