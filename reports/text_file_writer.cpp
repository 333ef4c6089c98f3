// Buffered text output.
#include "reports/text_file_writer.h"

#include <cstdint>
#include <span>

#include "platform/file_rules.h"

namespace ndr {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

TextFileWriter::TextFileWriter(Platform& platform, FileHandle file, CallSite write_site)
    : platform_(platform), file_(file), write_site_(write_site) {
  buffer_.reserve(kBufferBytes);
  HoldPendingOutput(this);
}

TextFileWriter::~TextFileWriter() { ReleasePendingOutput(this); }

void TextFileWriter::Append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  buffer_.append(bytes);
}

void TextFileWriter::Flush() {
  if (buffer_.empty()) return;
  // Taken out of the buffer first: after a failed write the fatal path must not write it again.
  std::string bytes;
  bytes.swap(buffer_);
  buffer_.reserve(kBufferBytes);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WriteBytes(platform_, file_, written_bytes_, std::span(data, bytes.size()), write_site_);
  written_bytes_ += static_cast<std::int64_t>(bytes.size());
}

void TextFileWriter::Close(CallSite close_site) {
  Flush();
  ReleasePendingOutput(this);
  CloseFile(platform_, file_, close_site);
}

void TextFileWriter::WriteOutIgnoringErrors() {
  if (buffer_.empty()) return;
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer_.data());
  static_cast<void>(platform_.WriteAt(file_, written_bytes_, std::span(data, buffer_.size())));
  buffer_.clear();
}

}  // namespace ndr
