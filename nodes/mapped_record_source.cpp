// MappedRecordSource: records read in place from a mapping, fetched run by run, read again
// through ReadAt once the view has lost a page.
#include "nodes/mapped_record_source.h"

#include <algorithm>
#include <utility>

#include "platform/file_rules.h"

namespace ndr {
namespace {

constexpr auto kRecordBytes = static_cast<std::int64_t>(kNodeRecordSizeBytes);

}  // namespace

MappedRecordSource::MappedRecordSource(Platform& platform, FileHandle nodes,
                                       std::unique_ptr<FileView> view, CallSite read_node)
    : platform_(platform), nodes_(nodes), view_(std::move(view)), read_node_(read_node) {}

// The host fetches the runs now, in file order, in large requests (a file share answers each
// with a round trip), and enters their pages into the mapping. 0: the walk faults them in.
#ifndef NDR_FETCH_AHEAD
#define NDR_FETCH_AHEAD 1
#endif

void MappedRecordSource::Fetch(std::span<const std::uint16_t> wanted, std::int64_t /*last_named*/) {
  if (NDR_FETCH_AHEAD == 0) return;
  const std::size_t mapped_bytes = view_->bytes().size();
  for (std::size_t run = 0; run < wanted.size();) {
    const std::size_t run_end = RunEnd(wanted, run);
    const auto begin = static_cast<std::size_t>((wanted[run] - 1) * kRecordBytes);
    const auto end = static_cast<std::size_t>(wanted[run_end - 1] * kRecordBytes);
    if (begin < mapped_bytes) view_->Prefetch(begin, std::min(end, mapped_bytes) - begin);
    run = run_end;
  }
}

// Records come in index order, scattered through the mapping, so each costs a walk of the page
// tables and trips to memory; asked for ahead, they overlap.
void MappedRecordSource::Ahead(std::int64_t record_number) const {
#if defined(__GNUC__)
  const std::span<const std::uint8_t> bytes = view_->bytes();
  const auto offset = static_cast<std::size_t>((record_number - 1) * kRecordBytes);
  if (offset + kNodeRecordSizeBytes > bytes.size()) return;
  // The cache lines that hold the postal fields and Deleted.
  const std::uint8_t* const record = bytes.data() + offset;
  __builtin_prefetch(record + kMailName.offset);
  __builtin_prefetch(record + kStreet.offset + kStreet.width - 1);
  __builtin_prefetch(record + kPhone.offset + kPhone.width - 1);
  __builtin_prefetch(record + kPostalCode.offset);
  __builtin_prefetch(record + kDeletedOffset);
#else
  static_cast<void>(record_number);
#endif
}

// A whole record: in place in the mapping, or, where the view ends first, what it holds of it
// followed by zero bytes.
inline const std::uint8_t* MappedRecordSource::Record(std::int64_t record_number) {
  const std::span<const std::uint8_t> bytes = view_->bytes();
  const auto offset = static_cast<std::size_t>((record_number - 1) * kRecordBytes);
  if (offset + kNodeRecordSizeBytes <= bytes.size()) [[likely]] {
    return bytes.data() + offset;
  }
  return ShortRecord(offset);
}

const std::uint8_t* MappedRecordSource::ShortRecord(std::size_t offset) {
  const std::span<const std::uint8_t> bytes = view_->bytes();
  const std::span<const std::uint8_t> held =
      offset < bytes.size() ? bytes.subspan(offset) : std::span<const std::uint8_t>();
  std::copy(held.begin(), held.end(), record_.begin());
  ZeroPastEnd(record_, held.size());
  return record_.data();
}

void MappedRecordSource::Fields(std::int64_t record_number, PostalFields& fields) {
  SetPostalFields(fields, Record(record_number));
  // Zeros in place of bytes the host could not give: the read rule tells what they are.
  if (view_->Marked()) {
    ReadRecord(platform_, nodes_, record_number, record_, read_node_);
    SetPostalFields(fields, record_.data());
  }
}

void MappedRecordSource::CopyWhole(std::int64_t record_number, NodeRecord& record) {
  const std::uint8_t* const bytes = Record(record_number);
  std::copy(bytes, bytes + kNodeRecordSizeBytes, record.begin());
  if (view_->Marked()) ReadRecord(platform_, nodes_, record_number, record, read_node_);
}

}  // namespace ndr
