// A whole run over a data directory made from the fuzz input. The input is laid out as:
//   1 byte        length T of the command tail, then T bytes of it
//   2 bytes (LE)  length C of "NODEDUES.CFG", then C bytes of it
//   2 + 2 bytes   zone and net (LE, signed) of the net whose files follow
//   2 bytes (LE)  length I of that net's index file, then I bytes of it
//   the rest      that net's node record file
// Lengths beyond the end of the input take what is left. When the run picks another net, it
// finds that net without files. The run must end normally or through the fatal report, and
// leave the package's files as they were.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "fuzz/fuzz_check.h"
#include "testing/data_dir.h"
#include "testing/fake_platform.h"
#include "testing/test_net.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using ndr::fuzzing::Require;
  InputReader reader(input, size);
  const std::string command_tail = reader.Take(reader.Length(1));
  ndr::testing::DataDir dir;
  dir.ConfigBytes(reader.Take(reader.Length(2)));
  const auto zone = static_cast<std::int16_t>(reader.Length(2));
  const auto net = static_cast<std::int16_t>(reader.Length(2));
  dir.Net(zone, net).IndexBytes(reader.Take(reader.Length(2)));
  dir.Net(zone, net).NodeFileBytes(reader.Rest());

  ndr::testing::FakePlatform platform;
  platform.command_tail = command_tail;
  dir.UseIn(platform);
  int exit_code = -1;
  try {
    ndr::RunProgram(platform);
  } catch (const ndr::testing::ExitCalled& exit) {
    exit_code = exit.exit_code;
  }

  const std::string data_dir = std::string(ndr::testing::kNetDataDir) + "\\";
  Require(platform.OpenFileCount() == 0, "every file is closed at the end");
  for (const auto& [name, bytes] : dir.Files()) {
    Require(platform.FileBytes(data_dir + name) == bytes, "the package's files are never written");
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
