// Writing all of a buffer on POSIX hosts.
#include "platform/posix_write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ndr {

// Loops until every byte is taken, advancing past each short write: with offset_bytes 100 and 50
// bytes, a first pwrite of 30 makes the retry write the last 20 at offset 130.
int WriteAll(int fd, const void* data, std::size_t size_bytes, std::int64_t offset_bytes,
             WhenBlocked when_blocked) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done_bytes = 0;
  while (done_bytes < size_bytes) {
    const ssize_t n =
        offset_bytes < 0
            ? write(fd, bytes + done_bytes, size_bytes - done_bytes)
            : pwrite(fd, bytes + done_bytes, size_bytes - done_bytes,
                     static_cast<off_t>(offset_bytes + static_cast<std::int64_t>(done_bytes)));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Under kWait, a non-blocking descriptor is polled with no timeout until it takes more;
      // under kDrop, EAGAIN is returned and the rest is not sent.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && when_blocked == WhenBlocked::kWait) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      return errno;
    }
    // A write that takes nothing would otherwise loop forever.
    if (n == 0) return ENOSPC;  // the device takes no more
    done_bytes += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace ndr
