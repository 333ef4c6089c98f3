// ReadRecordSource: runs of records read in 256 KiB pieces, of which only the postal fields and
// the deleted mark are kept.
#include "nodes/read_record_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/file_rules.h"

namespace ndr {
namespace {

constexpr auto kRecordBytes = static_cast<std::int64_t>(kNodeRecordSizeBytes);
// Records per read (256 KiB).
constexpr std::int64_t kPieceRecords = 64;

constexpr std::size_t kFieldCount = 6;
// What one record's kept fields take at most: Deleted, six lengths, six texts at full width.
constexpr std::size_t kMaxKeptBytes = 1 + kFieldCount + kMailName.width + kStreet.width +
                                      kCity.width + kState.width + kPostalCode.width + kPhone.width;
// Kept fields live in blocks of this size, so memory follows what is kept without ever moving it.
constexpr std::size_t kBlockShift = 16;
constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockShift;

// The bytes of the record at `offset_bytes` in `bytes`: fewer than a record, or none, where
// `bytes` ends first.
std::span<const std::uint8_t> RecordIn(std::span<const std::uint8_t> bytes,
                                       std::int64_t offset_bytes) {
  const auto offset = static_cast<std::size_t>(offset_bytes);
  if (offset >= bytes.size()) return {};
  return bytes.subspan(offset, std::min(kNodeRecordSizeBytes, bytes.size() - offset));
}

}  // namespace

ReadRecordSource::ReadRecordSource(Platform& platform, FileHandle nodes, CallSite read_node)
    : platform_(platform), nodes_(nodes), read_node_(read_node) {}

void ReadRecordSource::Fetch(std::span<const std::uint16_t> wanted, std::int64_t last_named) {
  kept_at_.assign(static_cast<std::size_t>(kHighestRecordNumber + 1), 0);
  kept_bytes_ = 0;
  read_failure_ = Status();
  bool end_seen = false;
  for (std::size_t run = 0; run < wanted.size();) {
    const std::size_t run_end = RunEnd(wanted, run);
    const std::int64_t run_last = wanted[run_end - 1];
    std::size_t k = run;
    while (k < run_end) {
      const std::int64_t piece_first = wanted[k];
      const std::int64_t piece_last = std::min(run_last, piece_first + kPieceRecords - 1);
      const std::span<const std::uint8_t> bytes = ReadPiece(piece_first, piece_last, end_seen);
      if (!read_failure_.ok()) return;
      for (; k < run_end && wanted[k] <= piece_last; ++k) {
        Keep(wanted[k], RecordIn(bytes, (wanted[k] - piece_first) * kRecordBytes), last_named);
      }
    }
    run = run_end;
  }
}

// The bytes of records first_record to last_record that the file holds; fewer where it ends.
std::span<const std::uint8_t> ReadRecordSource::ReadPiece(std::int64_t first_record,
                                                          std::int64_t last_record,
                                                          bool& end_seen) {
  // Past the end once seen, the rest reads as zero bytes without asking the file again.
  if (end_seen) return {};
  const auto length_bytes =
      static_cast<std::size_t>((last_record - first_record + 1) * kRecordBytes);
  piece_.resize(static_cast<std::size_t>(kPieceRecords * kRecordBytes));
  std::size_t got_bytes = 0;
  Status status = platform_.ReadAt(nodes_, (first_record - 1) * kRecordBytes,
                                   std::span(piece_).first(length_bytes), got_bytes);
  if (!status.ok()) {
    read_failure_ = std::move(status);
    return {};
  }
  got_bytes = std::min(got_bytes, length_bytes);
  if (got_bytes < length_bytes) end_seen = true;
  return std::span<const std::uint8_t>(piece_).first(got_bytes);
}

const char* ReadRecordSource::Kept(std::uint32_t kept_at) const {
  return blocks_[(kept_at - 1) >> kBlockShift].get() + ((kept_at - 1) & (kBlockBytes - 1));
}

void ReadRecordSource::Keep(std::int64_t record_number, std::span<const std::uint8_t> bytes,
                            std::int64_t last_named) {
  std::span<const std::uint8_t> record = bytes;
  if (bytes.size() < kNodeRecordSizeBytes) {
    // Cut by the end of the file, or past it: zero bytes for what is missing.
    std::copy(bytes.begin(), bytes.end(), short_record_.begin());
    ZeroPastEnd(short_record_, bytes.size());
    record = short_record_;
  }
  if (record_number == last_named) std::copy(record.begin(), record.end(), last_named_.begin());
  if (kBlockBytes - (kept_bytes_ & (kBlockBytes - 1)) < kMaxKeptBytes) {
    kept_bytes_ = (kept_bytes_ | (kBlockBytes - 1)) + 1;
  }
  const std::size_t block = kept_bytes_ >> kBlockShift;
  if (block == blocks_.size()) {
    // The last field of a block may be read kPostalFieldReadBytes bytes from its start.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes + kPostalFieldReadBytes));
  }
  char* const kept = blocks_[block].get() + (kept_bytes_ & (kBlockBytes - 1));
  PostalFields fields;
  SetPostalFields(fields, record.data());
  kept[0] = fields.deleted ? 1 : 0;
  char* text = kept + 1 + kFieldCount;
  const std::string_view columns[kFieldCount] = {
      fields.mail_name, fields.street, fields.city, fields.state, fields.postal_code, fields.phone};
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    kept[1 + i] = static_cast<char>(columns[i].size());
    if (!columns[i].empty()) std::memcpy(text, columns[i].data(), columns[i].size());
    text += columns[i].size();
  }
  kept_at_[static_cast<std::size_t>(record_number)] = static_cast<std::uint32_t>(kept_bytes_ + 1);
  kept_bytes_ += static_cast<std::size_t>(text - kept);
}

void ReadRecordSource::Fields(std::int64_t record_number, PostalFields& fields) {
  const std::uint32_t kept_at = kept_at_[static_cast<std::size_t>(record_number)];
  if (kept_at == 0) Fatal(read_failure_, read_node_);
  const char* const kept = Kept(kept_at);
  fields.deleted = kept[0] != 0;
  const char* text = kept + 1 + kFieldCount;
  std::string_view* const columns[kFieldCount] = {&fields.mail_name,   &fields.street,
                                                  &fields.city,        &fields.state,
                                                  &fields.postal_code, &fields.phone};
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(kept[1 + i]));
    *columns[i] = std::string_view(text, length);
    text += length;
  }
}

void ReadRecordSource::CopyWhole(std::int64_t /*record_number*/, NodeRecord& record) {
  record = last_named_;
}

}  // namespace ndr
