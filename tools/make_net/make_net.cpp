// make_net: writes a package data directory (NODEDUES.CFG and each net's N<stem>.IDX and
// N<stem>.NOD) from a readable description, so sample nets are regenerated, never checked in.
// Usage: make_net DESCRIPTION OUTPUT_DIRECTORY. The description format is documented at the top
// of sample/net.txt.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "nodes/node_record.h"
#include "testing/data_dir.h"

namespace ndr::make_net {
namespace {

// What the description has said of one net so far.
struct NetState {
  // Points at the files this net's records go into, taken from the directory in AddNet; it stays
  // null until a net line names the net.
  testing::DataDir::NetFiles* files = nullptr;
  // Counts every node line under this net, points included, so AddNode can reject a count past the
  // largest 16-bit value.
  std::int64_t record_count = 0;
  // Node numbers of the non-point lines seen so far, used to reject a node listed twice in one
  // net.
  std::set<int> listed_nodes;
};

// The directory gathers records as lines are read; nets is keyed by (zone, net), and current
// points at the state of the latest net line, which stays valid because std::map never moves its
// elements on insertion.
struct Description {
  testing::DataDir dir;
  std::map<std::pair<std::int16_t, std::int16_t>, NetState> nets;
  NetState* current = nullptr;
};

// A separate type lets ReadDescription prefix only faults in the description with their line
// number, while other exceptions pass through unchanged.
class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits on "|" that no backslash escapes; escapes stay in the fields for DecodeField.
std::vector<std::string> SplitFields(std::string_view line) {
  // Starts with one empty field, so a trailing "|" leaves an empty last field: "net|1|2|" gives
  // {"net", "1", "2", ""}.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // An escaped character is copied together with its backslash, so "\|" never splits a field.
    if (line[i] == '\\' && i + 1 < line.size()) {
      fields.back() += line.substr(i, 2);
      ++i;
    } else if (line[i] == '|') {
      fields.emplace_back();
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw DescriptionError("bad hexadecimal digit in \\x escape");
}

// A text field: "\z" alone is a field of zero bytes at its full width.
std::string DecodeField(std::string_view raw, TextField field) {
  // Only a field that is exactly "\z" is filled out to the width; any other text is returned at
  // its own length, unpadded.
  if (raw == "\\z") return std::string(field.width, '\0');
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    if (i + 1 >= raw.size()) throw DescriptionError("backslash at the end of a field");
    const char kind = raw[++i];
    // "\\" and "\|" give the plain character.
    if (kind == '\\' || kind == '|') {
      text += kind;
    } else if (kind == 'x') {
      // With i on the 'x', two more characters must follow: "\x41" gives 4 * 16 + 1 = 65.
      if (i + 2 >= raw.size()) throw DescriptionError("short \\x escape");
      text += static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2]));
      i += 2;
    } else {
      throw DescriptionError(std::string("unknown escape \\") + kind);
    }
  }
  return text;
}

std::int16_t Int16Field(std::string_view text, std::string_view what) {
  int value = 0;
  // from_chars rejects a leading '+' or blank, and the end check rejects trailing text; "40000"
  // parses but fails the range check against 32767.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() ||
      value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw DescriptionError(std::string(what) + " is not a 16-bit integer: '" + std::string(text) +
                           "'");
  }
  return static_cast<std::int16_t>(value);
}

// The count includes the keyword, so the message reports one less on each side; fields[0] always
// exists because ReadDescription rejects shorter lines first.
void ExpectFieldCount(const std::vector<std::string>& fields, std::size_t count) {
  if (fields.size() != count) {
    throw DescriptionError("'" + fields[0] + "' wants " + std::to_string(count - 1) +
                           " fields after it, not " + std::to_string(fields.size() - 1));
  }
}

