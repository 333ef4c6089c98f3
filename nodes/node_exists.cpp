// NodeExists: a node through its fixed index entry, a point by a scan of the point area.
#include "nodes/node_exists.h"

#include <array>
#include <cmath>
#include <vector>

#include "nodes/call_sites.h"
#include "nodes/net_files.h"
#include "platform/file_rules.h"
#include "platform/little_endian.h"
#include "text/truth_value.h"

namespace ndr {
namespace {

// Point entries follow the node area up to the 16-bit limit: 32767 - 10000 = 22767 entries at
// most.
constexpr std::int64_t kMaxPointEntries = kHighestRecordNumber - kNodeAreaEntries;

// Entries are numbered from 1, so entry k occupies bytes 2k - 2 and 2k - 1; the buffer starts
// zeroed.
std::int16_t ReadEntry(Platform& platform, FileHandle index, std::int64_t entry_number,
                       CallSite site) {
  std::array<std::uint8_t, kIndexEntrySizeBytes> entry{};
  ReadRecord(platform, index, entry_number, entry, site);
  return LoadInt16(entry, 0);
}

// Only the exact mark -1 is deleted; 0, 1 and any other value count as live.
bool IsLive(const NodeRecord& record) { return LoadInt16(record, kDeletedOffset) != kDeletedMark; }

}  // namespace

float NodeExists(Platform& platform, const std::string& data_dir,
                 const NodeRecord& current_node_record, NodeRecord& found_node_record) {
  const NodeRecord& wanted = current_node_record;
  const std::int16_t zone = LoadInt16(wanted, kZoneOffset);
  const std::int16_t net = LoadInt16(wanted, kNetOffset);
  const std::int16_t node = LoadInt16(wanted, kNodeOffset);
  const std::int16_t point = LoadInt16(wanted, kPointOffset);
  const std::string index_path = IndexFilePath(data_dir, zone, net);
  const std::string node_path = NodeFilePath(data_dir, zone, net);

  // A missing index comes out of this open and the fill below as 20000 zero bytes.
  FileHandle index = OpenByOpenRule(platform, index_path, kSiteNodeExistsOpenIndex);
  std::int64_t index_bytes = LengthOf(platform, index, kSiteNodeExistsIndexLength);
  if (index_bytes < kNodeAreaSizeBytes) {
    // The entries the file held survive; the rest of the node area becomes empty entries.
    const std::vector<std::uint8_t> zeros(
        static_cast<std::size_t>(kNodeAreaSizeBytes - index_bytes));
    WriteBytes(platform, index, index_bytes, zeros, kSiteNodeExistsFillIndex);
    CloseFile(platform, index, kSiteNodeExistsCloseIndex);
    // After the fill the index is reopened and its length read again, so the checks below see
    // 20000 bytes.
    index = OpenByOpenRule(platform, index_path, kSiteNodeExistsOpenIndex);
    index_bytes = LengthOf(platform, index, kSiteNodeExistsIndexLength);
  }

  float result = kFalse;
  if (point == 0) {
    // Node k is entry k + 1: node 10000 lands on the first point entry, and node -1 gives entry 0,
    // which ReadRecord rejects as fatal.
    const std::int64_t entry_number = std::int64_t{node} + 1;
    std::int16_t entry = 0;
    // 2 * entry_number is the byte where the entry ends; an entry past the end leaves 0, the empty
    // slot.
    if (index_bytes >= 2 * entry_number) {
      entry = ReadEntry(platform, index, entry_number, kSiteNodeExistsReadNodeEntry);
    }
    // The index is closed before the node file is opened, so at most one file is held at a time on
    // this path.
    CloseFile(platform, index, kSiteNodeExistsCloseIndex);
    const FileHandle nodes = OpenForReading(platform, node_path, kSiteNodeExistsOpenNodes).handle;
    // Only entry 0 is skipped; a negative entry reaches ReadRecord and fails there as a bad record
    // number.
    if (entry != 0) {
      // The fixed entry names the node's record; its address is not compared.
      ReadRecord(platform, nodes, entry, found_node_record, kSiteNodeExistsReadNode);
      if (IsLive(found_node_record)) result = kTrue;
    }
    CloseFile(platform, nodes, kSiteNodeExistsCloseNodes);
    return result;
  }

  // An index of exactly 20000 bytes has no point area, so the node file is never opened for a
  // point.
  if (index_bytes > kNodeAreaSizeBytes) {
    const FileHandle nodes = OpenForReading(platform, node_path, kSiteNodeExistsOpenNodes).handle;
    // Half an entry counts to the even neighbour (20003 bytes: 1.5 entries, 2 are read).
    const auto count = static_cast<std::int64_t>(
        std::nearbyint(static_cast<double>(index_bytes - kNodeAreaSizeBytes) / 2.0));
    // Example: 20006 bytes give 3 entries, numbers 10001 to 10003; a longer file still stops at
    // 22767.
    const std::int64_t last = std::min(count, kMaxPointEntries);
    const NodeRecord& found = found_node_record;
    // The first live record whose whole address matches ends the scan; a deleted copy with that
    // address is passed over, and found_node_record keeps the last record read.
    for (std::int64_t i = 1; i <= last; ++i) {
      const std::int16_t entry =
          ReadEntry(platform, index, kNodeAreaEntries + i, kSiteNodeExistsReadPointEntry);
      if (entry == 0) continue;
      ReadRecord(platform, nodes, entry, found_node_record, kSiteNodeExistsReadPoint);
      if (LoadInt16(found, kZoneOffset) == zone && LoadInt16(found, kNetOffset) == net &&
          LoadInt16(found, kNodeOffset) == node && LoadInt16(found, kPointOffset) == point &&
          IsLive(found)) {
        result = kTrue;
        break;
      }
    }
    CloseFile(platform, nodes, kSiteNodeExistsCloseNodes);
  }
  // Reached by every point lookup, scanned or not, so the index is always closed.
  CloseFile(platform, index, kSiteNodeExistsCloseIndex);
  return result;
}

}  // namespace ndr
