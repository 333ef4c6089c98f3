// The standard-error lines that name the configuration or net files a run created empty.
#include "state/created_files_note.h"

#include <algorithm>
#include <string_view>

#include "nodes/net_files.h"
#include "platform/byte_text.h"
#include "platform/diagnostic.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

// Linear search of the run's list of created files, by exact and case-sensitive match of
// `dos_path`. It returns a pointer into `created`, which stays valid only while that vector is
// unchanged, or null when nothing matches.
const CreatedFile* Find(const std::vector<CreatedFile>& created, const std::string& dos_path) {
  const auto found = std::find_if(created.begin(), created.end(), [&](const CreatedFile& file) {
    return file.dos_path == dos_path;
  });
  return found == created.end() ? nullptr : &*found;
}

// The part of the host path before its last slash or backslash; a path with neither is returned
// whole. For example, "C:\NET\NODEDUES.CFG" gives "C:\NET", "/NODEDUES.CFG" gives "/" and
// "C:\NODEDUES.CFG" gives "C:\".
std::string_view DirectoryOf(std::string_view host_path) {
  const std::size_t separator = host_path.find_last_of("/\\");
  if (separator == std::string_view::npos) return host_path;
  // The root keeps its separator: "/", "C:\".
  const bool root = separator == 0 || (separator == 2 && host_path[1] == ':');
  return host_path.substr(0, root ? separator + 1 : separator);
}

}  // namespace

void NoteCreatedConfiguration(const RunState& state, const std::optional<std::string>& nodedues,
                              const std::vector<CreatedFile>& created) {
  // data_dir is empty or ends in a backslash, so plain concatenation gives "NODEDUES.CFG" or
  // "C:\NET\NODEDUES.CFG".
  const CreatedFile* config = Find(created, state.data_dir + "NODEDUES.CFG");
  if (config == nullptr) return;
  std::string text;
  // The NODEDUES clause comes first only when the variable is unset or empty; when it has a value,
  // the line starts with the file's name.
  if (!nodedues.has_value()) {
    text = "NODEDUES is not set, so the data directory is the current one; ";
  } else if (nodedues->empty()) {
    text = "NODEDUES is empty, so the data directory is the current one; ";
  }
  text += LastPathComponent(config->host_path);
  text += " was missing; created it empty in ";
  text += DirectoryOf(config->host_path);
  WriteDiagnosticLine(state.platform, text);
}

void NoteCreatedNetFiles(const RunState& state, const std::vector<CreatedFile>& created) {
  // Both files are looked up separately: neither, either or both may have been created.
  const CreatedFile* index =
      Find(created, IndexFilePath(state.data_dir, state.current_zone, state.current_net));
  const CreatedFile* nodes =
      Find(created, NodeFilePath(state.data_dir, state.current_zone, state.current_net));
  if (index == nullptr && nodes == nullptr) return;
  std::string text = "net ";
  // The zone and net are shown as their text after CleanField, while the command text below is
  // quoted unchanged.
  text += CleanField(SingleToText(state.current_zone));
  text += ':';
  text += CleanField(SingleToText(state.current_net));
  // The address as the program read it, so that a mistyped one shows.
  if (!state.command_text.empty()) text += " (read from \"" + state.command_text + "\")";
  // This is the one file whose directory the line names; when both were created, the index's
  // directory is used.
  const CreatedFile* any = index != nullptr ? index : nodes;
  if (index != nullptr && nodes != nullptr) {
    text += " has no files; created ";
    text += LastPathComponent(index->host_path);
    text += " and ";
    text += LastPathComponent(nodes->host_path);
  } else {
    // Exactly one of the two is non-null here, because the case where both are null returned
    // early.
    text += index != nullptr ? " has no index file; created " : " has no node file; created ";
    text += LastPathComponent(any->host_path);
  }
  text += " empty in ";
  text += DirectoryOf(any->host_path);
  WriteDiagnosticLine(state.platform, text);
}

}  // namespace ndr
