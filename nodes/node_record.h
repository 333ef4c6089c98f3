// The node record: one 4096-byte record of a net's node record file, one per node or point.
//
// Layout of the fields this module uses (little-endian; texts blank-filled code page 437):
//   offset width  name        meaning
//        0     2  Zone        zone of the address
//        2     2  Net         net of the address
//        4     2  Node        node number
//        6     2  Point       point number; 0 for the node itself
//       33    25  MailName    name line of the mailing address
//       58    30  Street      street address
//      108    20  City        city
//      128     2  State       state
//      135    12  Phone       telephone number
//     3049    10  PostalCode  postal code
//     3097     2  Deleted     -1 when the record is deleted; any other value is live
// Every other byte is node data of other modules, never read or changed here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ndr {

inline constexpr std::size_t kNodeRecordSizeBytes = 4096;
using NodeRecord = std::array<std::uint8_t, kNodeRecordSizeBytes>;

struct TextField {
  std::size_t offset;
  std::size_t width;
};

inline constexpr std::size_t kZoneOffset = 0;
inline constexpr std::size_t kNetOffset = 2;
inline constexpr std::size_t kNodeOffset = 4;
inline constexpr std::size_t kPointOffset = 6;
inline constexpr TextField kMailName{33, 25};
inline constexpr TextField kStreet{58, 30};
inline constexpr TextField kCity{108, 20};
inline constexpr TextField kState{128, 2};
inline constexpr TextField kPhone{135, 12};
inline constexpr TextField kPostalCode{3049, 10};
inline constexpr std::size_t kDeletedOffset = 3097;
inline constexpr std::int16_t kDeletedMark = -1;

// Index file: 16-bit entries; entries 1 to 10000 are the node area (node k at entry k + 1).
inline constexpr std::size_t kIndexEntrySizeBytes = 2;
inline constexpr std::int64_t kNodeAreaEntries = 10000;
inline constexpr std::int64_t kNodeAreaSizeBytes = 20000;
// Entries and record numbers are 16-bit: none is beyond this one, and a scan that counts entry
// numbers in 16 bits reaches no further.
inline constexpr std::int64_t kHighestRecordNumber = 32767;

inline std::string_view FieldBytes(std::span<const std::uint8_t> record, TextField field) {
  return {reinterpret_cast<const char*>(record.data()) + field.offset, field.width};
}

}  // namespace ndr
