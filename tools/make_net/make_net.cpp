// make_net: writes a package data directory (NODEDUES.CFG and each net's N<stem>.IDX and
// N<stem>.NOD) from a readable description, so sample nets are regenerated, never checked in.
// Usage: make_net DESCRIPTION OUTPUT_DIRECTORY. The description format is documented at the top
// of sample/net.txt.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "nodes/net_files.h"
#include "nodes/node_record.h"
#include "testing/records.h"

namespace ndr::make_net {
namespace {

struct Net {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::string nodes;  // node record file bytes
  std::vector<std::pair<int, std::int16_t>> node_entries;
  std::vector<std::int16_t> point_entries;
  std::set<int> listed_nodes;
};

struct Description {
  std::string config;  // NODEDUES.CFG bytes
  std::vector<Net> nets;
};

class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits on "|" that no backslash escapes; escapes stay in the fields for DecodeField.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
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
  if (raw == "\\z") return std::string(field.width, '\0');
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    if (i + 1 >= raw.size()) throw DescriptionError("backslash at the end of a field");
    const char kind = raw[++i];
    if (kind == '\\' || kind == '|') {
      text += kind;
    } else if (kind == 'x') {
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
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() ||
      value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw DescriptionError(std::string(what) + " is not a 16-bit integer: '" + std::string(text) +
                           "'");
  }
  return static_cast<std::int16_t>(value);
}

void ExpectFieldCount(const std::vector<std::string>& fields, std::size_t count) {
  if (fields.size() != count) {
    throw DescriptionError("'" + fields[0] + "' wants " + std::to_string(count - 1) +
                           " fields after it, not " + std::to_string(fields.size() - 1));
  }
}

void AddConfig(Description& description, const std::vector<std::string>& fields) {
  ExpectFieldCount(fields, 6);
  std::string record = testing::ConfigRecordBytes(
      Int16Field(fields[1], "KeyZone"), Int16Field(fields[2], "KeyNet"),
      Int16Field(fields[3], "HomeZone"), Int16Field(fields[4], "HomeNet"));
  const std::string name = DecodeField(fields[5], TextField{0, kNetworkNameWidth});
  record.replace(kNetworkNameOffset, kNetworkNameWidth,
                 (name + std::string(kNetworkNameWidth, ' ')).substr(0, kNetworkNameWidth));
  description.config += record;
}

void AddNet(Description& description, const std::vector<std::string>& fields) {
  ExpectFieldCount(fields, 3);
  Net net;
  net.zone = Int16Field(fields[1], "Zone");
  net.net = Int16Field(fields[2], "Net");
  description.nets.push_back(std::move(net));
}

void AddNode(Description& description, const std::vector<std::string>& fields) {
  ExpectFieldCount(fields, 10);
  if (description.nets.empty()) throw DescriptionError("a node line before the first net line");
  Net& net = description.nets.back();
  testing::NodeSpec node_fields;
  node_fields.zone = net.zone;
  node_fields.net = net.net;
  node_fields.node = Int16Field(fields[1], "Node");
  node_fields.point = Int16Field(fields[2], "Point");
  node_fields.deleted = Int16Field(fields[3], "Deleted");
  node_fields.mail_name = DecodeField(fields[4], kMailName);
  node_fields.street = DecodeField(fields[5], kStreet);
  node_fields.city = DecodeField(fields[6], kCity);
  node_fields.state = DecodeField(fields[7], kState);
  node_fields.postal_code = DecodeField(fields[8], kPostalCode);
  node_fields.phone = DecodeField(fields[9], kPhone);

  net.nodes += testing::NodeRecordBytes(node_fields);
  const auto record_number = static_cast<std::int64_t>(net.nodes.size() / kNodeRecordSizeBytes);
  if (record_number > std::numeric_limits<std::int16_t>::max()) {
    throw DescriptionError("more node records than an index entry can name");
  }
  const auto entry = static_cast<std::int16_t>(record_number);
  if (node_fields.point != 0) {
    net.point_entries.push_back(entry);
    return;
  }
  if (node_fields.node < 0 || node_fields.node >= kNodeAreaEntries) {
    throw DescriptionError("node number outside 0 to 9999");
  }
  if (!net.listed_nodes.insert(node_fields.node).second) {
    throw DescriptionError("node " + std::to_string(node_fields.node) + " listed twice");
  }
  net.node_entries.emplace_back(node_fields.node, entry);
}

Description ReadDescription(std::istream& in) {
  Description description;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    try {
      std::vector<std::string> fields = SplitFields(line);
      // The closing "|" keeps the blanks at the end of the last field visible.
      if (fields.size() < 2 || !fields.back().empty()) {
        throw DescriptionError("a line must end with \"|\"");
      }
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
      throw DescriptionError("line " + std::to_string(line_number) + ": " + error.what());
    }
  }
  return description;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteDataDirectory(const Description& description, const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  WriteFile(directory / "NODEDUES.CFG", description.config);
  for (const Net& net : description.nets) {
    const std::string stem = NetFileStem(net.zone, net.net);
    WriteFile(directory / ("N" + stem + ".NOD"), net.nodes);
    WriteFile(directory / ("N" + stem + ".IDX"),
              testing::IndexWithNodes(net.node_entries, net.point_entries));
  }
}

}  // namespace
}  // namespace ndr::make_net

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_net DESCRIPTION OUTPUT_DIRECTORY\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const auto description = ndr::make_net::ReadDescription(in);
    ndr::make_net::WriteDataDirectory(description, argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_net: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
