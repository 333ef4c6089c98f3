// MailingListReport.
#include "reports/mailing_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "nodes/net_files.h"
#include "platform/file_rules.h"
#include "platform/little_endian.h"
#include "reports/call_sites.h"
#include "reports/text_file_writer.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

// The result code 0 as a number field and a line end.
constexpr std::array<std::uint8_t, 5> kResultCode{' ', '0', ' ', '\r', '\n'};

// The index is read in pieces of this many entries (four reads for the largest net), so memory
// stays the same whatever the length of the index.
constexpr std::int64_t kIndexChunkEntries = 8192;
constexpr auto kEntryBytes = static_cast<std::int64_t>(kIndexEntrySizeBytes);
constexpr auto kRecordBytes = static_cast<std::int64_t>(kNodeRecordSizeBytes);
// Index entries are 16-bit: no entry names a record beyond this one.
constexpr std::int64_t kHighestRecordNumber = 32767;
// Records lie anywhere in the file, so each costs a walk of the page tables and trips to memory.
// The report overlaps them: far ahead it asks for one line of a record, which starts the walk;
// nearer, for all five lines that it reads.
constexpr std::int64_t kPageAheadEntries = 64;
constexpr std::int64_t kPrefetchEntries = 16;

// Forced inline: GCC takes a function that only prefetches for one without effects and drops
// the call to it when it is not inlined.
#if defined(__GNUC__)
#define NDR_FORCE_INLINE [[gnu::always_inline]] inline
NDR_FORCE_INLINE void PrefetchLine(const std::uint8_t* address) { __builtin_prefetch(address); }
#else
#define NDR_FORCE_INLINE inline
inline void PrefetchLine(const std::uint8_t*) {}
#endif

// The five cache lines of a record that hold its six columns and Deleted.
NDR_FORCE_INLINE void PrefetchRecord(const std::uint8_t* record) {
  PrefetchLine(record + kMailName.offset);
  PrefetchLine(record + kStreet.offset + kStreet.width - 1);
  PrefetchLine(record + kPhone.offset + kPhone.width - 1);
  PrefetchLine(record + kPostalCode.offset);
  PrefetchLine(record + kDeletedOffset);
}

void WriteResultCodeFile(RunState& state) {
  Platform& platform = state.platform;
  const FileHandle file =
      CreateAnew(platform, state.data_dir + "NDR-0003.RCF", kSiteMailingListCreateResult);
  WriteBytes(platform, file, 0, kResultCode, kSiteMailingListWriteResult);
  CloseFile(platform, file, kSiteMailingListCloseResult);
}

std::size_t EntryOffset(std::int64_t entry_in_chunk) {
  return static_cast<std::size_t>(entry_in_chunk) * kIndexEntrySizeBytes;
}

// The longest data line: every column at its full width, five commas, CR LF.
constexpr std::size_t kLongestLineBytes = kMailName.width + kStreet.width + kCity.width +
                                          kState.width + kPostalCode.width + kPhone.width + 5 + 2;
static_assert(kLongestLineBytes <= TextFileWriter::kBufferBytes);

char* PutColumn(char* out, std::span<const std::uint8_t> record, TextField field) {
  const std::string_view text = CleanFieldView(FieldBytes(record, field));
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The line is assembled in the writer's buffer: one room check per line, not one per piece.
void AppendDataLine(TextFileWriter& report, std::span<const std::uint8_t> record) {
  char* const start = report.Reserve(kLongestLineBytes);
  char* out = PutColumn(start, record, kMailName);
  *out++ = ',';
  out = PutColumn(out, record, kStreet);
  *out++ = ',';
  out = PutColumn(out, record, kCity);
  *out++ = ',';
  out = PutColumn(out, record, kState);
  *out++ = ',';
  out = PutColumn(out, record, kPostalCode);
  *out++ = ',';
  out = PutColumn(out, record, kPhone);
  *out++ = '\r';
  *out++ = '\n';
  report.Commit(static_cast<std::size_t>(out - start));
}

}  // namespace

