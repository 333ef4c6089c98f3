// IndexedNodeReader.
#include "nodes/indexed_node_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/file_rules.h"
#include "platform/little_endian.h"
#include "text/clean_field.h"

namespace ndr {
namespace {

constexpr auto kEntryBytes = static_cast<std::int64_t>(kIndexEntrySizeBytes);
constexpr auto kRecordBytes = static_cast<std::int64_t>(kNodeRecordSizeBytes);
// The entries planned together: the largest index a net can fill in one go, so its records are
// fetched in one pass over the node file. A longer index is walked in batches of this size.
constexpr std::int64_t kBatchEntries = kHighestRecordNumber + 1;
// Unwanted records between two wanted ones are read through up to this many (64 KiB): fetching
// them costs less than one more round trip to a file server.
constexpr std::int64_t kGapRecords = 16;
// Records per read (256 KiB) when the host does not map the file.
constexpr std::int64_t kPieceRecords = 64;
// How far ahead of the walk records are asked for: their fields, and (mapped) further ahead one
// line of each, which starts the walk of the page tables.
constexpr std::size_t kTouchAheadRecords = 16;
constexpr std::size_t kPageAheadEntries = 64;

constexpr std::array<TextField, 6> kPostalFields = {kMailName, kStreet,     kCity,
                                                    kState,    kPostalCode, kPhone};
// What one record's kept fields take at most: Deleted, six lengths, six texts at full width.
constexpr std::size_t kMaxKeptBytes = 1 + kPostalFields.size() + kMailName.width + kStreet.width +
                                      kCity.width + kState.width + kPostalCode.width + kPhone.width;
// Kept fields live in blocks of this size, so memory follows what is kept without ever moving it.
constexpr std::size_t kBlockShift = 16;
constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockShift;

// Forced inline: GCC takes a function that only prefetches for one without effects and drops the
// call when it is not inlined.
#if defined(__GNUC__)
#define NDR_FORCE_INLINE [[gnu::always_inline]] inline
NDR_FORCE_INLINE void TouchLine(const void* address) { __builtin_prefetch(address); }
#else
#define NDR_FORCE_INLINE inline
inline void TouchLine(const void*) {}
#endif

// The cache lines of a record that hold its postal fields and Deleted.
NDR_FORCE_INLINE void TouchPostalFields(const std::uint8_t* record) {
  TouchLine(record + kMailName.offset);
  TouchLine(record + kStreet.offset + kStreet.width - 1);
  TouchLine(record + kPhone.offset + kPhone.width - 1);
  TouchLine(record + kPostalCode.offset);
  TouchLine(record + kDeletedOffset);
}

// The bytes of the record at `offset_bytes` in `bytes`: fewer than a record, or none, where
// `bytes` ends first.
std::span<const std::uint8_t> RecordIn(std::span<const std::uint8_t> bytes,
                                       std::int64_t offset_bytes) {
  const auto offset = static_cast<std::size_t>(offset_bytes);
  if (offset >= bytes.size()) return {};
  return bytes.subspan(offset, std::min(kNodeRecordSizeBytes, bytes.size() - offset));
}

// One past the last wanted record (an index into `wanted`) of the run that starts at `first`.
std::size_t RunEnd(const std::vector<std::uint16_t>& wanted, std::size_t first) {
  std::size_t end = first + 1;
  while (end < wanted.size() && wanted[end] - wanted[end - 1] - 1 <= kGapRecords) ++end;
  return end;
}

// Sets `fields` to the postal fields of a whole record, as views into it.
inline void SetPostalFields(PostalFields& fields, const std::uint8_t* record) {
  const std::span<const std::uint8_t> bytes(record, kNodeRecordSizeBytes);
  if (LoadInt16(bytes, kDeletedOffset) == kDeletedMark) {
    fields = PostalFields();  // never listed: its fields are not worth cleaning
    fields.deleted = true;
    return;
  }
  fields.deleted = false;
  fields.mail_name = CleanFieldView(FieldBytes(bytes, kMailName));
  fields.street = CleanFieldView(FieldBytes(bytes, kStreet));
  fields.city = CleanFieldView(FieldBytes(bytes, kCity));
  fields.state = CleanFieldView(FieldBytes(bytes, kState));
  fields.postal_code = CleanFieldView(FieldBytes(bytes, kPostalCode));
  fields.phone = CleanFieldView(FieldBytes(bytes, kPhone));
}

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
  if (entry_count_ > 0) {
    view_ = platform_.MapForReading(nodes_, kHighestRecordNumber * kRecordBytes);
  }
}

IndexedNodeReader::~IndexedNodeReader() = default;

// The mapped record that the entry `distance` entries after the next one names; nullptr when
// there is none, or the mapping does not hold it whole.
inline const std::uint8_t* IndexedNodeReader::MappedAhead(std::size_t distance) const {
  if (position_ + distance >= entries_held_) return nullptr;
  const std::int16_t entry = LoadInt16(entries_, (position_ + distance) * kIndexEntrySizeBytes);
  if (entry <= 0 || entry * kRecordBytes > static_cast<std::int64_t>(view_->bytes().size())) {
    return nullptr;
  }
  return view_->bytes().data() + (entry - 1) * kRecordBytes;
}

const PostalFields* IndexedNodeReader::Next() {
  for (;;) {
    if (position_ == entries_held_ && !ReadNextEntries()) {
      // The walk is over: the last record named is the last one read.
      if (view_ && last_named_ > 0) {
        const std::span<const std::uint8_t> last = MappedRecord(last_named_);
        std::copy(last.begin(), last.end(), current_node_record_.begin());
        if (view_->Lost(static_cast<std::size_t>((last_named_ - 1) * kRecordBytes), kRecordBytes)) {
          FailLostRecord();
        }
      }
      return nullptr;
    }
    const std::int16_t entry = LoadInt16(entries_, position_ * kIndexEntrySizeBytes);
    ++position_;
    // Records come in index order, scattered through the mapping, so each costs a walk of the
    // page tables and trips to memory. They overlap: far ahead one line of a record is asked for,
    // which starts the walk; nearer, the lines of its fields. Counted in entries, empty ones too,
    // so that a sparse node area leaves them as much time.
    if (view_) {
      if (const std::uint8_t* far = MappedAhead(kPageAheadEntries)) TouchLine(far + kDeletedOffset);
      if (const std::uint8_t* near = MappedAhead(kTouchAheadRecords)) TouchPostalFields(near);
    }
    if (entry == 0) continue;
    if (entry < 0) {
      const auto entry_number =
          next_entry_ - static_cast<std::int64_t>(entries_held_ - position_) - 1;
      FailBadRecordNumber(platform_, nodes_, entry, sites_.read_node, index_, entry_number);
    }
    if (view_) {
      const auto offset = static_cast<std::size_t>((entry - 1) * kRecordBytes);
      SetPostalFields(fields_, offset + kNodeRecordSizeBytes <= view_->bytes().size()
                                   ? view_->bytes().data() + offset
                                   : MappedRecord(entry).data());
      // Read as zero bytes where the host failed to fetch them: the failed read ends the walk
      // here, as an unmapped read's failure does.
      if (view_->Lost(offset, kNodeRecordSizeBytes)) FailLostRecord();
      return &fields_;
    }
    // Kept in file order, so the walk jumps about in them: a look ahead too.
    if (position_ + kTouchAheadRecords < entries_held_) {
      const std::int16_t ahead =
          LoadInt16(entries_, (position_ + kTouchAheadRecords) * kIndexEntrySizeBytes);
      if (ahead > 0 && kept_at_[static_cast<std::size_t>(ahead)] != 0) {
        const char* kept = Kept(kept_at_[static_cast<std::size_t>(ahead)]);
        TouchLine(kept);
        TouchLine(kept + kMaxKeptBytes - 1);
      }
    }
    const std::uint32_t kept_at = kept_at_[static_cast<std::size_t>(entry)];
    if (kept_at == 0) Fatal(read_failure_, sites_.read_node);
    const char* const kept = Kept(kept_at);
    fields_.deleted = kept[0] != 0;
    const char* text = kept + 1 + kPostalFields.size();
    std::string_view* const columns[] = {&fields_.mail_name, &fields_.street,      &fields_.city,
                                         &fields_.state,     &fields_.postal_code, &fields_.phone};
    for (std::size_t i = 0; i < kPostalFields.size(); ++i) {
      const auto length = static_cast<std::size_t>(static_cast<unsigned char>(kept[1 + i]));
      *columns[i] = std::string_view(text, length);
      text += length;
    }
    return &fields_;
  }
}

// A mapped record that a failed read lost.
void IndexedNodeReader::FailLostRecord() {
  Fatal(Failure(view_->loss_code(), "read", platform_.HostPathOf(nodes_), view_->loss_reason()),
        sites_.read_node);
}

// Reads the next batch of entries and fetches the records they name up to the first negative
// entry, past which the walk never gets.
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
  wanted_.clear();
  for (std::size_t word = 0; word < named.size(); ++word) {
    for (std::uint64_t bits = named[word]; bits != 0; bits &= bits - 1) {
      wanted_.push_back(static_cast<std::uint16_t>(word * 64 + std::countr_zero(bits)));
    }
  }
  if (view_) {
    PrefetchWanted();
  } else {
    ReadWanted(last_named);
  }
  return true;
}

