// Node records read in place from a mapping of the node file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "nodes/record_source.h"
#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// The records are read where the mapping holds them, fetched run by run in file order before the
// walk. A record that the view does not hold whole reads as what it holds followed by zero
// bytes. Once the view is marked (bytes the host could not give read as zeros), each record is
// read again through ReadAt, which gives the file's bytes, the zeros past its end, or the failed
// read (fatal at `read_node`).
class MappedRecordSource final : public RecordSource {
 public:
  MappedRecordSource(Platform& platform, FileHandle nodes, std::unique_ptr<FileView> view,
                     CallSite read_node);

  void Fetch(std::span<const std::uint16_t> wanted, std::int64_t last_named) override;
  void Ahead(std::int64_t record_number) const override;
  void Fields(std::int64_t record_number, PostalFields& fields) override;
  void CopyWhole(std::int64_t record_number, NodeRecord& record) override;

 private:
  const std::uint8_t* Record(std::int64_t record_number);
  const std::uint8_t* ShortRecord(std::size_t offset);

  Platform& platform_;
  FileHandle nodes_;
  std::unique_ptr<FileView> view_;
  CallSite read_node_;
  NodeRecord record_;  // a record that the view does not hold whole, or that is read again
};

}  // namespace ndr
