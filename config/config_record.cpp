// Field access and the default configuration record.
#include "config/config_record.h"

#include <algorithm>
#include <string_view>

#include "platform/little_endian.h"

namespace ndr {
namespace {

// How a table entry is written: kText copies `text` and blank-fills the width, kInt16 and kSingle
// convert `number` and store it little-endian, kZeroBytes zeroes every byte of the width.
enum class Fill { kText, kInt16, kSingle, kZeroBytes };

// One table entry. `number` is a double for both numeric kinds; each value in the table (1, 14,
// 2.0, 45.0) converts exactly to int16 or float.
struct DefaultField {
  std::size_t offset;
  std::size_t width;
  Fill fill;
  std::string_view text;  // kText: the text, blank-filled to the width
  double number;          // kInt16, kSingle
};

// The default record, field by field; the key and the network name depend on the key asked for
// and are written separately. Bytes not listed keep what the buffer held.
// clang-format off
constexpr DefaultField kDefaults[] = {
  // offset width  fill               text    number
  {    48,    40, Fill::kText,       "",       0},
  {    88,     4, Fill::kZeroBytes,  "",       0},
  {    92,     4, Fill::kSingle,     "",       1.0},
  {    96,     4, Fill::kSingle,     "",       1.0},
  {   100,     2, Fill::kInt16,      "",       1},
  {   102,     2, Fill::kInt16,      "",       1},
  {   104,    30, Fill::kText,       "",       0},
  {   182,    40, Fill::kText,       "",       0},
  {   222,    40, Fill::kText,       "",       0},
  {   262,    40, Fill::kText,       "",       0},
  {   302,    40, Fill::kText,       "",       0},
  {   342,     2, Fill::kInt16,      "",       14},
  {   344,    12, Fill::kZeroBytes,  "",       0},
  {   356,    10, Fill::kText,       "2.08",   0},
  {   366,     2, Fill::kInt16,      "",       1},
  {   368,     2, Fill::kInt16,      "",       1},
  {   370,     2, Fill::kInt16,      "",       1},
  {   372,    30, Fill::kText,       "",       0},
  {   402,    30, Fill::kText,       "",       0},
  {   432,    30, Fill::kText,       "",       0},
  {   462,    30, Fill::kText,       "",       0},
  {   492,     4, Fill::kSingle,     "",       1.0},
  {   496,     4, Fill::kSingle,     "",       1.0},
  {   500,    80, Fill::kText,       "",       0},
  {   580,     4, Fill::kSingle,     "",       45.0},
  {   584,    40, Fill::kText,       "",       0},
  {   624,    80, Fill::kText,       "",       0},
  {   704,     4, Fill::kSingle,     "",       2.0},
  {   708,     4, Fill::kSingle,     "",       1.0},
  {   712,     4, Fill::kZeroBytes,  "",       0},
  {   720,     2, Fill::kInt16,      "",       0},
  {   722,     2, Fill::kInt16,      "",       0},
  {   724,    40, Fill::kText,       "",       0},
  {   764,    40, Fill::kText,       "",       0},
  {   804,     2, Fill::kInt16,      "",       1},
  {   806,     2, Fill::kInt16,      "",       1},
  {   808,     8, Fill::kZeroBytes,  "",       0},
  {   816,     8, Fill::kZeroBytes,  "",       0},
};
// clang-format on

void StoreText(ConfigRecord& record, std::size_t offset, std::size_t width, std::string_view text) {
  // Text longer than the width is cut, and the rest is filled with blanks: "2.08" in width 10
  // gives 4 characters and 6 blanks, and empty text gives all blanks. No bounds check is made, so
  // offset plus width must stay within the 2212 bytes.
  const std::size_t used = std::min(width, text.size());
  std::copy_n(text.begin(), used, record.begin() + static_cast<std::ptrdiff_t>(offset));
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset + used), width - used,
              std::uint8_t{' '});
}

}  // namespace

// Each accessor reads a little-endian int16 at its fixed offset. The home fields sit at 0 and 2,
// and the key fields at 716 and 718.
std::int16_t HomeZone(const ConfigRecord& record) { return LoadInt16(record, kHomeZoneOffset); }
std::int16_t HomeNet(const ConfigRecord& record) { return LoadInt16(record, kHomeNetOffset); }
std::int16_t KeyZone(const ConfigRecord& record) { return LoadInt16(record, kKeyZoneOffset); }
std::int16_t KeyNet(const ConfigRecord& record) { return LoadInt16(record, kKeyNetOffset); }

// The table is applied first, then the network name and the key. None of the table's ranges touch
// offsets 8 to 47 or 716 to 719, so this order overwrites nothing.
void PrepareDefaultConfig(ConfigRecord& record, std::int16_t zone, std::int16_t net) {
  for (const DefaultField& field : kDefaults) {
    switch (field.fill) {
      case Fill::kText:
        StoreText(record, field.offset, field.width, field.text);
        break;
      case Fill::kInt16:
        StoreInt16(record, field.offset, static_cast<std::int16_t>(field.number));
        break;
      case Fill::kSingle:
        StoreFloat32(record, field.offset, static_cast<float>(field.number));
        break;
      case Fill::kZeroBytes:
        std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(field.offset), field.width,
                    std::uint8_t{0});
        break;
    }
  }
  // Only zones 1 to 6 get "FIDONET", followed by 33 blanks. Zone 0, negative zones and zones of 7
  // or more get 40 blanks.
  StoreText(record, kNetworkNameOffset, kNetworkNameWidth, zone > 0 && zone < 7 ? "FIDONET" : "");
  StoreInt16(record, kKeyZoneOffset, zone);
  // A zero zone forces the key to 0:0, so (0, 250) stores KeyNet 0. Any other zone keeps `net` as
  // given.
  StoreInt16(record, kKeyNetOffset, zone == 0 ? std::int16_t{0} : net);
}

}  // namespace ndr
