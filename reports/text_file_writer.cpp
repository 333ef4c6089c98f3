// Buffered text output: the flushes, the close, and the write-out at the program's end.
#include "reports/text_file_writer.h"

#include <span>

#include "platform/file_rules.h"

namespace ndr {
namespace {

std::span<const std::uint8_t> AsBytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

TextFileWriter::TextFileWriter(Platform& platform, FileHandle file, CallSite write_site)
    : platform_(platform),
      file_(file),
      write_site_(write_site),
      data_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

void TextFileWriter::WriteThrough(std::string_view bytes) {
  const std::int64_t offset_bytes = file_offset_bytes_;
  // Counted first: after a failed write the end must not write these bytes again.
  file_offset_bytes_ += static_cast<std::int64_t>(bytes.size());
  WriteBytes(platform_, file_, offset_bytes, AsBytes(bytes), write_site_);
}

void TextFileWriter::Flush() {
  if (used_bytes_ == 0) return;
  // Taken out of the buffer first: after a failed write the end must not write it again.
  const std::size_t bytes = used_bytes_;
  used_bytes_ = 0;
  WriteThrough(std::string_view(data_.get(), bytes));
}

void TextFileWriter::Close(CallSite close_site) {
  Flush();
  // Closed or not, the handle is no longer ours: the end must not write through it.
  closed_ = true;
  CloseFile(platform_, file_, close_site);
}

void TextFileWriter::WriteOutAtEnd() noexcept {
  if (closed_ || used_bytes_ == 0) return;
  const std::string_view bytes(data_.get(), used_bytes_);
  used_bytes_ = 0;
  try {
    static_cast<void>(platform_.WriteAt(file_, file_offset_bytes_, AsBytes(bytes)));
  } catch (...) {
    // No memory for the words of a failure: the end goes on without them.
  }
  file_offset_bytes_ += static_cast<std::int64_t>(bytes.size());
}

}  // namespace ndr
