// The configuration record: one 2212-byte record of "NODEDUES.CFG", package-wide (key 0:0) or
// per net (key zone:net).
//
// Layout (little-endian; texts are blank-filled code page 437):
//   offset width  name          meaning
//        0     2  HomeZone      home zone (package-wide record)
//        2     2  HomeNet       home net (package-wide record)
//        8    40  NetworkName   network name
//      356    10  VersionText   version of the package that wrote the record
//      716     2  KeyZone       zone part of the record's key
//      718     2  KeyNet        net part of the record's key
//      804     2                never 0 after a load
//      806     2                never 0 after a load
// Other bytes belong to other modules of the package; their defaults are in config_record.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ndr {

inline constexpr std::size_t kConfigRecordSizeBytes = 2212;
using ConfigRecord = std::array<std::uint8_t, kConfigRecordSizeBytes>;

inline constexpr std::size_t kHomeZoneOffset = 0;
inline constexpr std::size_t kHomeNetOffset = 2;
inline constexpr std::size_t kNetworkNameOffset = 8;
inline constexpr std::size_t kNetworkNameWidth = 40;
inline constexpr std::size_t kVersionTextOffset = 356;
inline constexpr std::size_t kKeyZoneOffset = 716;
inline constexpr std::size_t kKeyNetOffset = 718;
inline constexpr std::size_t kNeverZeroFirstOffset = 804;
inline constexpr std::size_t kNeverZeroSecondOffset = 806;

std::int16_t HomeZone(const ConfigRecord& record);
std::int16_t HomeNet(const ConfigRecord& record);
std::int16_t KeyZone(const ConfigRecord& record);
std::int16_t KeyNet(const ConfigRecord& record);

// Writes the default record for key zone:net over `record`, leaving offsets 0 to 7, 134 to 181
// and 824 to 2211 as they were. KeyNet is 0 whenever zone is 0.
void PrepareDefaultConfig(ConfigRecord& record, std::int16_t zone, std::int16_t net);

}  // namespace ndr
