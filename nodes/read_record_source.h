// Node records read through ReadAt in large pieces, for hosts or files without a mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "nodes/record_source.h"
#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// The runs of wanted records are read in pieces of up to 64 records into one buffer, and of each
// wanted record only its postal fields are kept (the last one named also whole). A failed read
// keeps what came before it and is fatal at `read_node` when a record it left unread is asked
// for.
class ReadRecordSource final : public RecordSource {
 public:
  ReadRecordSource(Platform& platform, FileHandle nodes, CallSite read_node);

  void Fetch(std::span<const std::uint16_t> wanted, std::int64_t last_named) override;
  void Fields(std::int64_t record_number, PostalFields& fields) override;
  void CopyWhole(std::int64_t record_number, NodeRecord& record) override;

 private:
  std::span<const std::uint8_t> ReadPiece(std::int64_t first_record, std::int64_t last_record,
                                          bool& end_seen);
  const char* Kept(std::uint32_t kept_at) const;
  void Keep(std::int64_t record_number, std::span<const std::uint8_t> bytes,
            std::int64_t last_named);

  Platform& platform_;
  FileHandle nodes_;
  CallSite read_node_;
  std::vector<std::uint8_t> piece_;     // the piece read last
  std::vector<std::uint32_t> kept_at_;  // by record number: where its fields are kept, + 1
  // Per record: Deleted, six lengths, six texts; in blocks that never move.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t kept_bytes_ = 0;
  Status read_failure_;      // of a failed read, reported when reached
  NodeRecord short_record_;  // a record that the end of the file cuts
  NodeRecord last_named_;    // the last record named, whole
};

}  // namespace ndr
