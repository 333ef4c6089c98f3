// Reading the node records that a net's index names: entry by entry in index order, fetched in
// file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "nodes/node_record.h"
#include "nodes/record_source.h"
#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// Walks the index entries from the first to the last and gives, for each entry that is not 0,
// the record it names as the read rule reads it (past the end of the file: zero bytes).
//
// The entries are read in batches; the records that a batch names are handed to the source
// (a mapping of the node file, or reads of it in large pieces) before the walk of the batch,
// ascending, so that it fetches them in file order, in few large requests. What a user sees
// stays as if each entry were read in turn: a negative entry is fatal ("Bad record number") when
// the walk reaches it, after the entries before it; a failed read is fatal when the walk reaches
// the first entry whose record it left unread; once Next has returned nullptr,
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
  std::unique_ptr<RecordSource> source_;
  PostalFields fields_;
};

}  // namespace ndr
