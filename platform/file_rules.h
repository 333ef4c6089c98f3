// The module's file rules on top of the platform: the open rule, the read rule with its zero
// fill, and plain writes. Every failure ends the program through Fatal at the caller's site.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.h"
#include "platform/platform.h"

namespace ndr {

// A file that the open rule created empty because it was missing.
struct CreatedFile {
  std::string dos_path;
  std::string host_path;  // as a user of the host writes it
};

// Opens read-write, creating a missing file empty, falling back to read-only. A file created here
// is added to `created` when one is given.
FileHandle OpenByOpenRule(Platform& platform, std::string_view dos_path, CallSite site,
                          std::vector<CreatedFile>* created = nullptr);
// The same for a file that the caller only reads: opened for reading only.
OpenedFile OpenForReading(Platform& platform, std::string_view dos_path, CallSite site,
                          std::vector<CreatedFile>* created = nullptr);

// Ends the program with "Device I/O error" at `site` when the file has changed since it was
// opened (replaced, cut, grown or written): what was read of it matches no state of the file.
void CheckUnchanged(Platform& platform, const OpenedFile& opened, CallSite site);

// Creates the file anew (an existing one is replaced) for writing; it must be none of `inputs`,
// the DOS paths of the files the run reads.
FileHandle CreateAnew(Platform& platform, std::string_view dos_path,
                      std::span<const std::string> inputs, CallSite site);

std::int64_t LengthOf(Platform& platform, FileHandle handle, CallSite site);

// Reads record `record_number` (from 1) of `record.size()` bytes. What lies past the end of the
// file reads as zero bytes; a record number below 1 is "Bad record number".
void ReadRecord(Platform& platform, FileHandle handle, std::int64_t record_number,
                std::span<std::uint8_t> record, CallSite site);

// Reads `part.size()` bytes at `offset_in_record` within record `record_number`, by the same
// rules: the report needs only a few fields of each 4096-byte record.
void ReadRecordPart(Platform& platform, FileHandle handle, std::int64_t record_length_bytes,
                    std::int64_t record_number, std::int64_t offset_in_record,
                    std::span<std::uint8_t> part, CallSite site);

// The read rule's zero fill: the bytes of `record` from `got_bytes` on, which the end of the file
// cut off, become zero bytes.
void ZeroPastEnd(std::span<std::uint8_t> record, std::size_t got_bytes);

// Ends the program with "Bad record number" for record `record_number` of `file`; `entry` (from
// 1), when not 0, is the entry of the index file `index` that names the record.
[[noreturn]] void FailBadRecordNumber(Platform& platform, FileHandle file,
                                      std::int64_t record_number, CallSite site,
                                      FileHandle index = 0, std::int64_t entry = 0);

void WriteBytes(Platform& platform, FileHandle handle, std::int64_t offset_bytes,
                std::span<const std::uint8_t> bytes, CallSite site);

void CloseFile(Platform& platform, FileHandle handle, CallSite site);

}  // namespace ndr
