// Help and version.
#include "driver/help.h"

#include <span>

#include "ndr_version.h"

namespace ndr {
namespace {

// Matched byte for byte, so letter case counts: "--HELP" and "-H" are not help words.
constexpr std::string_view kHelpWords[] = {"--help", "-h", "-?", "/?"};
// Only these two spellings count; a lowercase "-v" is not a version word.
constexpr std::string_view kVersionWords[] = {"--version", "-V"};

// One text for every host; the program's name stands where "%" is.
constexpr std::string_view kUsage =
    "Usage: % [ADDRESS] [RCF]\n"
    "       % --help | --version\n"
    "Writes the postal mailing list of one net of a nodelist package.\n"
    "\n"
    "  ADDRESS  zone:net/node.point or net/node: its zone and net choose the net\n"
    "           (without a net: the home net named in NODEDUES.CFG)\n"
    "  RCF      the list begins with the title line \"NET net MAILING LIST\"\n"
    "           (RCF anywhere on the command line, in any letter case)\n"
    "\n"
    "The arguments are read together as one text, so there are no other options:\n"
    "--help, -h, -?, /? (this text) and --version, -V count only alone.\n"
    "\n"
    "Environment: NODEDUES names the data directory (unset or empty: the current\n"
    "directory). There the program reads NODEDUES.CFG and the net's N*.IDX and\n"
    "N*.NOD (each created empty when missing) and writes NDR-0003.RCF (the result\n"
    "code) and NDR-0003.TXT (the list: code page 437, CR LF line ends).\n"
    "Exit status: 0 when the list is written, 255 after an error.\n"
    "Full documentation: @.\n";

// A linear scan with exact comparison, so a word with any extra byte, even a trailing NUL, matches
// nothing.
bool IsOneOf(std::string_view word, std::span<const std::string_view> words) {
  for (std::string_view candidate : words) {
    if (word == candidate) return true;
  }
  return false;
}

// `text` with its LF line ends made the host's, "%" made the program's name and "@" the place
// of the documentation.
std::string ForHost(std::string_view text, const HostText& host) {
  // Every '%' and '@' in `text` is replaced, not just the first; kUsage holds two '%' and one '@'.
  // With line_end "\r\n" and name "NDR-0003", "Usage: % [ADDRESS]\n" becomes "Usage: NDR-0003
  // [ADDRESS]\r\n".
  std::string shown;
  for (const char c : text) {
    if (c == '\n') {
      shown += host.line_end;
    } else if (c == '%') {
      shown += host.program_name;
    } else if (c == '@') {
      shown += host.documentation;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

// Trims blanks and tabs at both ends and compares what is left as one word, so any inner blank
// prevents a match. Example: "\t-V \t" gives first 1, last 2 and word "-V", hence kVersion;
// "--help RCF" keeps its inner blank and gives kNone.
InformationRequest InformationRequestOf(std::string_view command_tail) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t first = command_tail.find_first_not_of(kBlanks);
  // Needed before substr: on an empty or all-blank tail `first` is npos, and substr at npos would
  // throw std::out_of_range.
  if (first == std::string_view::npos) return InformationRequest::kNone;
  const std::size_t last = command_tail.find_last_not_of(kBlanks);
  // `last` is at least `first` here, because at least one byte that is not a blank exists.
  const std::string_view word = command_tail.substr(first, last - first + 1);
  if (IsOneOf(word, kHelpWords)) return InformationRequest::kHelp;
  if (IsOneOf(word, kVersionWords)) return InformationRequest::kVersion;
  return InformationRequest::kNone;
}

std::string UsageText(const HostText& host) { return ForHost(kUsage, host); }

std::string VersionText(const HostText& host) {
  // NDR_VERSION is pasted as a string literal; the leading "%" becomes the program's name in
  // ForHost.
  std::string text = "% " NDR_VERSION;
  const std::string_view revision = NDR_REVISION;
  // The revision part appears only when NDR_REVISION is non-empty.
  if (!revision.empty()) text += " (git " + std::string(revision) + ")";
  // The final LF is added before ForHost, so it too becomes the host's line end.
  return ForHost(text + "\n", host);
}

// Reads only the command tail; the caller goes on to run the program when this returns false.
bool AnswerInformationRequest(Platform& platform) {
  switch (InformationRequestOf(platform.CommandTail())) {
    case InformationRequest::kHelp:
      platform.WriteStandardOutput(UsageText(kHostText));
      return true;
    case InformationRequest::kVersion:
      platform.WriteStandardOutput(VersionText(kHostText));
      return true;
    case InformationRequest::kNone:
      break;
  }
  return false;
}

}  // namespace ndr
