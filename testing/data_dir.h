// Test-only: a package data directory built record by record (the configuration file, and each
// net's index and node record file under the name the program gives it), written into the fake
// platform or a real directory. Every whole-run test, the sample-net tool and the whole-run fuzz
// target build their files here, so a change of layout or naming is made in one place.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/records.h"

namespace ndr::testing {

class FakePlatform;

// A live node record of a sysop with the given name and a fixed address and phone.
NodeSpec Sysop(std::string mail_name, std::int16_t deleted = 0);
// The list's line for a record made by Sysop.
std::string SysopLine(const std::string& mail_name);

// The package record (key 0:0) naming home zone:net, then that net's own record.
std::string HomeConfigBytes(std::int16_t zone, std::int16_t net);

class DataDir {
 public:
  // One net's files. Records are numbered in the order they are added, from 1.
  class NetFiles {
   public:
    NetFiles(std::int16_t zone, std::int16_t net) : zone_(zone), net_(net) {}

    // A record of node `node` of this net (zone, net and node set from here), named by the
    // node's entry of the index.
    NetFiles& Node(std::int16_t node, NodeSpec fields);
    // A record of this net's point `fields.node`.`fields.point`, named by the next entry of the
    // index's point area.
    NetFiles& Point(NodeSpec fields);
    // A record of this net that no entry names.
    NetFiles& Record(NodeSpec fields);
    // Node `node`'s entry naming `record`: any number, a record past the end or below 1 too.
    NetFiles& Entry(int node, std::int16_t record);
    // The next entry of the point area, naming `record`.
    NetFiles& PointEntry(std::int16_t record);
    // An index of these entries alone, in this order, without a node area before them.
    NetFiles& Entries(std::vector<std::int16_t> entries);
    // Bytes after the records: the torn end of a record cut short.
    NetFiles& NodeFileTail(std::string bytes);
    // The files byte for byte, in place of what the records and entries make.
    NetFiles& IndexBytes(std::string bytes);
    NetFiles& NodeFileBytes(std::string bytes);

    std::int16_t zone() const { return zone_; }
    std::int16_t net() const { return net_; }
    // The index: as given, else the entries as given, else the 10000 entries of the node area
    // followed by the point area.
    std::string IndexFile() const;
    std::string NodeFile() const;

   private:
    std::int16_t Append(NodeSpec fields);

    std::int16_t zone_;
    std::int16_t net_;
    std::string records_;
    std::int16_t record_count_ = 0;
    std::vector<std::pair<int, std::int16_t>> node_entries_;
    std::vector<std::int16_t> point_entries_;
    std::optional<std::vector<std::int16_t>> entries_;
    std::string node_file_tail_;
    std::optional<std::string> index_bytes_;
    std::optional<std::string> node_file_bytes_;
  };

  // Configuration records, in file order; without any there is no NODEDUES.CFG. A record's
  // network name, when given, is blank-filled (cut at its width); else those bytes stay zero.
  DataDir& Home(std::int16_t zone, std::int16_t net);
  DataDir& ConfigRecord(std::int16_t key_zone, std::int16_t key_net, std::int16_t home_zone = 0,
                        std::int16_t home_net = 0,
                        std::optional<std::string> network_name = std::nullopt);
  DataDir& ConfigBytes(std::string_view bytes);

  // The net's files, made on first use.
  NetFiles& Net(std::int16_t zone, std::int16_t net);

  // Every file by its name in the directory ("NODEDUES.CFG", "N4F1A.IDX", ...).
  std::map<std::string, std::string> Files() const;
  // Adds the files below `dos_dir` (made if missing; "" is the current directory).
  void WriteTo(FakePlatform& platform, std::string_view dos_dir) const;
  // Writes the files into `directory`, made if missing; throws when a file cannot be written.
  void WriteTo(const std::filesystem::path& directory) const;
  // Adds the files in the whole-run tests' C:\NET and points NODEDUES there.
  void UseIn(FakePlatform& platform) const;

 private:
  std::optional<std::string> config_;
  std::deque<NetFiles> nets_;  // a deque: the references Net hands out stay valid
};

}  // namespace ndr::testing