// The mapping is read in place; the host fetches the runs now, in file order.
void IndexedNodeReader::PrefetchWanted() {
  const std::size_t mapped_bytes = view_->bytes().size();
  for (std::size_t run = 0; run < wanted_.size();) {
    const std::size_t run_end = RunEnd(wanted_, run);
    const auto begin = static_cast<std::size_t>((wanted_[run] - 1) * kRecordBytes);
    const auto end = static_cast<std::size_t>(wanted_[run_end - 1] * kRecordBytes);
    if (begin < mapped_bytes) view_->Prefetch(begin, std::min(end, mapped_bytes) - begin);
    run = run_end;
  }
}

// Without a mapping the runs are read in pieces and only the fields are kept; the last record
// named is copied whole as it passes.
void IndexedNodeReader::ReadWanted(std::int64_t whole_copy_record) {
  kept_at_.assign(static_cast<std::size_t>(kHighestRecordNumber + 1), 0);
  kept_bytes_ = 0;
  read_failure_ = Status();
  bool end_seen = false;
  for (std::size_t run = 0; run < wanted_.size();) {
    const std::size_t run_end = RunEnd(wanted_, run);
    const std::int64_t run_last = wanted_[run_end - 1];
    std::size_t k = run;
    while (k < run_end) {
      const std::int64_t piece_first = wanted_[k];
      const std::int64_t piece_last = std::min(run_last, piece_first + kPieceRecords - 1);
      const std::span<const std::uint8_t> bytes = ReadPiece(piece_first, piece_last, end_seen);
      if (!read_failure_.ok()) return;
      for (; k < run_end && wanted_[k] <= piece_last; ++k) {
        Keep(wanted_[k], RecordIn(bytes, (wanted_[k] - piece_first) * kRecordBytes),
             whole_copy_record);
      }
    }
    run = run_end;
  }
}

