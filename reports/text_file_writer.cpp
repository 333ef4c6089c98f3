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
}

void TextFileWriter::Append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  buffer_.append(bytes);
}

void TextFileWriter::Flush() {
  if (buffer_.empty()) return;
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer_.data());
  WriteBytes(platform_, file_, written_bytes_, std::span(data, buffer_.size()), write_site_);
  written_bytes_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
}

void TextFileWriter::Close(CallSite close_site) {
  Flush();
  CloseFile(platform_, file_, close_site);
}

}  // namespace ndr
