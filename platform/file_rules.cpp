// The open and read rules shared by the configuration and the node files.
#include "platform/file_rules.h"

#include <algorithm>

namespace ndr {
namespace {

void Check(ErrorCode code, CallSite site) {
  if (code != ErrorCode::kNone) Fatal(code, site);
}

}  // namespace

FileHandle OpenByOpenRule(Platform& platform, std::string_view dos_path, CallSite site) {
  FileHandle handle = 0;
  Check(platform.OpenRecordFile(dos_path, handle), site);
  return handle;
}

FileHandle CreateAnew(Platform& platform, std::string_view dos_path, CallSite site) {
  FileHandle handle = 0;
  Check(platform.CreateFile(dos_path, handle), site);
  return handle;
}

std::int64_t LengthOf(Platform& platform, FileHandle handle, CallSite site) {
  std::int64_t length_bytes = 0;
  Check(platform.FileLength(handle, length_bytes), site);
  return length_bytes;
}

void ReadRecord(Platform& platform, FileHandle handle, std::int64_t record_number,
                std::span<std::uint8_t> record, CallSite site) {
  const auto record_length_bytes = static_cast<std::int64_t>(record.size());
  ReadRecordPart(platform, handle, record_length_bytes, record_number, 0, record, site);
}

void ReadRecordPart(Platform& platform, FileHandle handle, std::int64_t record_length_bytes,
                    std::int64_t record_number, std::int64_t offset_in_record,
                    std::span<std::uint8_t> part, CallSite site) {
  if (record_number < 1) Fatal(ErrorCode::kBadRecordNumber, site);
  const std::int64_t offset_bytes = record_length_bytes * (record_number - 1) + offset_in_record;
  std::size_t got_bytes = 0;
  Check(platform.ReadAt(handle, offset_bytes, part, got_bytes), site);
  std::fill(part.begin() + static_cast<std::ptrdiff_t>(std::min(got_bytes, part.size())),
            part.end(), std::uint8_t{0});
}

void WriteBytes(Platform& platform, FileHandle handle, std::int64_t offset_bytes,
                std::span<const std::uint8_t> bytes, CallSite site) {
  Check(platform.WriteAt(handle, offset_bytes, bytes), site);
}

void CloseFile(Platform& platform, FileHandle handle, CallSite site) {
  Check(platform.Close(handle), site);
}

}  // namespace ndr