// The bytes of records first_record to last_record that the file holds; fewer where it ends.
std::span<const std::uint8_t> IndexedNodeReader::ReadPiece(std::int64_t first_record,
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

// A whole record: in place in the mapping, or, where the end of the file cuts it, what the file
// holds of it followed by zero bytes.
std::span<const std::uint8_t> IndexedNodeReader::MappedRecord(std::int64_t record_number) {
  const std::span<const std::uint8_t> bytes =
      RecordIn(view_->bytes(), (record_number - 1) * kRecordBytes);
  if (bytes.size() == kNodeRecordSizeBytes) return bytes;
  std::fill(std::copy(bytes.begin(), bytes.end(), short_record_.begin()), short_record_.end(),
            std::uint8_t{0});
  return short_record_;
}

const char* IndexedNodeReader::Kept(std::uint32_t kept_at) const {
  return blocks_[(kept_at - 1) >> kBlockShift].get() + ((kept_at - 1) & (kBlockBytes - 1));
}

void IndexedNodeReader::Keep(std::int64_t record_number, std::span<const std::uint8_t> bytes,
                             std::int64_t whole_copy_record) {
  std::span<const std::uint8_t> record = bytes;
  if (bytes.size() < kNodeRecordSizeBytes) {
    // Cut by the end of the file, or past it: zero bytes for what is missing.
    std::fill(std::copy(bytes.begin(), bytes.end(), short_record_.begin()), short_record_.end(),
              std::uint8_t{0});
    record = short_record_;
  }
  if (record_number == whole_copy_record) {
    std::copy(record.begin(), record.end(), current_node_record_.begin());
  }
  if (kBlockBytes - (kept_bytes_ & (kBlockBytes - 1)) < kMaxKeptBytes) {
    kept_bytes_ = (kept_bytes_ | (kBlockBytes - 1)) + 1;
  }
  const std::size_t block = kept_bytes_ >> kBlockShift;
  if (block == blocks_.size()) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
  }
  char* const kept = blocks_[block].get() + (kept_bytes_ & (kBlockBytes - 1));
  PostalFields fields;
  SetPostalFields(fields, record.data());
  kept[0] = fields.deleted ? 1 : 0;
  char* text = kept + 1 + kPostalFields.size();
  const std::string_view columns[] = {fields.mail_name, fields.street,      fields.city,
                                      fields.state,     fields.postal_code, fields.phone};
  for (std::size_t i = 0; i < kPostalFields.size(); ++i) {
    kept[1 + i] = static_cast<char>(columns[i].size());
    if (!columns[i].empty()) std::memcpy(text, columns[i].data(), columns[i].size());
    text += columns[i].size();
  }
  kept_at_[static_cast<std::size_t>(record_number)] = static_cast<std::uint32_t>(kept_bytes_ + 1);
  kept_bytes_ += static_cast<std::size_t>(text - kept);
}

}  // namespace ndr
