// MailingListReport.
#include "reports/mailing_list.h"

#include <array>
#include <cmath>
#include <string>

#include "nodes/net_files.h"
#include "platform/file_rules.h"
#include "platform/little_endian.h"
#include "reports/text_file_writer.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

constexpr CallSite kSiteCreateResult{kReportsSegment, 0x0010};
constexpr CallSite kSiteWriteResult{kReportsSegment, 0x0018};
constexpr CallSite kSiteCloseResult{kReportsSegment, 0x0020};
constexpr CallSite kSiteOpenNodes{kReportsSegment, 0x0030};
constexpr CallSite kSiteOpenIndex{kReportsSegment, 0x0038};
constexpr CallSite kSiteCreateReport{kReportsSegment, 0x0040};
constexpr CallSite kSiteWriteReport{kReportsSegment, 0x0048};
constexpr CallSite kSiteIndexLength{kReportsSegment, 0x0050};
constexpr CallSite kSiteReadIndex{kReportsSegment, 0x0058};
constexpr CallSite kSiteReadNode{kReportsSegment, 0x0060};
constexpr CallSite kSiteCloseReport{kReportsSegment, 0x0068};

// The result code 0 as a number field and a line end.
constexpr std::array<std::uint8_t, 5> kResultCode{' ', '0', ' ', '\r', '\n'};

// Index entries are read in chunks so memory stays the same whatever the size of the index.
constexpr std::int64_t kIndexChunkEntries = 4096;

void WriteResultCodeFile(RunState& state) {
  Platform& platform = state.platform;
  const FileHandle file = CreateAnew(platform, state.data_dir + "NDR-0003.RCF", kSiteCreateResult);
  WriteBytes(platform, file, 0, kResultCode, kSiteWriteResult);
  CloseFile(platform, file, kSiteCloseResult);
}

void AppendColumn(std::string& line, std::span<const std::uint8_t> record, TextField field) {
  line += CleanField(FieldBytes(record, field));
}

}  // namespace

void MailingListReport(RunState& state) {
  Platform& platform = state.platform;
  WriteResultCodeFile(state);

  const FileHandle nodes =
      OpenByOpenRule(platform, NodeFilePath(state.data_dir, state.current_zone, state.current_net),
                     kSiteOpenNodes);
  const FileHandle index =
      OpenByOpenRule(platform, IndexFilePath(state.data_dir, state.current_zone, state.current_net),
                     kSiteOpenIndex);
  TextFileWriter report(platform,
                        CreateAnew(platform, state.data_dir + "NDR-0003.TXT", kSiteCreateReport),
                        kSiteWriteReport);

  if (state.command_text.find("RCF") != std::string::npos) {
    report.Append("NET ");
    report.Append(CleanField(SingleToText(state.current_net)));
    report.Append(" MAILING LIST\r\n");
  }

  // Every complete entry; an odd last byte belongs to none.
  const std::int64_t entry_count =
      LengthOf(platform, index, kSiteIndexLength) / static_cast<std::int64_t>(kIndexEntrySizeBytes);
  std::array<std::uint8_t, kIndexChunkEntries * kIndexEntrySizeBytes> chunk{};
  std::string line;
  for (std::int64_t first = 1; first <= entry_count; first += kIndexChunkEntries) {
    const std::int64_t chunk_entries = std::min(kIndexChunkEntries, entry_count - first + 1);
    const auto chunk_bytes =
        std::span(chunk).first(static_cast<std::size_t>(chunk_entries) * kIndexEntrySizeBytes);
    ReadRecordPart(platform, index, static_cast<std::int64_t>(kIndexEntrySizeBytes), first, 0,
                   chunk_bytes, kSiteReadIndex);
    for (std::int64_t i = 0; i < chunk_entries; ++i) {
      const std::int16_t entry = LoadInt16(chunk_bytes, static_cast<std::size_t>(i) * 2);
      if (entry == 0) continue;
      ReadRecord(platform, nodes, entry, state.current_node_record, kSiteReadNode);
      const NodeRecord& record = state.current_node_record;
      if (LoadInt16(record, kDeletedOffset) == kDeletedMark) continue;
      line.clear();
      AppendColumn(line, record, kMailName);
      line += ',';
      AppendColumn(line, record, kStreet);
      line += ',';
      AppendColumn(line, record, kCity);
      line += ',';
      AppendColumn(line, record, kState);
      line += ',';
      AppendColumn(line, record, kPostalCode);
      line += ',';
      AppendColumn(line, record, kPhone);
      line += "\r\n";
      report.Append(line);
    }
  }
  report.Close(kSiteCloseReport);
}

}  // namespace ndr
