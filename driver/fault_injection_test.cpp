// Every file operation of a whole run made to fail in turn, with every error the host layer maps:
// the run must end through the fatal report, and what it wrote before must be intact.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/fatal.h"
#include "testing/data_dir.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/test_net.h"

namespace ndr {
namespace {

using testing::ExitCalled;
using testing::FakePlatform;
using testing::FileOp;
using testing::Sysop;

constexpr const char* kConfig = testing::kNetConfig;
constexpr const char* kIndex = testing::kNetIndex;
constexpr const char* kNodes = testing::kNetNodes;
constexpr const char* kResult = testing::kNetResult;
constexpr const char* kReport = testing::kNetReport;

constexpr ErrorCode kMappedErrors[] = {
    ErrorCode::kPathNotFound,        ErrorCode::kTooManyFiles, ErrorCode::kPermissionDenied,
    ErrorCode::kPathFileAccessError, ErrorCode::kDiskFull,     ErrorCode::kDeviceIoError,
};

// Net 2:250 as the home net, three records (one deleted) and a point entry; nodes 4 on name
// record 1 again.
void AddNet(FakePlatform& platform, std::size_t node_count = 3) {
  platform.command_tail = "rcf";
  testing::DataDir dir;
  dir.Home(2, 250);
  testing::DataDir::NetFiles& net = dir.Net(2, 250);
  net.Node(1, Sysop("Alpha")).Node(2, Sysop("Gone", -1)).Node(3, Sysop("Gamma")).PointEntry(3);
  for (std::size_t extra = 3; extra < node_count; ++extra) {
    net.Entry(static_cast<int>(extra + 1), 1);
  }
  dir.UseIn(platform);
}

struct TracedOp {
  FileOp op;
  std::string path;
};

// Notes which file each operation worked on, numbered as the fault plan counts them.
class TracingPlatform : public FakePlatform {
 public:
  std::vector<TracedOp> trace;  // trace[n - 1] is operation n

  Status OpenRecordFile(std::string_view dos_path, FileAccess access, OpenedFile& opened) override {
    Status status = FakePlatform::OpenRecordFile(dos_path, access, opened);
    paths_[opened.handle] = std::string(dos_path);
    trace.push_back({FileOp::kOpen, std::string(dos_path)});
    return status;
  }
  Status CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                    FileHandle& handle) override {
    Status status = FakePlatform::CreateFile(dos_path, inputs, handle);
    paths_[handle] = std::string(dos_path);
    trace.push_back({FileOp::kCreate, std::string(dos_path)});
    return status;
  }
  Status FileLength(FileHandle handle, std::int64_t& length_bytes) override {
    trace.push_back({FileOp::kLength, paths_[handle]});
    return FakePlatform::FileLength(handle, length_bytes);
  }
  Status ReadAt(FileHandle handle, std::int64_t offset_bytes, std::span<std::uint8_t> buffer,
                std::size_t& got_bytes) override {
    trace.push_back({FileOp::kRead, paths_[handle]});
    return FakePlatform::ReadAt(handle, offset_bytes, buffer, got_bytes);
  }
  Status WriteAt(FileHandle handle, std::int64_t offset_bytes,
                 std::span<const std::uint8_t> bytes) override {
    trace.push_back({FileOp::kWrite, paths_[handle]});
    return FakePlatform::WriteAt(handle, offset_bytes, bytes);
  }
  Status Close(FileHandle handle) override {
    trace.push_back({FileOp::kClose, paths_[handle]});
    return FakePlatform::Close(handle);
  }

 private:
  std::map<FileHandle, std::string> paths_;
};

// Runs the program to its end; the exit code.
int RunToEnd(FakePlatform& platform) {
  int exit_code = -1;
  // The run's failures end through the fake's exit, with the report it wrote.
  const testing::ScopedRealFatalPath real_fatal_path;
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    exit_code = exit.exit_code;
  }
  return exit_code;
}

// The operation number of the first `op` on `path` in the trace; 0 when there is none.
int FirstOp(const std::vector<TracedOp>& trace, FileOp op, const std::string& path) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].op == op && trace[i].path == path) return static_cast<int>(i + 1);
  }
  return 0;
}

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return whole.compare(0, part.size(), part) == 0 && part.size() <= whole.size();
}

