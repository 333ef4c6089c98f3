// LoadConfig: key scan or record-number path over "NODEDUES.CFG".
#include "config/load_config.h"

#include <cmath>

#include "config/call_sites.h"
#include "platform/file_rules.h"
#include "platform/little_endian.h"
#include "text/truth_value.h"

namespace ndr {
namespace {

constexpr auto kRecordBytes = static_cast<std::int64_t>(kConfigRecordSizeBytes);

// Whole numbers in 16-bit range arrive here; rounding to even is how reals become integers.
std::int64_t ToWhole(float value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

void RaiseZeroToOne(ConfigRecord& record, std::size_t offset) {
  if (LoadInt16(record, offset) == 0) StoreInt16(record, offset, 1);
}

}  // namespace

float LoadConfig(Platform& platform, const std::string& data_dir, ConfigRecord& config_record,
                 float zone, float net, std::vector<CreatedFile>* created) {
  const OpenedFile opened =
      OpenForReading(platform, data_dir + "NODEDUES.CFG", kSiteLoadConfigOpen, created);
  const FileHandle file = opened.handle;
  const std::int64_t length_bytes = LengthOf(platform, file, kSiteLoadConfigLength);
  // The record count is a real: a length that is no multiple of the record size has none whole.
  const double record_count = static_cast<double>(length_bytes) / kRecordBytes;

  bool found = false;
  if (zone == 0 && net != 0) {
    if (net <= record_count) {
      ReadRecord(platform, file, ToWhole(net), config_record, kSiteLoadConfigReadByNumber);
      found = true;
    }
  } else {
    for (std::int64_t n = 1;; ++n) {
      ReadRecord(platform, file, n, config_record, kSiteLoadConfigReadByKey);
      if (KeyZone(config_record) == zone && KeyNet(config_record) == net) {
        found = true;
        break;
      }
      // Ends at the last whole record, or after the first record wholly past the end of a file
      // whose length is no multiple of the record size (that record reads as zeros).
      if (n == record_count || (n - 1) * kRecordBytes >= length_bytes) break;
    }
  }
  CheckUnchanged(platform, opened, kSiteLoadConfigUnchanged);
  CloseFile(platform, file, kSiteLoadConfigClose);

  if (found) {
    RaiseZeroToOne(config_record, kNeverZeroFirstOffset);
    RaiseZeroToOne(config_record, kNeverZeroSecondOffset);
    return kTrue;
  }
  PrepareDefaultConfig(config_record, static_cast<std::int16_t>(ToWhole(zone)),
                       static_cast<std::int16_t>(ToWhole(net)));
  return kFalse;
}

}  // namespace ndr
