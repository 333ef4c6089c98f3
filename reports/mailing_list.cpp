// MailingListReport: the result-code file, then the net's mailing list, one line per live record.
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
#include "platform/interrupt.h"
#include "platform/program_end.h"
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

// Ends the run for the interrupt `request`: before the list is created (`list` 0), or with what
// the list holds so far, all of which the end writes out.
[[noreturn]] void EndInterruptedReport(Platform& platform, int request, FileHandle list,
                                       std::int64_t lines) {
  std::string outcome;
  if (list != 0) {
    outcome = "the list " + platform.HostPathOf(list) + " holds " + std::to_string(lines) +
              (lines == 1 ? " line" : " lines");
  }
  EndInterrupted(platform, request, outcome);
}

// Looked at once per record: one load while nothing came.
inline void StopIfInterrupted(Platform& platform, FileHandle list, std::int64_t lines) {
  if (const int request = InterruptRequest(); request != 0) [[unlikely]] {
    EndInterruptedReport(platform, request, list, lines);
  }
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
  StopIfInterrupted(platform, 0, 0);
  WriteResultCodeFile(state, inputs);

  std::vector<CreatedFile> created;
  const OpenedFile nodes = OpenForReading(platform, node_path, kSiteMailingListOpenNodes, &created);
  const OpenedFile index =
      OpenForReading(platform, index_path, kSiteMailingListOpenIndex, &created);
  NoteCreatedNetFiles(state, created);
  const FileHandle list =
      CreateAnew(platform, state.data_dir + "NDR-0003.TXT", inputs, kSiteMailingListCreateReport);
  TextFileWriter report(platform, list, kSiteMailingListWriteReport);

  std::int64_t lines = 0;
  if (state.command_text.find("RCF") != std::string::npos) {
    report.Append("NET ");
    report.Append(CleanField(SingleToText(state.current_net)));
    report.Append(" MAILING LIST\r\n");
    ++lines;
  }

  IndexedNodeReader nodes_in_index(
      platform, index.handle, nodes.handle, state.current_node_record,
      {kSiteMailingListIndexLength, kSiteMailingListReadIndex, kSiteMailingListReadNode});
  while (const PostalFields* node = nodes_in_index.Next()) {
    StopIfInterrupted(platform, list, lines);
    if (node->deleted) continue;
    AppendDataLine(report, *node);
    ++lines;
  }
  StopIfInterrupted(platform, list, lines);
  // A net rewritten, cut or grown meanwhile gives lines that match no state of it.
  CheckUnchanged(platform, nodes, kSiteMailingListNodesUnchanged);
  CheckUnchanged(platform, index, kSiteMailingListIndexUnchanged);
  report.Close(kSiteMailingListCloseReport);
}

}  // namespace ndr
