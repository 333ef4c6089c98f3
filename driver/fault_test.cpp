// The built program on real file systems that fail: missing and misplaced directories, read-only
// mounts, a disk that fills up, a disk that fails reads, no free file handle, files locked by
// another program, devices that refuse writes. Each run must end with the exact fatal report and
// exit code 255, leave the files it wrote before the failure complete and the package's files
// unchanged. Setups that need a privilege the test lacks are skipped with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/call_sites.h"
#include "nodes/node_record.h"
#include "platform/fatal.h"
#include "reports/call_sites.h"
#include "testing/child_process.h"
#include "testing/data_dir.h"
#include "testing/diagnostic_line.h"
#include "testing/fault_fs.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::DirectoryFiles;
using testing::LockKind;
using testing::NodeSpec;
using testing::ReadFileBytes;
using testing::TempDirectory;
using testing::WriteFileBytes;

using testing::Differences;
using testing::Files;
using testing::With;
using testing::WriteFiles;

constexpr char kConfig[] = "NODEDUES.CFG";
constexpr char kIndex[] = "N4F1A.IDX";
constexpr char kNodes[] = "N4F1A.NOD";
constexpr char kResult[] = "NDR-0003.RCF";
constexpr char kReport[] = "NDR-0003.TXT";
const std::string kResultCode = " 0 \r\n";

const std::string kAlphaLine = testing::SysopLine("Alpha");
const std::string kBetaLine = "Beta,2 Elm St,Shelbyville,IL,62565,217-555-0199\r\n";

// Net 2:250, the home net, with two nodes; `listings` index entries name them in turn.
Files NetFiles(int listings = 2) {
  NodeSpec alpha = testing::Sysop("Alpha");
  alpha.node = 1;
  testing::DataDir dir;
  testing::DataDir::NetFiles& net = dir.Home(2, 250).Net(2, 250);
  net.Record(alpha).Record({.node = 2,
                            .mail_name = "Beta",
                            .street = "2 Elm St",
                            .city = "Shelbyville",
                            .state = "IL",
                            .postal_code = "62565",
                            .phone = "217-555-0199"});
  for (int node = 1; node <= listings; ++node) {
    net.Entry(node, static_cast<std::int16_t>(node % 2 == 1 ? 1 : 2));
  }
  return dir.Files();
}

// The report of NetFiles(listings) with the title line.
std::string FullReport(int listings = 2) {
  std::string report = "NET 250 MAILING LIST\r\n";
  for (int node = 1; node <= listings; ++node) report += node % 2 == 1 ? kAlphaLine : kBetaLine;
  return report;
}

// Checks that `dir` holds exactly `want` among its plain files.
void ExpectFiles(const fs::path& dir, const Files& want, const std::string& where) {
  EXPECT_EQ(Differences(want, DirectoryFiles(dir)), "") << where;
}

// The built program on `data_dir`, with RCF on its command line, under the shell's `ulimit`
// options when `limit` is not empty ("-n 4": no more open files than four, standard input,
// output and error included).
ChildResult RunOn(const fs::path& data_dir, const std::string& limit = "") {
  static TempDirectory working_directory;  // where a stray relative path would land
  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.arguments = {"RCF"};
  request.environment = {{"NODEDUES", data_dir.string()}};
  request.working_directory = working_directory.path().string();
  if (!limit.empty()) {
    // Handles that the test runner leaves open must not count against a limit of files.
    const std::string script =
        "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit " + limit + " && exec \"$0\" \"$@\"";
    request.arguments = {"-c", script, NDR_PROGRAM_PATH, "RCF"};
    request.program = "/bin/sh";
  }
  return testing::RunChild(request);
}

void ExpectFatal(const ChildResult& result, ErrorCode code, CallSite site,
                 const std::string& where) {
  EXPECT_EQ(result.standard_output, FatalReportText(code, site)) << where;
  EXPECT_EQ(result.exit_code, 255) << where;
  EXPECT_EQ(result.signal, 0) << where;
  EXPECT_TRUE(testing::IsOneFatalLine(result.standard_error))
      << where << ": " << result.standard_error;
}

