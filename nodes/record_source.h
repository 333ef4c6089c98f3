// Where the walk of the index gets its node records from: a mapping of the node file
// (MappedRecordSource) or reads of it in large pieces (ReadRecordSource).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "nodes/node_record.h"
#include "platform/little_endian.h"
#include "text/clean_field.h"

namespace ndr {

// How many bytes from the start of each field of PostalFields can be read: a caller may copy
// that many at once and keep the field's length of them. Every postal field is narrower.
inline constexpr std::size_t kPostalFieldReadBytes = kInPlaceFieldReadBytes;

// Each field is cleaned where it lies in a whole record, and the record holds the bytes that a
// caller reads past it.
constexpr bool ReadableWhole(TextField field) {
  return field.width <= kPostalFieldReadBytes &&
         field.offset + kPostalFieldReadBytes <= kNodeRecordSizeBytes;
}
static_assert(ReadableWhole(kMailName) && ReadableWhole(kStreet) && ReadableWhole(kCity) &&
              ReadableWhole(kState) && ReadableWhole(kPostalCode) && ReadableWhole(kPhone));

// The postal fields of a node record, each as CleanField gives it, and whether it is deleted (then
// the fields are empty: a deleted record is never listed). Of a record that is not deleted, each
// field (empty ones too) is a view into a buffer that holds kPostalFieldReadBytes bytes from its
// start.
struct PostalFields {
  bool deleted = false;
  std::string_view mail_name;
  std::string_view street;
  std::string_view city;
  std::string_view state;
  std::string_view postal_code;
  std::string_view phone;
};

// Sets `fields` to the postal fields of a whole record, as views into it.
inline void SetPostalFields(PostalFields& fields, const std::uint8_t* record) {
  const std::span<const std::uint8_t> bytes(record, kNodeRecordSizeBytes);
  if (LoadInt16(bytes, kDeletedOffset) == kDeletedMark) {
    fields = PostalFields();  // never listed: its fields are not worth cleaning
    fields.deleted = true;
    return;
  }
  fields.deleted = false;
  const auto* const text = reinterpret_cast<const char*>(record);
  fields.mail_name = CleanFieldInPlace(text + kMailName.offset, kMailName.width);
  fields.street = CleanFieldInPlace(text + kStreet.offset, kStreet.width);
  fields.city = CleanFieldInPlace(text + kCity.offset, kCity.width);
  fields.state = CleanFieldInPlace(text + kState.offset, kState.width);
  fields.postal_code = CleanFieldInPlace(text + kPostalCode.offset, kPostalCode.width);
  fields.phone = CleanFieldInPlace(text + kPhone.offset, kPhone.width);
}

// Unwanted records between two wanted ones are fetched through up to this many (64 KiB): reading
// them costs less than one more round trip to a file server.
inline constexpr std::int64_t kGapRecords = 16;

// One past the last wanted record (an index into `wanted`, ascending) of the run of records that
// starts at `first`: the records fetched together.
inline std::size_t RunEnd(std::span<const std::uint16_t> wanted, std::size_t first) {
  std::size_t end = first + 1;
  while (end < wanted.size() && wanted[end] - wanted[end - 1] - 1 <= kGapRecords) ++end;
  return end;
}

// The records of the node file by number (from 1), as the read rule reads them: past the end of
// the file, zero bytes. A record that the source cannot have ends the program at the read site of
// the node file, when it is asked for.
class RecordSource {
 public:
  virtual ~RecordSource() = default;

  // The records that the next entries name, ascending, each once, before any of them is asked
  // for; `last_named` is the one of them that the last entry names (0 for none).
  virtual void Fetch(std::span<const std::uint16_t> wanted, std::int64_t last_named) = 0;
  // The walk will soon ask for this record, one of those fetched last.
  virtual void Ahead(std::int64_t /*record_number*/) const {}
  // Sets `fields` to the record's, valid until the next call; one of those fetched last.
  virtual void Fields(std::int64_t record_number, PostalFields& fields) = 0;
  // Copies the whole record, the last one named of the batches fetched, into `record`.
  virtual void CopyWhole(std::int64_t record_number, NodeRecord& record) = 0;
};

}  // namespace ndr
