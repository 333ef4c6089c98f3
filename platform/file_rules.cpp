// The open and read rules shared by the configuration and the node files.
#include "platform/file_rules.h"

#include <algorithm>
#include <string>

#include "platform/byte_text.h"

namespace ndr {
namespace {

// Every platform call in this file passes through here, so a failed Status never returns to the
// caller: it ends the program at `site` with the Status's own words.
void Check(const Status& status, CallSite site) {
  if (!status.ok()) Fatal(status, site);
}

// Shared by both open rules. A file is added to `created` only when the platform reports that it
// made the file and a list was given, pairing the DOS path asked for with the host path of the new
// handle.
OpenedFile Open(Platform& platform, std::string_view dos_path, FileAccess access, CallSite site,
                std::vector<CreatedFile>* created) {
  OpenedFile opened;
  Check(platform.OpenRecordFile(dos_path, access, opened), site);
  if (opened.created && created != nullptr) {
    created->push_back({std::string(dos_path), platform.HostPathOf(opened.handle)});
  }
  return opened;
}

}  // namespace

FileHandle OpenByOpenRule(Platform& platform, std::string_view dos_path, CallSite site,
                          std::vector<CreatedFile>* created) {
  return Open(platform, dos_path, FileAccess::kReadWrite, site, created).handle;
}

OpenedFile OpenForReading(Platform& platform, std::string_view dos_path, CallSite site,
                          std::vector<CreatedFile>* created) {
  return Open(platform, dos_path, FileAccess::kRead, site, created);
}

void CheckUnchanged(Platform& platform, const OpenedFile& opened, CallSite site) {
  // A stamp that was not known at open leaves nothing to compare, so the check passes without
  // asking the platform again.
  if (!opened.stamp.known) return;
  FileStamp now;
  Check(platform.StampOf(opened.handle, now), site);
  if (now == opened.stamp) return;
  Fatal(Failure(ErrorCode::kDeviceIoError, "read", platform.HostPathOf(opened.handle),
                "the file changed while it was read"),
        site);
}

FileHandle CreateAnew(Platform& platform, std::string_view dos_path,
                      std::span<const std::string> inputs, CallSite site) {
  FileHandle handle = 0;
  Check(platform.CreateFile(dos_path, inputs, handle), site);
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
  // Checked before the offset is worked out: record 0 of a 4096-byte record at offset 0 would ask
  // for byte -4096.
  if (record_number < 1) FailBadRecordNumber(platform, handle, record_number, site);
  // For example, record 2 of 4096 bytes at offset 10 within it is read from byte 4096 + 10 = 4106.
  const std::int64_t offset_bytes = record_length_bytes * (record_number - 1) + offset_in_record;
  std::size_t got_bytes = 0;
  Check(platform.ReadAt(handle, offset_bytes, part, got_bytes), site);
  // A short read at the end of the file is not a failure: the bytes it did not fill become zeros.
  ZeroPastEnd(part, got_bytes);
}

void ZeroPastEnd(std::span<std::uint8_t> record, std::size_t got_bytes) {
  // got_bytes is clamped to the span's size, so a count larger than the record fills nothing and
  // never moves the start past the end.
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(std::min(got_bytes, record.size())),
            record.end(), std::uint8_t{0});
}

void FailBadRecordNumber(Platform& platform, FileHandle file, std::int64_t record_number,
                         CallSite site, FileHandle index, std::int64_t entry) {
  std::string reason = "bad record number (";
  // Entry 0 means no index entry named the record, so the reason only says that records count from
  // 1. Otherwise it names the entry and the last path component of the index file, as in "entry 5
  // of" followed by that name.
  if (entry == 0) {
    reason += "records count from 1";
  } else {
    const std::string index_path = platform.HostPathOf(index);
    reason += "entry " + std::to_string(entry) + " of ";
    reason += LastPathComponent(index_path);
  }
  reason += ')';
  Fatal(Failure(ErrorCode::kBadRecordNumber, "read record " + std::to_string(record_number) + " of",
                platform.HostPathOf(file), std::move(reason)),
        site);
}

void WriteBytes(Platform& platform, FileHandle handle, std::int64_t offset_bytes,
                std::span<const std::uint8_t> bytes, CallSite site) {
  Check(platform.WriteAt(handle, offset_bytes, bytes), site);
}

void CloseFile(Platform& platform, FileHandle handle, CallSite site) {
  Check(platform.Close(handle), site);
}

}  // namespace ndr