void MailingListReport(RunState& state) {
  Platform& platform = state.platform;
  WriteResultCodeFile(state);

  const FileHandle nodes =
      OpenByOpenRule(platform, NodeFilePath(state.data_dir, state.current_zone, state.current_net),
                     kSiteMailingListOpenNodes);
  const FileHandle index =
      OpenByOpenRule(platform, IndexFilePath(state.data_dir, state.current_zone, state.current_net),
                     kSiteMailingListOpenIndex);
  TextFileWriter report(
      platform, CreateAnew(platform, state.data_dir + "NDR-0003.TXT", kSiteMailingListCreateReport),
      kSiteMailingListWriteReport);

  if (state.command_text.find("RCF") != std::string::npos) {
    report.Append("NET ");
    report.Append(CleanField(SingleToText(state.current_net)));
    report.Append(" MAILING LIST\r\n");
  }

  // Every complete entry; an odd last byte belongs to none.
  const std::int64_t entry_count =
      LengthOf(platform, index, kSiteMailingListIndexLength) / kEntryBytes;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kIndexChunkEntries * kEntryBytes));

  // The node file is mapped as far as an entry can name a record, and the fields are read in
  // place: the report touches a few cache lines of each record and copies none. A record beyond
  // the mapping (the host maps nothing, or the file is shorter) takes the read rule's path, which
  // also fills CurrentNodeRecord; for mapped records only the last one is copied into it, at the
  // end, so that it holds the last record read, as the read rule would leave it.
  const std::unique_ptr<FileView> view =
      entry_count > 0 ? platform.MapForReading(nodes, kHighestRecordNumber * kRecordBytes)
                      : nullptr;
  const std::span<const std::uint8_t> mapped =
      view ? view->bytes() : std::span<const std::uint8_t>();
  const auto mapped_records = static_cast<std::int64_t>(mapped.size()) / kRecordBytes;
  auto mapped_record = [&](std::int64_t record_number) {
    return mapped.subspan(static_cast<std::size_t>((record_number - 1) * kRecordBytes),
                          kNodeRecordSizeBytes);
  };
  const std::uint8_t* last_mapped = nullptr;

  for (std::int64_t first = 1; first <= entry_count; first += kIndexChunkEntries) {
    const std::int64_t count = std::min(kIndexChunkEntries, entry_count - first + 1);
    const auto entries = std::span(chunk).first(static_cast<std::size_t>(count * kEntryBytes));
    ReadRecordPart(platform, index, kEntryBytes, first, 0, entries, kSiteMailingListReadIndex);
    for (std::int64_t i = 0; i < count; ++i) {
      if (i + kPageAheadEntries < count) {
        const std::int16_t far = LoadInt16(entries, EntryOffset(i + kPageAheadEntries));
        if (far > 0 && far <= mapped_records) {
          PrefetchLine(mapped_record(far).data() + kDeletedOffset);
        }
      }
      if (i + kPrefetchEntries < count) {
        const std::int16_t ahead = LoadInt16(entries, EntryOffset(i + kPrefetchEntries));
        if (ahead > 0 && ahead <= mapped_records) PrefetchRecord(mapped_record(ahead).data());
      }
      const std::int16_t entry = LoadInt16(entries, EntryOffset(i));
      if (entry == 0) continue;
      std::span<const std::uint8_t> record;
      if (entry > 0 && entry <= mapped_records) {
        record = mapped_record(entry);
        last_mapped = record.data();
      } else {
        ReadRecord(platform, nodes, entry, state.current_node_record, kSiteMailingListReadNode);
        record = state.current_node_record;
        last_mapped = nullptr;
      }
      if (LoadInt16(record, kDeletedOffset) == kDeletedMark) continue;
      AppendDataLine(report, record);
    }
  }
  if (last_mapped != nullptr) {
    std::copy_n(last_mapped, kNodeRecordSizeBytes, state.current_node_record.begin());
  }
  report.Close(kSiteMailingListCloseReport);
}

}  // namespace ndr
