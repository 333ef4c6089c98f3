// A whole run over a data directory made from the fuzz input. The input is laid out as:
//   1 byte        length T of the command tail, then T bytes of it
//   2 bytes (LE)  length C of "NODEDUES.CFG", then C bytes of it
//   2 bytes (LE)  length I of the index file, then I bytes of it
//   the rest      the node record file
// Lengths beyond the end of the input take what is left. The run must end normally or through
// the fatal report, and leave the package's files as they were.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "driver/startup.h"
#include "fuzz/fuzz_check.h"
#include "nodes/net_files.h"
#include "platform/fatal.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"

namespace {

constexpr char kDataDir[] = "C:\\NET";

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::size_t Length(int width_bytes) {
    std::size_t length = 0;
    for (int i = 0; i < width_bytes && !rest_.empty(); ++i) {
      length |= static_cast<std::size_t>(static_cast<unsigned char>(rest_.front())) << (8 * i);
      rest_.remove_prefix(1);
    }
    return length;
  }
  std::string Take(std::size_t length) {
    const std::string_view part = rest_.substr(0, length);
    rest_.remove_prefix(part.size());
    return std::string(part);
  }
  std::string Rest() { return Take(rest_.size()); }

 private:
  std::string_view rest_;
};

struct DataDirectory {
  std::string command_tail;
  std::string config;
  std::string index;
  std::string nodes;
};

void Prepare(ndr::testing::FakePlatform& platform, const DataDirectory& data) {
  platform.environment["NODEDUES"] = kDataDir;
  platform.command_tail = data.command_tail;
  platform.AddFile(std::string(kDataDir) + "\\NODEDUES.CFG", data.config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using ndr::fuzzing::Require;
  InputReader reader(input, size);
  DataDirectory data;
  data.command_tail = reader.Take(reader.Length(1));
  data.config = reader.Take(reader.Length(2));
  data.index = reader.Take(reader.Length(2));
  data.nodes = reader.Rest();

  // The net's file names follow from the run's own choice of net: learn it first.
  std::string index_path;
  std::string nodes_path;
  {
    ndr::testing::FakePlatform scout;
    Prepare(scout, data);
    ndr::RunState state(scout);
    ndr::testing::ScopedFatalThrows fatal_throws;
    try {
      ndr::StartUp(state);
      ndr::SelectNetwork(state);
      index_path = ndr::IndexFilePath(state.data_dir, state.current_zone, state.current_net);
      nodes_path = ndr::NodeFilePath(state.data_dir, state.current_zone, state.current_net);
    } catch (const ndr::testing::FatalError&) {
      // The run below ends at the same failure, before it needs the net's files.
    }
  }

  ndr::testing::FakePlatform platform;
  Prepare(platform, data);
  if (!index_path.empty()) {
    platform.AddFile(index_path, data.index);
    platform.AddFile(nodes_path, data.nodes);
  }
  int exit_code = -1;
  try {
    ndr::RunProgram(platform);
  } catch (const ndr::testing::ExitCalled& exit) {
    exit_code = exit.exit_code;
  }

  const std::string data_dir = std::string(kDataDir) + "\\";
  Require(platform.OpenFileCount() == 0, "every file is closed at the end");
  Require(platform.FileBytes(data_dir + "NODEDUES.CFG") == data.config,
          "the configuration is never written");
  if (!index_path.empty()) {
    Require(platform.FileBytes(index_path) == data.index, "the index is never written");
    Require(platform.FileBytes(nodes_path) == data.nodes, "the node file is never written");
  }
  if (exit_code == 0) {
    Require(platform.standard_output.empty(), "a normal end reports nothing");
    Require(platform.FileBytes(data_dir + "NDR-0003.RCF") == " 0 \r\n",
            "a normal end leaves the result code");
    Require(platform.HasFile(data_dir + "NDR-0003.TXT"), "a normal end leaves the report");
    return 0;
  }
  Require(exit_code == 255, "the only other end is the fatal one");
  static const std::regex kReportShape(
      "\r\n(Bad record number|Type mismatch) in line No line number in module NDR-0003 at "
      "address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  Require(std::regex_match(platform.standard_output, kReportShape),
          "the fatal report of a failure that data can cause");
  return 0;
}
