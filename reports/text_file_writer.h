// Buffered sequential writing of a text file through the platform.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// Collects output in the file's buffer, which the platform keeps with the open file, and hands it
// to the platform in large writes, so memory stays the same whatever the length of the file. A
// failed write is fatal at `write_site`; what the disk took before stays in the file. Whatever
// ends the program while the file is open (a fatal failure elsewhere, too) still writes out what
// was appended: the platform's close of the file does.
class TextFileWriter final {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  TextFileWriter(Platform& platform, FileHandle file, CallSite write_site);
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Inline: the report appends short pieces.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may have no data pointer for memcpy
    if (bytes.size() > kBufferBytes - buffer_.used_bytes) {
      Flush();
      if (bytes.size() > kBufferBytes) {
        WriteThrough(bytes);
        return;
      }
    }
    std::memcpy(data_ + buffer_.used_bytes, bytes.data(), bytes.size());
    buffer_.used_bytes += bytes.size();
  }
  void Append(char byte) {
    if (buffer_.used_bytes == kBufferBytes) Flush();
    data_[buffer_.used_bytes++] = byte;
  }
  // Room for up to `max_bytes` (at most kBufferBytes) at the end of the buffer, for a caller that
  // assembles a line in place; Commit then keeps the first `used_bytes` of it.
  char* Reserve(std::size_t max_bytes) {
    if (max_bytes > kBufferBytes - buffer_.used_bytes) Flush();
    return data_ + buffer_.used_bytes;
  }
  void Commit(std::size_t used_bytes) { buffer_.used_bytes += used_bytes; }
  // Writes what is buffered and closes the file; the writer is done then.
  void Close(CallSite close_site);

 private:
  void Flush();
  void WriteThrough(std::string_view bytes);

  Platform& platform_;
  FileHandle file_;
  CallSite write_site_;
  OutputBuffer& buffer_;
  char* const data_;
};

}  // namespace ndr
