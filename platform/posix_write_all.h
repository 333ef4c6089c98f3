// Writing all of a buffer to a POSIX descriptor, for the POSIX host's files, standard streams and
// terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ndr {

// What a descriptor that would block (O_NONBLOCK, set by whoever shares it) does to the write.
enum class WhenBlocked {
  kWait,  // wait until it takes more
  kDrop,  // give up: the rest is lost
};

// Writes all `size_bytes` at `data` to `fd`, at `offset_bytes` (pwrite) or, when it is negative,
// where the descriptor stands (write). Retries interrupted and short writes. 0 when all went,
// else the errno of the failure (ENOSPC when the descriptor takes nothing more; EAGAIN dropped).
int WriteAll(int fd, const void* data, std::size_t size_bytes, std::int64_t offset_bytes,
             WhenBlocked when_blocked);

}  // namespace ndr
