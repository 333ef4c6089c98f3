// Buffered text output.
#include "reports/text_file_writer.h"

#include <span>

#include "platform/file_rules.h"

namespace ndr {

TextFileWriter::TextFileWriter(Platform& platform, FileHandle file, CallSite write_site)
    : platform_(platform),
      file_(file),
      write_site_(write_site),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {
  HoldPendingOutput(this);
}

TextFileWriter::~TextFileWriter() { ReleasePendingOutput(this); }

void TextFileWriter::WriteThrough(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WriteBytes(platform_, file_, written_bytes_, std::span(data, bytes.size()), write_site_);
  written_bytes_ += static_cast<std::int64_t>(bytes.size());
}

void TextFileWriter::Flush() {
  if (used_bytes_ == 0) return;
  // Taken out of the buffer first: after a failed write the fatal path must not write it again.
  const std::size_t bytes = used_bytes_;
  used_bytes_ = 0;
  WriteThrough(std::string_view(buffer_.get(), bytes));
}

void TextFileWriter::Close(CallSite close_site) {
  Flush();
  ReleasePendingOutput(this);
  CloseFile(platform_, file_, close_site);
}

void TextFileWriter::WriteOutIgnoringErrors() {
  if (used_bytes_ == 0) return;
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer_.get());
  static_cast<void>(platform_.WriteAt(file_, written_bytes_, std::span(data, used_bytes_)));
  used_bytes_ = 0;
}

}  // namespace ndr
