// Buffered sequential writing of a text file through the platform.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/fatal.h"
#include "platform/platform.h"
#include "platform/program_end.h"

namespace ndr {

// Collects output in a buffer of its own and hands it to the platform in large writes, so memory
// stays the same whatever the length of the file. A failed write is fatal at `write_site`; what
// the disk took before stays in the file. Whatever ends the program while the file is open (a
// fatal failure elsewhere, too) still writes out what was appended: the writer is pending output
// for the program's end.
class TextFileWriter final : public PendingOutput {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  TextFileWriter(Platform& platform, FileHandle file, CallSite write_site);
  // A writer left without Close (an exception unwinds the run) writes out what it holds.
  ~TextFileWriter() { WriteOutAtEnd(); }
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Inline: the report appends short pieces.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may have no data pointer for memcpy
    if (bytes.size() > kBufferBytes - used_bytes_) {
      Flush();
      if (bytes.size() > kBufferBytes) {
        WriteThrough(bytes);
        return;
      }
    }
    std::memcpy(data_.get() + used_bytes_, bytes.data(), bytes.size());
    used_bytes_ += bytes.size();
  }
  void Append(char byte) {
    if (used_bytes_ == kBufferBytes) Flush();
    data_[used_bytes_++] = byte;
  }
  // Room for up to `max_bytes` (at most kBufferBytes) at the end of the buffer, for a caller that
  // assembles a line in place; Commit then keeps the first `used_bytes` of it.
  char* Reserve(std::size_t max_bytes) {
    if (max_bytes > kBufferBytes - used_bytes_) Flush();
    return data_.get() + used_bytes_;
  }
  void Commit(std::size_t used_bytes) { used_bytes_ += used_bytes; }
  // Writes what is buffered and closes the file; the writer is done then.
  void Close(CallSite close_site);

  void WriteOutAtEnd() noexcept override;

 private:
  void Flush();
  void WriteThrough(std::string_view bytes);

  Platform& platform_;
  FileHandle file_;
  CallSite write_site_;
  bool closed_ = false;
  std::unique_ptr<char[]> data_;
  std::size_t used_bytes_ = 0;
  std::int64_t file_offset_bytes_ = 0;  // where data_[0] goes in the file
};

}  // namespace ndr
