// Whole runs over damaged data: short, odd and oversized files, entries that name no record, and
// configuration files that hold no usable record. Each run must end, and end as the data says.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/call_sites.h"
#include "driver/run.h"
#include "platform/fatal.h"
#include "reports/call_sites.h"
#include "testing/data_dir.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/test_net.h"
#include "text/number_text.h"

namespace ndr {
namespace {

using testing::ConfigRecordBytes;
using testing::ExitCalled;
using testing::FakePlatform;
using testing::HomeConfigBytes;
using testing::IndexBytes;
using testing::Sysop;

// Paths of the net's files, as the fake platform names them: the configuration, the net's index
// and node file, the result-code file and the list.
constexpr const char* kConfig = testing::kNetConfig;
constexpr const char* kIndex = testing::kNetIndex;
constexpr const char* kNodes = testing::kNetNodes;
constexpr const char* kResult = testing::kNetResult;
constexpr const char* kReport = testing::kNetReport;

// First line of the list, written only in the cases whose command tail holds RCF in either case;
// runs without it start the list at the first record line.
const std::string kTitle = "NET 250 MAILING LIST\r\n";
const std::string kAlphaLine = testing::SysopLine("Alpha");
// A record of zero bytes: every column empty but the two zero bytes of the state.
const std::string kZeroLine = std::string(",,,\0\0,,\r\n", 9);

// Node file of net 2:250 whose record 1 holds the sysop Alpha; the cases below cut, copy or leave
// it whole.
std::string Alpha() {
  return testing::DataDir::NetFiles(2, 250).Node(1, Sysop("Alpha")).NodeFile();
}

std::vector<std::int16_t> LongIndex() {
  // Far past the 32767 entries a 16-bit counter could reach and the 65534 bytes it could address.
  std::vector<std::int16_t> entries(40000, 0);
  // Only the two ends name record 1 and the zero entries between are skipped, so two Alpha lines
  // in the list show that the last entry, past any 16-bit count, was still read.
  entries.front() = 1;
  entries.back() = 1;
  return entries;
}

// Many records, none keyed 0:0 or 2:250; the last one carries the home net in its first bytes.
std::string ThousandsOfForeignRecords() {
  // Net numbers run only to 5000, so the counter never nears the top of std::int16_t.
  std::string config;
  for (std::int16_t net = 1; net <= 5000; ++net) config += ConfigRecordBytes(9, net);
  // Overwrites four bytes, counted back from the end, with the first four bytes of the home-key
  // record, so the only usable key sits near the end of a long scan.
  config.replace(config.size() - 2212, 4, ConfigRecordBytes(0, 0, 2, 250).substr(0, 4));
  return config;
}

struct Outcome {
  int exit_code = -1;
  std::string standard_output;
};

// exit_code stays -1 if RunProgram returns without calling the fake's exit; every case expects 0
// or 255, so such a return fails the check.
Outcome RunToEnd(FakePlatform& platform) {
  Outcome outcome;
  // The run's failures end through the fake's exit, with the report it wrote.
  const testing::ScopedRealFatalPath real_fatal_path;
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    outcome.exit_code = exit.exit_code;
  }
  // Read after the try, so a fatal end keeps the report it printed.
  outcome.standard_output = platform.standard_output;
  return outcome;
}

TEST(DamagedInputTest, EachDamageGivesWhatTheDataSays) {
  struct Case {
    const char* name;
    std::string config;
    std::optional<std::string> index;
    std::optional<std::string> nodes;
    std::string command_tail;
    // Exit code 0 with no output, or 255 with this fatal report.
    std::optional<std::string> fatal_report;
    std::optional<std::string> result;
    std::optional<std::string> report;
  };
  // Result-code file of a normal end; the fatal cases expect it too, because it is written before
  // the list fails.
  const std::string ok = " 0 \r\n";
  const std::string home = HomeConfigBytes(2, 250);
  // In the first case the second copy of Alpha's record is renamed Beta and cut to 100 bytes, so
  // Beta's line keeps its leading fields and the cut ones come out empty, with the two zero state
  // bytes.
  const Case cases[] = {
      {"node file cut inside the second record", home, IndexBytes({1, 2}),
       Alpha() + Alpha().replace(33, 25, "Beta                     ").substr(0, 100), "RCF",
       std::nullopt, ok, kTitle + kAlphaLine + std::string("Beta,1 Main St,,\0\0,,\r\n", 22)},
      {"index of odd length", home, IndexBytes({1}) + "\x01", Alpha(), "RCF", std::nullopt, ok,
       kTitle + kAlphaLine},
      {"index of one byte", home, "\x01", Alpha(), "", std::nullopt, ok, ""},
      {"entries past the end of the node file", home, IndexBytes({2, 32767}), Alpha(), "",
       std::nullopt, ok, kZeroLine + kZeroLine},
      {"empty node file", home, IndexBytes({1}), "", "", std::nullopt, ok, kZeroLine},
      {"negative entry after a live one", home, IndexBytes({1, -5, 1}), Alpha(), "",
       FatalReportText(ErrorCode::kBadRecordNumber, kSiteMailingListReadNode), ok, kAlphaLine},
      {"entry -32768", home, IndexBytes({-32768}), Alpha(), "",
       FatalReportText(ErrorCode::kBadRecordNumber, kSiteMailingListReadNode), ok, ""},
      {"index longer than 65534 bytes", home, IndexBytes(LongIndex()), Alpha(), "", std::nullopt,
       ok, kAlphaLine + kAlphaLine},
      {"configuration shorter than a record", ConfigRecordBytes(0, 0, 2, 250).substr(0, 100),
       IndexBytes({1}), Alpha(), "rcf", std::nullopt, ok, kTitle + kAlphaLine},
      {"configuration of no whole record count without a 0:0 key",
       ConfigRecordBytes(2, 250, 2, 250) + std::string(1000, '\x7F'), std::nullopt, std::nullopt,
       "rcf", std::nullopt, ok, "NET 0 MAILING LIST\r\n"},
      {"key scan over thousands of records", ThousandsOfForeignRecords(), IndexBytes({1}), Alpha(),
       "rcf", std::nullopt, ok, kTitle + kAlphaLine},
      {"home net -1 in zone 0", ConfigRecordBytes(0, 0, 0, -1), std::nullopt, std::nullopt, "",
       FatalReportText(ErrorCode::kBadRecordNumber, kSiteLoadConfigReadByNumber), std::nullopt,
       std::nullopt},
      {"type mark after a net too large for it", home, IndexBytes({1}), Alpha(), "2:99999%/1",
       FatalReportText(ErrorCode::kTypeMismatch, kSiteTextToNumberIntegerMark), std::nullopt,
       std::nullopt},
  };
  // Each case gets a fresh platform and data directory, so files and handles never carry over.
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.command_tail = c.command_tail;
    testing::DataDir dir;
    dir.ConfigBytes(c.config);
    // Where a case gives no index or node file, none is written, and the run must cope with its
    // absence.
    if (c.index) dir.Net(2, 250).IndexBytes(*c.index);
    if (c.nodes) dir.Net(2, 250).NodeFileBytes(*c.nodes);
    dir.UseIn(platform);
    const Outcome outcome = RunToEnd(platform);
    EXPECT_EQ(outcome.exit_code, c.fatal_report ? 255 : 0) << c.name;
    EXPECT_EQ(outcome.standard_output, c.fatal_report.value_or("")) << c.name;
    // FileBytes gives an optional, so an expected nullopt means the run ended before it created
    // that file.
    EXPECT_EQ(platform.FileBytes(kResult), c.result) << c.name;
    EXPECT_EQ(platform.FileBytes(kReport), c.report) << c.name;
    // The run only reads its inputs: configuration, index and node file must be left byte for byte
    // as given.
    EXPECT_EQ(platform.FileBytes(kConfig), c.config) << c.name << ": configuration changed";
    if (c.index) {
      EXPECT_EQ(platform.FileBytes(kIndex), c.index) << c.name << ": index changed";
    }
    if (c.nodes) {
      EXPECT_EQ(platform.FileBytes(kNodes), c.nodes) << c.name << ": node file changed";
    }
    // Every handle must be closed, also after a fatal end.
    EXPECT_EQ(platform.OpenFileCount(), 0U) << c.name;
  }
}

}  // namespace
}  // namespace ndr
