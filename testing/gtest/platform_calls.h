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

// The first 256 bytes of an open file, or fewer when it is shorter.
inline std::string ReadAll(Platform& platform, FileHandle handle) {
  std::vector<std::uint8_t> buffer(256);
  std::size_t got = 0;
  EXPECT_EQ(platform.ReadAt(handle, 0, buffer, got), ErrorCode::kNone);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
}

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ndr::testing