TEST(FaultInjectionTest, EveryFailingFileOperationEndsInTheFatalReport) {
  TracingPlatform clean;
  AddNet(clean);
  ASSERT_EQ(RunToEnd(clean), 0);
  const std::vector<TracedOp>& trace = clean.trace;
  RecordProperty("operations", static_cast<int>(trace.size()));
  ASSERT_EQ(static_cast<int>(trace.size()), clean.file_op_count());
  const std::string clean_report = clean.FileBytes(kReport).value();
  ASSERT_EQ(clean_report.substr(0, 22), "NET 250 MAILING LIST\r\n");
  const int result_created = FirstOp(trace, FileOp::kCreate, kResult);
  const int result_closed = FirstOp(trace, FileOp::kClose, kResult);
  const int report_created = FirstOp(trace, FileOp::kCreate, kReport);
  ASSERT_GT(result_created, 0);
  ASSERT_GT(result_closed, result_created);
  ASSERT_GT(report_created, result_closed);

  const std::regex report_shape(
      "\r\n(.*) in line No line number in module NDR-0003 at address ([0-9A-F]{4}):[0-9A-F]{4}"
      "\r\n");
  for (int n = 1; n <= static_cast<int>(trace.size()); ++n) {
    const TracedOp& failing = trace[n - 1];
    // Failures on the configuration are raised by the configuration's routines, the rest by the
    // report.
    const std::string want_segment = failing.path == kConfig ? "2000" : "4000";
    for (const ErrorCode error : kMappedErrors) {
      for (const bool from_then_on : {false, true}) {
        FakePlatform platform;
        AddNet(platform);
        platform.FailOnAnyOp(n, error, from_then_on);
        const std::string where = "operation " + std::to_string(n) + " (" + failing.path +
                                  ") failing with " + std::string(MessageText(error)) +
                                  (from_then_on ? " from then on" : " once");
        EXPECT_EQ(RunToEnd(platform), 255) << where;
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(platform.standard_output, parts, report_shape))
            << where << ": " << platform.standard_output;
        EXPECT_EQ(parts[1].str(), MessageText(error)) << where;
        EXPECT_EQ(parts[2].str(), want_segment) << where;
        EXPECT_EQ(platform.OpenFileCount(), 0U) << where;

        EXPECT_EQ(platform.FileBytes(kConfig), clean.FileBytes(kConfig)) << where;
        EXPECT_EQ(platform.FileBytes(kIndex), clean.FileBytes(kIndex)) << where;
        EXPECT_EQ(platform.FileBytes(kNodes), clean.FileBytes(kNodes)) << where;

        const auto result = platform.FileBytes(kResult);
        if (n <= result_created) {
          EXPECT_FALSE(result.has_value()) << where;
        } else if (n > result_closed) {
          EXPECT_EQ(result, " 0 \r\n") << where;
        } else {
          EXPECT_TRUE(IsPrefixOf(result.value_or("?"), " 0 \r\n")) << where;
        }
        const auto report = platform.FileBytes(kReport);
        if (n <= report_created) {
          EXPECT_FALSE(report.has_value()) << where;
        } else {
          EXPECT_TRUE(IsPrefixOf(report.value_or("?"), clean_report)) << where;
        }
      }
    }
  }

  // One past the last operation fails nothing: the sweep covered the whole run.
  FakePlatform beyond;
  AddNet(beyond);
  beyond.FailOnAnyOp(static_cast<int>(trace.size()) + 1, ErrorCode::kDeviceIoError);
  EXPECT_EQ(RunToEnd(beyond), 0);
  EXPECT_EQ(beyond.FileBytes(kReport), clean_report);
}

// A report larger than one write: a write that fails part way keeps the earlier writes.
TEST(FaultInjectionTest, AFailingReportWriteKeepsWhatWasWrittenBefore) {
  FakePlatform clean;
  AddNet(clean, 2000);
  ASSERT_EQ(RunToEnd(clean), 0);
  const std::string clean_report = clean.FileBytes(kReport).value();
  // Write 1 is the result code; writes 2 on are the report.
  for (int write = 2;; ++write) {
    FakePlatform platform;
    AddNet(platform, 2000);
    platform.FailOn(FileOp::kWrite, write, ErrorCode::kDiskFull);
    const int exit_code = RunToEnd(platform);
    if (exit_code == 0) {
      EXPECT_GT(write, 3) << "the report took a single write";
      break;
    }
    EXPECT_EQ(exit_code, 255) << "write " << write;
    EXPECT_EQ(platform.standard_output.substr(0, 11), "\r\nDisk full") << "write " << write;
    EXPECT_EQ(platform.FileBytes(kResult), " 0 \r\n") << "write " << write;
    const std::string report = platform.FileBytes(kReport).value_or("?");
    EXPECT_TRUE(IsPrefixOf(report, clean_report)) << "write " << write;
    EXPECT_LT(report.size(), clean_report.size()) << "write " << write;
    if (write > 2) {
      EXPECT_FALSE(report.empty()) << "write " << write << " lost the earlier writes";
    }
  }
}

}  // namespace
}  // namespace ndr
