// StartUp (the data directory and the home net from the configuration) and FormCommandText.
#include "driver/startup.h"

#include <optional>
#include <string>
#include <vector>

#include "config/load_config.h"
#include "platform/byte_text.h"
#include "state/created_files_note.h"

namespace ndr {

// Only a backslash counts as the separator, so a path ending in '/' or in a blank still gets one,
// and an empty path becomes a lone backslash.
std::string AddTrailingBackslash(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

void StartUp(RunState& state) {
  // An unset variable and one set to the empty string both leave data_dir empty, so the
  // configuration is then looked for under its bare name.
  const std::optional<std::string> nodedues = state.platform.Environment("NODEDUES");
  state.data_dir = nodedues.value_or(std::string());
  if (!state.data_dir.empty()) state.data_dir = AddTrailingBackslash(state.data_dir);

  std::vector<CreatedFile> created;
  // The first load, with zone and net 0, reads the package-wide record and gathers in `created`
  // the files it makes. The home zone and net taken from that record then choose the second load,
  // which overwrites config_record with the home net's record.
  LoadConfig(state.platform, state.data_dir, state.config_record, 0, 0, &created);
  NoteCreatedConfiguration(state, nodedues, created);
  state.current_zone = HomeZone(state.config_record);
  state.current_net = HomeNet(state.config_record);
  LoadConfig(state.platform, state.data_dir, state.config_record, state.current_zone,
             state.current_net);
}

std::string FormCommandText(std::string_view command_tail) {
  // The view is built with its length so that it holds both CR and NUL; the plain literal would
  // stop at its NUL and leave CR alone.
  const auto end = command_tail.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string_view::npos) command_tail = command_tail.substr(0, end);
  // Only spaces are dropped: a leading tab stays, and trailing blanks are never touched.
  const auto first = command_tail.find_first_not_of(' ');
  std::string text(first == std::string_view::npos ? std::string_view()
                                                   : command_tail.substr(first));
  AsciiUpperCase(text);
  return text;
}

}  // namespace ndr
