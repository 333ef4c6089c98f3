// Test-only shorthands for calling a Platform's file operations directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace ndr::testing {

// OpenRecordFile, giving the code and the handle.
inline ErrorCode Open(Platform& platform, std::string_view dos_path, FileHandle& handle,
                      FileAccess access = FileAccess::kReadWrite) {
  OpenedFile opened;
  const Status status = platform.OpenRecordFile(dos_path, access, opened);
  handle = opened.handle;
  return status.code;
}

// CreateFile, giving the code, with the run's inputs named.
inline ErrorCode Create(Platform& platform, std::string_view dos_path, FileHandle& handle,
                        const std::vector<std::string>& inputs = {}) {
  return platform.CreateFile(dos_path, inputs, handle).code;
}

// The first 256 bytes of an open file, or fewer when it is shorter.
inline std::string ReadAll(Platform& platform, FileHandle handle) {
  std::vector<std::uint8_t> buffer(256);
  std::size_t got = 0;
  EXPECT_EQ(platform.ReadAt(handle, 0, buffer, got).code, ErrorCode::kNone);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
}

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ndr::testing