void AddConfig(Description& description, const std::vector<std::string>& fields) {
  ExpectFieldCount(fields, 6);
  // The network name is decoded with kNetworkNameWidth as its width, which only affects the "\z"
  // case.
  description.dir.ConfigRecord(Int16Field(fields[1], "KeyZone"), Int16Field(fields[2], "KeyNet"),
                               Int16Field(fields[3], "HomeZone"), Int16Field(fields[4], "HomeNet"),
                               DecodeField(fields[5], TextField{0, kNetworkNameWidth}));
}

void AddNet(Description& description, const std::vector<std::string>& fields) {
  ExpectFieldCount(fields, 3);
  const std::int16_t zone = Int16Field(fields[1], "Zone");
  const std::int16_t net = Int16Field(fields[2], "Net");
  // The state is created on first mention; repeating a net line reuses it, so record counts and
  // duplicate checks carry on, and later node lines go to this net.
  NetState& state = description.nets[{zone, net}];
  state.files = &description.dir.Net(zone, net);
  description.current = &state;
}

void AddNode(Description& description, const std::vector<std::string>& fields) {
  ExpectFieldCount(fields, 10);
  if (description.current == nullptr) {
    throw DescriptionError("a node line before the first net line");
  }
  NetState& net = *description.current;
  testing::NodeSpec node_fields;
  node_fields.node = Int16Field(fields[1], "Node");
  node_fields.point = Int16Field(fields[2], "Point");
  node_fields.deleted = Int16Field(fields[3], "Deleted");
  node_fields.mail_name = DecodeField(fields[4], kMailName);
  node_fields.street = DecodeField(fields[5], kStreet);
  node_fields.city = DecodeField(fields[6], kCity);
  node_fields.state = DecodeField(fields[7], kState);
  node_fields.postal_code = DecodeField(fields[8], kPostalCode);
  node_fields.phone = DecodeField(fields[9], kPhone);

  // The counter rises before the point check, so points count toward the limit as well.
  if (++net.record_count > std::numeric_limits<std::int16_t>::max()) {
    throw DescriptionError("more node records than an index entry can name");
  }
  // A point line skips both the node range check and the duplicate check.
  if (node_fields.point != 0) {
    net.files->Point(std::move(node_fields));
    return;
  }
  // The upper bound is kNodeAreaEntries, which the message gives as 9999.
  if (node_fields.node < 0 || node_fields.node >= kNodeAreaEntries) {
    throw DescriptionError("node number outside 0 to 9999");
  }
  // insert reports false when the node number is already in the set.
  if (!net.listed_nodes.insert(node_fields.node).second) {
    throw DescriptionError("node " + std::to_string(node_fields.node) + " listed twice");
  }
  net.files->Node(node_fields.node, std::move(node_fields));
}

Description ReadDescription(std::istream& in) {
  Description description;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // Drops the carriage return of CRLF lines, which the binary stream keeps.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and lines beginning with '#' carry nothing.
    if (line.empty() || line.front() == '#') continue;
    try {
      std::vector<std::string> fields = SplitFields(line);
      // The closing "|" keeps the blanks at the end of the last field visible.
      if (fields.size() < 2 || !fields.back().empty()) {
        throw DescriptionError("a line must end with \"|\"");
      }
      // Removes the empty field after the closing "|", so the field counts only cover real fields.
      fields.pop_back();
      if (fields[0] == "config") {
        AddConfig(description, fields);
      } else if (fields[0] == "net") {
        AddNet(description, fields);
      } else if (fields[0] == "node") {
        AddNode(description, fields);
      } else {
        throw DescriptionError("unknown line kind '" + fields[0] + "'");
      }
    } catch (const DescriptionError& error) {
      // Rethrows with the line number; the first bad line ends the whole read.
      throw DescriptionError("line " + std::to_string(line_number) + ": " + error.what());
    }
  }
  return description;
}

}  // namespace
}  // namespace ndr::make_net

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_net DESCRIPTION OUTPUT_DIRECTORY\n";
    // Exit status 2 marks bad usage; 1 marks a failed read or write.
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const auto description = ndr::make_net::ReadDescription(in);
    // Output is written only after every line has parsed, so a description error writes nothing.
    description.dir.WriteTo(argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_net: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
