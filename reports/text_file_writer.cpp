// Buffered text output.
#include "reports/text_file_writer.h"

#include <span>

#include "platform/file_rules.h"

namespace ndr {

TextFileWriter::TextFileWriter(Platform& platform, FileHandle file, CallSite write_site)
    : platform_(platform),
      file_(file),
      write_site_(write_site),
      buffer_(platform.BufferFor(file, kBufferBytes)),
      data_(buffer_.bytes.get()) {}

void TextFileWriter::WriteThrough(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::int64_t offset_bytes = buffer_.file_offset_bytes;
  // Counted first: after a failed write the platform's close must not write these bytes again.
  buffer_.file_offset_bytes += static_cast<std::int64_t>(bytes.size());
  WriteBytes(platform_, file_, offset_bytes, std::span(data, bytes.size()), write_site_);
}

void TextFileWriter::Flush() {
  if (buffer_.used_bytes == 0) return;
  // Taken out of the buffer first: after a failed write the close must not write it again.
  const std::size_t bytes = buffer_.used_bytes;
  buffer_.used_bytes = 0;
  WriteThrough(std::string_view(data_, bytes));
}

void TextFileWriter::Close(CallSite close_site) {
  Flush();
  CloseFile(platform_, file_, close_site);
}

}  // namespace ndr