// Skips the calling test when this process cannot make mounts.
#define NDR_REQUIRE_MOUNTS()                                           \
  do {                                                                 \
    const std::string refused = testing::EnterPrivateMountNamespace(); \
    if (!refused.empty()) GTEST_SKIP() << refused;                     \
  } while (false)

TEST(FaultTest, MissingDataDirectoryIsPathNotFoundAndNothingIsWritten) {
  TempDirectory root;
  for (const char* missing : {"missing", "missing/deeper"}) {
    const ChildResult result = RunOn(root.path() / missing);
    ExpectFatal(result, ErrorCode::kPathNotFound, kSiteLoadConfigOpen, missing);
    EXPECT_EQ(result.standard_error,
              testing::DiagnosticLine("cannot open " + (root.path() / missing / kConfig).string() +
                                      ": No such file or directory"));
    EXPECT_TRUE(fs::is_empty(root.path())) << missing;
  }
}

TEST(FaultTest, DirectoryWhereAFileShouldBeIsAnAccessError) {
  struct Case {
    std::string name;
    CallSite site;
    bool result_written;
    std::string operation;
  };
  const Case cases[] = {
      {kConfig, kSiteLoadConfigOpen, false, "open"},
      {kResult, kSiteMailingListCreateResult, false, "create"},
      {kNodes, kSiteMailingListOpenNodes, true, "open"},
      {kIndex, kSiteMailingListOpenIndex, true, "open"},
      {kReport, kSiteMailingListCreateReport, true, "create"},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    Files files = NetFiles();
    files.erase(c.name);
    WriteFiles(dir.path(), files);
    fs::create_directory(dir.path() / c.name);
    const ChildResult result = RunOn(dir.path());
    ExpectFatal(result, ErrorCode::kPathFileAccessError, c.site, c.name);
    EXPECT_EQ(result.standard_error,
              testing::DiagnosticLine("cannot " + c.operation + " " +
                                      (dir.path() / c.name).string() + ": Is a directory"));
    ExpectFiles(dir.path(), c.result_written ? With(files, kResult, kResultCode) : files, c.name);
    EXPECT_TRUE(fs::is_directory(dir.path() / c.name)) << c.name;
  }
}

TEST(FaultTest, ReadOnlyFileSystemFailsAtTheFirstWrite) {
  NDR_REQUIRE_MOUNTS();
  TempDirectory root;
  const fs::path source = root.path() / "source";
  const fs::path mounted = root.path() / "ro";
  fs::create_directories(source);
  fs::create_directories(mounted);
  const Files files = With(With(NetFiles(), kResult, "old"), kReport, "old report\r\n");
  WriteFiles(source, files);
  const std::string refused = testing::BindReadOnly(source.string(), mounted.string());
  if (!refused.empty()) GTEST_SKIP() << refused;
  testing::ScopedUnmount unmount(mounted.string());

  // The configuration opens read-only; the result-code file is the first thing written.
  const ChildResult result = RunOn(mounted);
  ExpectFatal(result, ErrorCode::kPathFileAccessError, kSiteMailingListCreateResult, "read-only");
  EXPECT_EQ(result.standard_error,
            testing::DiagnosticLine("cannot create " + (mounted / kResult).string() +
                                    ": Read-only file system"));
  ExpectFiles(mounted, files, "");

  // A configuration that is missing cannot be created there.
  fs::remove(source / kConfig);
  const ChildResult no_config = RunOn(mounted);
  ExpectFatal(no_config, ErrorCode::kPathFileAccessError, kSiteLoadConfigOpen, "no configuration");
  EXPECT_EQ(no_config.standard_error,
            testing::DiagnosticLine("cannot create " + (mounted / kConfig).string() +
                                    ": Read-only file system"));
  EXPECT_FALSE(fs::exists(mounted / kConfig));
}

