// Read-only mappings of files on POSIX hosts, safe against files that shrink while mapped.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace ndr {

// Maps the first `length_bytes` of the file open on `descriptor` (fewer when the file is
// shorter) for reading. nullptr when the range is empty or the host refuses; the caller reads
// through the descriptor then.
//
// A file that shrinks while mapped would make reads of its lost pages raise SIGBUS, and so does
// a page that the host fails to read. A handler installed with the first mapping puts a page of
// zero bytes in the place of such a page, marks the view (FileView::Marked) and lets the read go
// on. `descriptor` must stay open while the view lives. SIGBUS at any other address goes on to
// the handler that was installed before, or ends the program as it would have.
std::unique_ptr<FileView> MapDescriptorForReading(int descriptor, std::int64_t length_bytes);

}  // namespace ndr
