// Reading the node records that a net's index names: entry by entry in index order, fetched in
// file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "nodes/node_record.h"
#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// The postal fields of a node record, each as CleanField gives it, and whether it is deleted (then
// the fields are empty: a deleted record is never listed).
struct PostalFields {
  bool deleted = false;
  std::string_view mail_name;
  std::string_view street;
  std::string_view city;
  std::string_view state;
  std::string_view postal_code;
  std::string_view phone;
};

// Walks the index entries from the first to the last and gives, for each entry that is not 0,
// the record it names as the read rule reads it (past the end of the file: zero bytes).
//
// The records of a batch of entries are fetched before its walk, in ascending file order, each
// run of wanted records with small gaps in few large requests, so that a share or a cold disk
// sees few requests. A mapped node file is then read in place; otherwise only the postal fields
// of each wanted record are kept, never the records. What a user sees stays as if each entry
// were read in turn: a negative entry is fatal ("Bad record number") when the walk reaches it,
// after the entries before it; a failed read is fatal when the walk reaches the first entry
// whose record it left unread (mapped: whose record it lost); once Next has returned nullptr,
// `current_node_record` holds the last record named.
class IndexedNodeReader {
 public:
  struct Sites {
    CallSite index_length;
    CallSite read_index;
    CallSite read_node;
  };

  // Takes the index's length now (fatal at sites.index_length).
  IndexedNodeReader(Platform& platform, FileHandle index, FileHandle nodes,
                    NodeRecord& current_node_record, Sites sites);
  ~IndexedNodeReader();
  IndexedNodeReader(const IndexedNodeReader&) = delete;
  IndexedNodeReader& operator=(const IndexedNodeReader&) = delete;

  // The fields of the record that the next non-empty entry names, valid until the next call;
  // nullptr after the last entry.
  const PostalFields* Next();

 private:
  bool ReadNextEntries();
  void PrefetchWanted();
  void ReadWanted(std::int64_t whole_copy_record);
  std::span<const std::uint8_t> ReadPiece(std::int64_t first_record, std::int64_t last_record,
                                          bool& end_seen);
  const std::uint8_t* MappedAhead(std::size_t distance) const;
  [[noreturn]] void FailLostRecord();
  std::span<const std::uint8_t> MappedRecord(std::int64_t record_number);
  const char* Kept(std::uint32_t kept_at) const;
  void Keep(std::int64_t record_number, std::span<const std::uint8_t> bytes,
            std::int64_t whole_copy_record);

  Platform& platform_;
  FileHandle index_;
  FileHandle nodes_;
  NodeRecord& current_node_record_;
  Sites sites_;
  std::int64_t entry_count_ = 0;
  std::int64_t next_entry_ = 1;  // the first entry not read from the index yet

  std::vector<std::uint8_t> entries_;  // the entries read, at most one batch
  std::size_t entries_held_ = 0;
  std::size_t position_ = 0;
  std::int64_t last_named_ = 0;        // the record that the last non-empty entry so far names
  std::vector<std::uint16_t> wanted_;  // the records to fetch, ascending
  NodeRecord short_record_;            // a record that the end of the file cuts, zero-filled

  // A mapped file is read in place; otherwise the runs are read in pieces and only the postal
  // fields of the wanted records are kept.
  std::unique_ptr<FileView> view_;
  std::vector<std::uint8_t> piece_;     // the piece read last
  std::vector<std::uint32_t> kept_at_;  // by record number: where its fields are kept, + 1
  // Per record: Deleted, six lengths, six texts; in blocks that never move.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t kept_bytes_ = 0;
  Status read_failure_;  // of a failed read, reported when reached
  PostalFields fields_;
};

}  // namespace ndr
