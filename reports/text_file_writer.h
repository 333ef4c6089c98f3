// Buffered sequential writing of a text file through the platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// Collects output and hands it to the platform in large writes. A failed write is fatal at
// `write_site`; what the disk took before stays in the file. A fatal failure elsewhere while the
// file is open still writes out what was appended (the fatal path's close of the file).
class TextFileWriter final : public PendingOutput {
 public:
  TextFileWriter(Platform& platform, FileHandle file, CallSite write_site);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Append(std::string_view bytes);
  // Writes what is buffered and closes the file.
  void Close(CallSite close_site);

  void WriteOutIgnoringErrors() override;

 private:
  void Flush();

  Platform& platform_;
  FileHandle file_;
  CallSite write_site_;
  std::int64_t written_bytes_ = 0;
  std::string buffer_;
};

}  // namespace ndr
