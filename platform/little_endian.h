// Little-endian field access on record bytes; records are never cast onto structs.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ndr {

// Low byte first, read as two's complement: bytes 0x34, 0xFF give 0xFF34, which is -204. Offset +
// 1 must lie within the span.
inline std::int16_t LoadInt16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset]) |
                                   static_cast<std::uint16_t>(bytes[offset + 1] << 8));
}

// Low byte first: -2 is stored as 0xFE, 0xFF, which LoadInt16 reads back as -2.
inline void StoreInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// Stores the float's bit pattern, lowest byte first: 1.0f, bits 0x3F800000, becomes 00 00 80 3F.
inline void StoreFloat32(std::span<std::uint8_t> bytes, std::size_t offset, float value) {
  static_assert(sizeof(float) == 4);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The reverse of StoreFloat32: bytes 00 00 80 3F give 1.0f.
inline float LoadFloat32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace ndr
