// Test-only data-directory builder.
#include "testing/data_dir.h"

#include "config/config_record.h"
#include "nodes/net_files.h"
#include "nodes/node_record.h"
#include "testing/fake_platform.h"
#include "testing/temp_directory.h"
#include "testing/test_net.h"

namespace ndr::testing {

// Every field except the name and the deleted flag is fixed, so SysopLine can give the list's line
// for any record made here.
NodeSpec Sysop(std::string mail_name, std::int16_t deleted) {
  return {.mail_name = std::move(mail_name),
          .street = "1 Main St",
          .city = "Springfield",
          .state = "IL",
          .postal_code = "62701",
          .phone = "217-555-0100",
          .deleted = deleted};
}

// Its fields must stay in step with Sysop's, in the same order and ending in CR LF.
std::string SysopLine(const std::string& mail_name) {
  return mail_name + ",1 Main St,Springfield,IL,62701,217-555-0100\r\n";
}

// The first record is keyed 0:0 and names zone:net as home; the second is keyed by zone:net
// itself.
std::string HomeConfigBytes(std::int16_t zone, std::int16_t net) {
  return ConfigRecordBytes(0, 0, zone, net) + ConfigRecordBytes(zone, net);
}

// Zone and net always come from this net, whatever `fields` held. The return value is the record's
// 1-based number: the first Append returns 1, the third returns 3.
std::int16_t DataDir::NetFiles::Append(NodeSpec fields) {
  fields.zone = zone_;
  fields.net = net_;
  records_ += NodeRecordBytes(fields);
  return ++record_count_;
}

// The node's number goes into the record, and an index entry maps that node to the new record's
// number.
DataDir::NetFiles& DataDir::NetFiles::Node(std::int16_t node, NodeSpec fields) {
  fields.node = node;
  return Entry(node, Append(std::move(fields)));
}

// The node and point numbers stay as given; only the point area's next entry names the record.
DataDir::NetFiles& DataDir::NetFiles::Point(NodeSpec fields) {
  return PointEntry(Append(std::move(fields)));
}

DataDir::NetFiles& DataDir::NetFiles::Record(NodeSpec fields) {
  Append(std::move(fields));
  return *this;
}

// Entries are kept in call order, and duplicates for one node are kept as well.
DataDir::NetFiles& DataDir::NetFiles::Entry(int node, std::int16_t record) {
  node_entries_.emplace_back(node, record);
  return *this;
}

DataDir::NetFiles& DataDir::NetFiles::PointEntry(std::int16_t record) {
  point_entries_.push_back(record);
  return *this;
}

DataDir::NetFiles& DataDir::NetFiles::Entries(std::vector<std::int16_t> entries) {
  entries_ = std::move(entries);
  return *this;
}

// Appends, so several calls add up, unlike IndexBytes and NodeFileBytes, which replace.
DataDir::NetFiles& DataDir::NetFiles::NodeFileTail(std::string bytes) {
  node_file_tail_ += bytes;
  return *this;
}

DataDir::NetFiles& DataDir::NetFiles::IndexBytes(std::string bytes) {
  index_bytes_ = std::move(bytes);
  return *this;
}

DataDir::NetFiles& DataDir::NetFiles::NodeFileBytes(std::string bytes) {
  node_file_bytes_ = std::move(bytes);
  return *this;
}

// Raw bytes come first, then an Entries list, and only then the entries gathered by Node, Point,
// Entry and PointEntry.
std::string DataDir::NetFiles::IndexFile() const {
  if (index_bytes_) return *index_bytes_;
  if (entries_) return testing::IndexBytes(*entries_);
  return IndexWithNodes(node_entries_, point_entries_);
}

// NodeFileBytes overrides both the records and the tail.
std::string DataDir::NetFiles::NodeFile() const {
  if (node_file_bytes_) return *node_file_bytes_;
  return records_ + node_file_tail_;
}

DataDir& DataDir::Home(std::int16_t zone, std::int16_t net) {
  return ConfigBytes(HomeConfigBytes(zone, net));
}

DataDir& DataDir::ConfigRecord(std::int16_t key_zone, std::int16_t key_net, std::int16_t home_zone,
                               std::int16_t home_net, std::optional<std::string> network_name) {
  std::string record = ConfigRecordBytes(key_zone, key_net, home_zone, home_net);
  if (network_name) {
    // Pads with blanks, then cuts to kNetworkNameWidth, so a short name is blank-filled and a long
    // one is truncated.
    const std::string filled =
        (*network_name + std::string(kNetworkNameWidth, ' ')).substr(0, kNetworkNameWidth);
    record.replace(kNetworkNameOffset, kNetworkNameWidth, filled);
  }
  return ConfigBytes(record);
}

DataDir& DataDir::ConfigBytes(std::string_view bytes) {
  // The first configuration call creates the file; later calls append, so the records come out in
  // call order.
  if (!config_) config_.emplace();
  config_->append(bytes);
  return *this;
}

// A repeated zone:net gets the same NetFiles back, so calls on it accumulate.
DataDir::NetFiles& DataDir::Net(std::int16_t zone, std::int16_t net) {
  for (NetFiles& files : nets_) {
    if (files.zone() == zone && files.net() == net) return files;
  }
  return nets_.emplace_back(zone, net);
}

std::map<std::string, std::string> DataDir::Files() const {
  std::map<std::string, std::string> files;
  // NODEDUES.CFG is listed only if some configuration call was made.
  if (config_) files["NODEDUES.CFG"] = *config_;
  for (const NetFiles& net : nets_) {
    const std::string stem = NetFileStem(net.zone(), net.net());
    files["N" + stem + ".IDX"] = net.IndexFile();
    files["N" + stem + ".NOD"] = net.NodeFile();
  }
  return files;
}

void DataDir::WriteTo(FakePlatform& platform, std::string_view dos_dir) const {
  platform.AddDirectory(dos_dir);
  // A backslash is added unless dos_dir is empty (the current directory) or already ends in one,
  // so "C:\NET" and "C:\NET\" both give "C:\NET\".
  const std::string prefix = dos_dir.empty() || dos_dir.back() == '\\'
                                 ? std::string(dos_dir)
                                 : std::string(dos_dir) + "\\";
  for (const auto& [name, bytes] : Files()) platform.AddFile(prefix + name, bytes);
}

void DataDir::WriteTo(const std::filesystem::path& directory) const {
  std::filesystem::create_directories(directory);
  for (const auto& [name, bytes] : Files()) WriteFileBytes(directory / name, bytes);
}

void DataDir::UseIn(FakePlatform& platform) const {
  WriteTo(platform, kNetDataDir);
  // NODEDUES names the same kNetDataDir the files were written to.
  platform.environment["NODEDUES"] = kNetDataDir;
}

}  // namespace ndr::testing