TEST(FaultTest, ReadOnlyPackageFilesAreOpenedForReadingOnly) {
  NDR_REQUIRE_MOUNTS();
  TempDirectory dir;
  const Files files = NetFiles();
  WriteFiles(dir.path(), files);
  std::vector<std::unique_ptr<testing::ScopedUnmount>> unmounts;
  for (const char* name : {kConfig, kIndex, kNodes}) {
    const std::string path = (dir.path() / name).string();
    const std::string refused = testing::BindReadOnly(path, path);
    if (!refused.empty()) GTEST_SKIP() << refused;
    unmounts.push_back(std::make_unique<testing::ScopedUnmount>(path));
  }

  const ChildResult result = RunOn(dir.path());
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.exit_code, 0);
  ExpectFiles(dir.path(), With(With(files, kResult, kResultCode), kReport, FullReport()), "");
}

TEST(FaultTest, DiskThatFillsUpWhileTheReportIsWritten) {
  NDR_REQUIRE_MOUNTS();
  TempDirectory root;
  const fs::path small = root.path() / "small";
  fs::create_directories(small);
  // The package's files take 9 pages of the 16 and the result code one; the report needs some 25.
  const std::string refused = testing::MountTmpfs(small.string(), 64 * 1024);
  if (!refused.empty()) GTEST_SKIP() << refused;
  testing::ScopedUnmount unmount(small.string());
  const int listings = 2000;
  const Files files = NetFiles(listings);
  WriteFiles(small, files);

  ExpectFatal(RunOn(small), ErrorCode::kDiskFull, kSiteMailingListWriteReport, "small disk");
  Files left = DirectoryFiles(small);
  const std::string report = left[kReport];
  const std::string full = FullReport(listings);
  EXPECT_FALSE(report.empty()) << "nothing of the report fit";
  EXPECT_LT(report.size(), full.size());
  EXPECT_EQ(report, full.substr(0, report.size())) << "the report holds what fit";
  left.erase(kReport);
  EXPECT_EQ(Differences(With(files, kResult, kResultCode), left), "");
}

TEST(FaultTest, WritesThatTheFullDeviceRefusesAreDiskFull) {
  struct Case {
    std::string name;
    CallSite site;
    Files left;
  };
  const Files files = NetFiles();
  const Case cases[] = {
      {kResult, kSiteMailingListWriteResult, files},
      {kReport, kSiteMailingListWriteReport, With(files, kResult, kResultCode)},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    WriteFiles(dir.path(), files);
    fs::create_symlink("/dev/full", dir.path() / c.name);
    ExpectFatal(RunOn(dir.path()), ErrorCode::kDiskFull, c.site, c.name);
    ExpectFiles(dir.path(), c.left, c.name);
  }
}

// A file-size limit ends the write, not the process: the run must not die by a signal before it
// has said why.
TEST(FaultTest, FileSizeLimitIsDiskFull) {
  const int listings = 2000;
  const Files files = NetFiles(listings);
  struct Case {
    int limit_blocks;  // of 512 bytes
    CallSite site;
  };
  const Case cases[] = {{0, kSiteMailingListWriteResult}, {40, kSiteMailingListWriteReport}};
  for (const Case& c : cases) {
    const std::string where = "ulimit -f " + std::to_string(c.limit_blocks);
    TempDirectory dir;
    WriteFiles(dir.path(), files);
    ExpectFatal(RunOn(dir.path(), "-f " + std::to_string(c.limit_blocks)), ErrorCode::kDiskFull,
                c.site, where);
    Files left = DirectoryFiles(dir.path());
    if (c.limit_blocks == 0) {  // not even the result code fit
      ExpectFiles(dir.path(), With(files, kResult, ""), where);
      continue;
    }
    const std::string report = left[kReport];
    const std::string full = FullReport(listings);
    EXPECT_EQ(report.size(), c.limit_blocks * 512u) << where << ": the report holds what fit";
    EXPECT_EQ(report, full.substr(0, report.size())) << where;
    left.erase(kReport);
    EXPECT_EQ(Differences(With(files, kResult, kResultCode), left), "") << where;
  }
}

