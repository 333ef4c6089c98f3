// The parts of the platform that every host shares: buffered output and the program's end.
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "platform/terminal.h"

namespace ndr {

std::string ReasonSameFileAsInput(std::string_view input_path) {
  std::string reason = "it is the same file as ";
  reason += input_path;
  reason += ", which this run reads";
  return reason;
}

ErrorCode Platform::Failed(ErrorCode code, std::string_view operation, std::string path,
                           std::string reason) {
  last_failure_ = {code, std::string(operation), std::move(path), std::move(reason)};
  return code;
}

OutputBuffer& Platform::BufferFor(FileHandle handle, std::size_t capacity_bytes) {
  for (auto& [owner, buffer] : buffers_) {
    if (owner == handle) return *buffer;
  }
  auto buffer = std::make_unique<OutputBuffer>();
  buffer->bytes = std::make_unique_for_overwrite<char[]>(capacity_bytes);
  buffer->capacity_bytes = capacity_bytes;
  buffers_.emplace_back(handle, std::move(buffer));
  return *buffers_.back().second;
}

ErrorCode Platform::WriteOut(OutputBuffer& buffer, FileHandle handle) {
  if (buffer.used_bytes == 0) return ErrorCode::kNone;
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.bytes.get());
  const std::span<const std::uint8_t> bytes(data, buffer.used_bytes);
  // Taken out first: a failed write is not tried again at the close that follows.
  buffer.used_bytes = 0;
  const std::int64_t offset_bytes = buffer.file_offset_bytes;
  buffer.file_offset_bytes += static_cast<std::int64_t>(bytes.size());
  return WriteAt(handle, offset_bytes, bytes);
}

ErrorCode Platform::Close(FileHandle handle) {
  ErrorCode code = ErrorCode::kNone;
  const auto owned = std::find_if(buffers_.begin(), buffers_.end(),
                                  [handle](const auto& entry) { return entry.first == handle; });
  if (owned != buffers_.end()) {
    code = WriteOut(*owned->second, handle);
    buffers_.erase(owned);
  }
  const ErrorCode closed = HostClose(handle);
  return code != ErrorCode::kNone ? code : closed;
}

void Platform::CloseAll() {
  for (auto& [handle, buffer] : buffers_) static_cast<void>(WriteOut(*buffer, handle));
  buffers_.clear();
  HostCloseAll();
}

void Platform::EndProgram(int exit_code) {
  CloseAll();
  terminal().RestoreModes();
  HostExit(exit_code);
  std::abort();  // HostExit never returns; GCC cannot see that through the virtual call.
}

}  // namespace ndr
