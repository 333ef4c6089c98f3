// IndexedNodeReader: the index read in batches, the plan of the records each batch names, and
// the walk that hands them out in index order.
#include "nodes/indexed_node_reader.h"

#include <algorithm>
#include <array>
#include <bit>

#include "nodes/mapped_record_source.h"
#include "nodes/read_record_source.h"
#include "platform/file_rules.h"
#include "platform/little_endian.h"

namespace ndr {
namespace {

constexpr auto kEntryBytes = static_cast<std::int64_t>(kIndexEntrySizeBytes);
constexpr auto kRecordBytes = static_cast<std::int64_t>(kNodeRecordSizeBytes);
// The entries planned together: the largest index a net can fill in one go, so its records are
// fetched in one pass over the node file. A longer index is walked in batches of this size.
constexpr std::int64_t kBatchEntries = kHighestRecordNumber + 1;
// How many entries ahead of the walk the source is told of a record, so that fetching its lines
// overlaps the work on the records before it; counted in entries, empty ones too, so that a
// sparse index leaves as much time. 0: not told (bench/run --devices times the difference).
#ifndef NDR_LOOK_AHEAD_ENTRIES
#define NDR_LOOK_AHEAD_ENTRIES 16
#endif
constexpr std::size_t kAheadEntries = NDR_LOOK_AHEAD_ENTRIES;

}  // namespace

IndexedNodeReader::IndexedNodeReader(Platform& platform, FileHandle index, FileHandle nodes,
                                     NodeRecord& current_node_record, Sites sites)
    : platform_(platform),
      index_(index),
      nodes_(nodes),
      current_node_record_(current_node_record),
      sites_(sites) {
  // Every complete entry; an odd last byte belongs to none.
  entry_count_ = LengthOf(platform_, index_, sites_.index_length) / kEntryBytes;
  if (entry_count_ == 0) return;
  if (std::unique_ptr<FileView> view =
          platform_.MapForReading(nodes_, kHighestRecordNumber * kRecordBytes)) {
    source_ =
        std::make_unique<MappedRecordSource>(platform_, nodes_, std::move(view), sites_.read_node);
  } else {
    source_ = std::make_unique<ReadRecordSource>(platform_, nodes_, sites_.read_node);
  }
}

IndexedNodeReader::~IndexedNodeReader() = default;

const PostalFields* IndexedNodeReader::Next() {
  for (;;) {
    if (position_ == entries_held_ && !ReadNextEntries()) {
      // The walk is over: the last record named is the last one read.
      if (last_named_ > 0) source_->CopyWhole(last_named_, current_node_record_);
      return nullptr;
    }
    const std::int16_t entry = LoadInt16(entries_, position_ * kIndexEntrySizeBytes);
    ++position_;
    if (kAheadEntries > 0 && position_ + kAheadEntries < entries_held_) {
      const std::int16_t ahead =
          LoadInt16(entries_, (position_ + kAheadEntries) * kIndexEntrySizeBytes);
      if (ahead > 0) source_->Ahead(ahead);
    }
    if (entry == 0) continue;
    if (entry < 0) {
      const auto entry_number =
          next_entry_ - static_cast<std::int64_t>(entries_held_ - position_) - 1;
      FailBadRecordNumber(platform_, nodes_, entry, sites_.read_node, index_, entry_number);
    }
    source_->Fields(entry, fields_);
    return &fields_;
  }
}

// Reads the next batch of entries and has the source fetch the records they name up to the first
// negative entry, past which the walk never gets.
bool IndexedNodeReader::ReadNextEntries() {
  if (next_entry_ > entry_count_) return false;
  const std::int64_t count = std::min(kBatchEntries, entry_count_ - next_entry_ + 1);
  entries_.resize(static_cast<std::size_t>(count * kEntryBytes));
  ReadRecordPart(platform_, index_, kEntryBytes, next_entry_, 0, entries_, sites_.read_index);
  next_entry_ += count;
  entries_held_ = static_cast<std::size_t>(count);
  position_ = 0;

  std::array<std::uint64_t, (kHighestRecordNumber + 1) / 64> named{};
  std::int64_t last_named = 0;
  for (std::size_t i = 0; i < entries_held_; ++i) {
    const std::int16_t entry = LoadInt16(entries_, i * kIndexEntrySizeBytes);
    if (entry < 0) break;
    if (entry == 0) continue;
    named[static_cast<std::size_t>(entry) / 64] |= std::uint64_t{1} << (entry % 64);
    last_named = entry;
  }
  if (last_named != 0) last_named_ = last_named;
  std::size_t wanted_count = 0;
  for (const std::uint64_t bits : named)
    wanted_count += static_cast<std::size_t>(std::popcount(bits));
  wanted_.resize(wanted_count);
  std::uint16_t* wanted = wanted_.data();
  for (std::size_t word = 0; word < named.size(); ++word) {
    for (std::uint64_t bits = named[word]; bits != 0; bits &= bits - 1) {
      *wanted++ = static_cast<std::uint16_t>(word * 64 + std::countr_zero(bits));
    }
  }
  source_->Fetch(wanted_, last_named);
  return true;
}

}  // namespace ndr