TEST(FaultTest, NoFreeFileHandleIsTooManyFiles) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime of this build needs free file handles of its own; the "
                  "plain build runs this test";
#endif
  struct Case {
    int max_files;
    CallSite site;
  };
  // Three handles are standard input, output and error; the report holds three files at once.
  // The configuration gets the fourth: below that the loader itself finds none for the program's
  // libraries, so its failure there is left to the fault-injection sweep.
  const Case cases[] = {{4, kSiteMailingListOpenIndex}, {5, kSiteMailingListCreateReport}};
  for (const Case& c : cases) {
    TempDirectory dir;
    const Files files = NetFiles();
    WriteFiles(dir.path(), files);
    const std::string limit = "-n " + std::to_string(c.max_files);
    const std::string where = "ulimit " + limit;
    ExpectFatal(RunOn(dir.path(), limit), ErrorCode::kTooManyFiles, c.site, where);
    ExpectFiles(dir.path(), With(files, kResult, kResultCode), where);
  }
}

TEST(FaultTest, FileLockedByAnotherProgramIsPermissionDenied) {
  struct Case {
    std::string name;
    CallSite site;
    bool result_written;
  };
  const Case cases[] = {
      {kConfig, kSiteLoadConfigOpen, false},         {kResult, kSiteMailingListCreateResult, false},
      {kNodes, kSiteMailingListOpenNodes, true},     {kIndex, kSiteMailingListOpenIndex, true},
      {kReport, kSiteMailingListCreateReport, true},
  };
  for (const LockKind kind : {LockKind::kRecord, LockKind::kFlock}) {
    for (const Case& c : cases) {
      const std::string where =
          c.name + (kind == LockKind::kRecord ? " under a record lock" : " under flock");
      TempDirectory dir;
      // The files that the run replaces were left by an earlier run; a locked one keeps its bytes.
      const Files files = With(With(NetFiles(), kResult, "old"), kReport, "old report\r\n");
      WriteFiles(dir.path(), files);
      const testing::ScopedFileLock lock((dir.path() / c.name).string(), kind);
      ASSERT_EQ(lock.error(), "") << where;
      const ChildResult result = RunOn(dir.path());
      ExpectFatal(result, ErrorCode::kPermissionDenied, c.site, where);
      EXPECT_TRUE(result.standard_error.ends_with((dir.path() / c.name).string() +
                                                  ": another program holds it locked\n"))
          << where << ": " << result.standard_error;
      ExpectFiles(dir.path(), c.result_written ? With(files, kResult, kResultCode) : files, where);
    }
  }
}

TEST(FaultTest, NamedPipeInPlaceOfTheReportIsADeviceFault) {
  struct Case {
    bool with_reader;
    CallSite site;
  };
  // With a reader the pipe opens but takes no write at a file position; without one it cannot
  // be opened for writing, and the run must not wait for a reader that never comes.
  const Case cases[] = {{true, kSiteMailingListWriteReport}, {false, kSiteMailingListCreateReport}};
  for (const Case& c : cases) {
    const std::string where = c.with_reader ? "pipe with a reader" : "pipe without a reader";
    TempDirectory dir;
    const Files files = NetFiles();
    WriteFiles(dir.path(), files);
    const testing::ScopedFifo fifo((dir.path() / kReport).string(), c.with_reader);
    ASSERT_EQ(fifo.error(), "") << where;
    ExpectFatal(RunOn(dir.path()), ErrorCode::kDeviceIoError, c.site, where);
    ExpectFiles(dir.path(), With(files, kResult, kResultCode), where);
  }
}

