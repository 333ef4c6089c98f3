// MailingListReport.
#include "reports/mailing_list.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/indexed_node_reader.h"
#include "nodes/net_files.h"
#include "platform/file_rules.h"
#include "reports/call_sites.h"
#include "reports/text_file_writer.h"
#include "state/created_files_note.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

// The result code 0 as a number field and a line end.
constexpr std::array<std::uint8_t, 5> kResultCode{' ', '0', ' ', '\r', '\n'};

void WriteResultCodeFile(RunState& state, std::span<const std::string> inputs) {
  Platform& platform = state.platform;
  const FileHandle file =
      CreateAnew(platform, state.data_dir + "NDR-0003.RCF", inputs, kSiteMailingListCreateResult);
  WriteBytes(platform, file, 0, kResultCode, kSiteMailingListWriteResult);
  CloseFile(platform, file, kSiteMailingListCloseResult);
}

// The longest data line: every column at its full width, five commas, CR LF.
constexpr std::size_t kLongestLineBytes = kMailName.width + kStreet.width + kCity.width +
                                          kState.width + kPostalCode.width + kPhone.width + 5 + 2;
// Room for a line: the last column's copy may reach past the line's end.
constexpr std::size_t kLineRoomBytes = kLongestLineBytes + kPostalFieldReadBytes;
static_assert(kLineRoomBytes <= TextFileWriter::kBufferBytes);

// A fixed-size copy is a few moves; the bytes past the text are overwritten or left unused.
char* PutColumn(char* out, std::string_view text) {
  std::memcpy(out, text.data(), kPostalFieldReadBytes);
  return out + text.size();
}

// The line is assembled in the writer's buffer: one room check per line, not one per piece.
void AppendDataLine(TextFileWriter& report, const PostalFields& node) {
  char* const start = report.Reserve(kLineRoomBytes);
  char* out = PutColumn(start, node.mail_name);
  *out++ = ',';
  out = PutColumn(out, node.street);
  *out++ = ',';
  out = PutColumn(out, node.city);
  *out++ = ',';
  out = PutColumn(out, node.state);
  *out++ = ',';
  out = PutColumn(out, node.postal_code);
  *out++ = ',';
  out = PutColumn(out, node.phone);
  *out++ = '\r';
  *out++ = '\n';
  report.Commit(static_cast<std::size_t>(out - start));
}

}  // namespace

void MailingListReport(RunState& state) {
  Platform& platform = state.platform;
  const std::string node_path = NodeFilePath(state.data_dir, state.current_zone, state.current_net);
  const std::string index_path =
      IndexFilePath(state.data_dir, state.current_zone, state.current_net);
  // The files the run reads; an output that is one of them under another name (a link) must not
  // empty it. The result-code file is written before the net's files are opened.
  const std::array<std::string, 3> inputs = {state.data_dir + "NODEDUES.CFG", node_path,
                                             index_path};
  WriteResultCodeFile(state, inputs);

  std::vector<CreatedFile> created;
  const FileHandle nodes = OpenByOpenRule(platform, node_path, kSiteMailingListOpenNodes, &created);
  const FileHandle index =
      OpenByOpenRule(platform, index_path, kSiteMailingListOpenIndex, &created);
  NoteCreatedNetFiles(state, created);
  TextFileWriter report(
      platform,
      CreateAnew(platform, state.data_dir + "NDR-0003.TXT", inputs, kSiteMailingListCreateReport),
      kSiteMailingListWriteReport);

  if (state.command_text.find("RCF") != std::string::npos) {
    report.Append("NET ");
    report.Append(CleanField(SingleToText(state.current_net)));
    report.Append(" MAILING LIST\r\n");
  }

  IndexedNodeReader nodes_in_index(
      platform, index, nodes, state.current_node_record,
      {kSiteMailingListIndexLength, kSiteMailingListReadIndex, kSiteMailingListReadNode});
  while (const PostalFields* node = nodes_in_index.Next()) {
    if (node->deleted) continue;
    AppendDataLine(report, *node);
  }
  report.Close(kSiteMailingListCloseReport);
}

}  // namespace ndr