// The node file on a file system that fails to read one record's bytes, as a failing disk or file
// server does. Mapped or read, the run ends with the failed read where an entry names that
// record, after the lines of the entries before it, never with zeros in its place; a record that
// no entry names costs nothing.
TEST(FaultTest, NodeRecordThatTheDiskFailsToReadIsADeviceFault) {
#ifndef NDR_READ_FAULT_FS_PATH
  GTEST_SKIP() << "built without libfuse3, so without the read_fault_fs file system";
#else
  constexpr int kRecords = 41;
  constexpr std::int16_t kUnnamed = 29;
  // Every record but one, shuffled.
  std::vector<std::int16_t> entries;
  for (int i = 0; i < kRecords; ++i) {
    const auto record = static_cast<std::int16_t>(i * 17 % kRecords + 1);
    if (record != kUnnamed) entries.push_back(record);
  }
  testing::DataDir data_dir;
  testing::DataDir::NetFiles& net = data_dir.Home(2, 250).Net(2, 250);
  for (int r = 1; r <= kRecords; ++r) net.Record(testing::Sysop("Sysop " + std::to_string(r)));
  net.Entries(entries);
  const Files files = data_dir.Files();
  // The list up to the entry naming `record`, or whole.
  const auto ListBefore = [&](std::int16_t record) {
    std::string list = "NET 250 MAILING LIST\r\n";
    for (const std::int16_t entry : entries) {
      if (entry == record) break;
      list += testing::SysopLine("Sysop " + std::to_string(entry));
    }
    return list;
  };

  struct Case {
    std::string name;
    std::int16_t failing_record;
    bool direct_io;  // no page cache: the program cannot map the file and reads it
  };
  const Case cases[] = {
      {"mapped", 12, false},
      {"mapped, a record that no entry names", kUnnamed, false},
      {"read", 12, true},
  };
  for (const Case& c : cases) {
    TempDirectory root;
    const fs::path data = root.path() / "net";
    const fs::path share = root.path() / "share";
    const fs::path mounted = root.path() / "mnt";
    for (const fs::path& dir : {data, share, mounted}) fs::create_directories(dir);
    Files local = files;
    local.erase(kNodes);
    WriteFiles(data, local);
    WriteFiles(share, {{kNodes, files.at(kNodes)}});
    const testing::ScopedReadFaultMount mount(
        {.tool = NDR_READ_FAULT_FS_PATH,
         .source = share.string(),
         .mountpoint = mounted.string(),
         .failing_name = kNodes,
         .failing_offset_bytes =
             static_cast<std::size_t>(c.failing_record - 1) * kNodeRecordSizeBytes,
         .failing_length_bytes = kNodeRecordSizeBytes,
         .direct_io = c.direct_io});
    if (!mount.error().empty()) GTEST_SKIP() << "needs a FUSE mount: " << mount.error();
    fs::create_symlink(mounted / kNodes, data / kNodes);

    const ChildResult result = RunOn(data);
    EXPECT_EQ(ReadFileBytes(data / kResult), kResultCode) << c.name;
    EXPECT_EQ(ReadFileBytes(data / kIndex), files.at(kIndex)) << c.name;
    EXPECT_EQ(ReadFileBytes(data / kConfig), files.at(kConfig)) << c.name;
    const std::string list = ReadFileBytes(data / kReport).value_or("(none)");
    if (c.failing_record == kUnnamed) {
      EXPECT_EQ(result.exit_code, 0) << c.name;
      EXPECT_EQ(result.standard_output, "") << c.name;
      EXPECT_EQ(result.standard_error, "") << c.name;
      EXPECT_EQ(list, ListBefore(0)) << c.name;
      continue;
    }
    ExpectFatal(result, ErrorCode::kDeviceIoError, kSiteMailingListReadNode, c.name);
    EXPECT_EQ(
        result.standard_error,
        testing::DiagnosticLine("cannot read " + (data / kNodes).string() + ": Input/output error"))
        << c.name;
    if (c.direct_io) {
      // Read in large pieces, the failed one leaves several records unread: the list may end
      // sooner.
      EXPECT_TRUE(ListBefore(c.failing_record).starts_with(list)) << c.name << ": " << list;
    } else {
      EXPECT_EQ(list, ListBefore(c.failing_record)) << c.name;
    }
  }
#endif
}

}  // namespace
}  // namespace ndr
