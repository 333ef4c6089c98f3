// The built program disturbed from outside while it runs, on a POSIX host: signals that stop the
// run, a net that another program changes under it, and the events that its opens raise for file
// watchers. A long walk gives the test the time to act while the run reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nodes/node_record.h"
#include "platform/fatal.h"
#include "reports/call_sites.h"
#include "testing/child_process.h"
#include "testing/diagnostic_line.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

// A long walk: an index of many entries, most of them naming a deleted record, every 1000th a
// live one. It takes the run a good part of a second, long after the list is created.
constexpr int kEntries = 5'000'000;
const std::string kLine = "Sysop,1 Main Street,Springfield,IL,62701,217-555-0100\r\n";

void WriteLongNet(const fs::path& dir) {
  std::string index(static_cast<std::size_t>(kEntries) * 2, '\0');
  for (int i = 0; i < kEntries; ++i) index[static_cast<std::size_t>(i) * 2] = i % 1000 == 0 ? 1 : 2;
  testing::NodeSpec deleted{.zone = 2, .net = 250, .node = 2, .deleted = kDeletedMark};
  testing::WriteFiles(dir, {{"NODEDUES.CFG", testing::ConfigRecordBytes(0, 0, 2, 250) +
                                                 testing::ConfigRecordBytes(2, 250)},
                            {"N4F1A.NOD", testing::NodeRecordBytes({.zone = 2,
                                                                    .net = 250,
                                                                    .node = 1,
                                                                    .mail_name = "Sysop",
                                                                    .street = "1 Main Street",
                                                                    .city = "Springfield",
                                                                    .state = "IL",
                                                                    .postal_code = "62701",
                                                                    .phone = "217-555-0100"}) +
                                              testing::NodeRecordBytes(deleted)},
                            {"N4F1A.IDX", index}});
}

// Runs the program on `dir`; once the run has created the list (its walk begins), `act(pid)`.
testing::ChildResult RunAndActMidWalk(const fs::path& dir,
                                      const std::function<void(int pid)>& act) {
  std::atomic<int> pid{0};
  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.environment = {{"NODEDUES", dir.string()}};
  request.working_directory = dir.string();
  request.started = [&](int process_id) { pid = process_id; };
  testing::ChildResult result;
  std::thread child([&] { result = testing::RunChild(request); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code ignored;
  while ((pid == 0 || !fs::exists(dir / "NDR-0003.TXT", ignored)) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  act(pid);
  child.join();
  return result;
}

// The number of lines of `list` when it is whole lines of kLine and nothing else; else -1.
int CountWholeLines(const std::string& list) {
  if (list.size() % kLine.size() != 0) return -1;
  for (std::size_t at = 0; at < list.size(); at += kLine.size()) {
    if (list.compare(at, kLine.size(), kLine) != 0) return -1;
  }
  return static_cast<int>(list.size() / kLine.size());
}

TEST(PosixRunBoundaryTest, ASignalEndsTheRunWithTheListWrittenOutAndSaysSo) {
  testing::TempDirectory dir;
  WriteLongNet(dir.path());
  const fs::path list = dir.path() / "NDR-0003.TXT";
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = signal_number == SIGTERM  ? "SIGTERM"
                             : signal_number == SIGINT ? "SIGINT"
                                                       : "SIGHUP";
    fs::remove(list);
    const testing::ChildResult result =
        RunAndActMidWalk(dir.path(), [&](int pid) { kill(pid, signal_number); });
    EXPECT_EQ(result.signal, signal_number) << name;
    EXPECT_EQ(result.standard_output, "") << name;
    const int lines = CountWholeLines(testing::ReadFileBytes(list).value_or("?"));
    EXPECT_GE(lines, 0) << name << ": the list is more than whole lines of this run";
    EXPECT_LT(lines, kEntries / 1000) << name << ": the run ended before the signal";
    EXPECT_EQ(result.standard_error,
              testing::DiagnosticLine("interrupted by " + name + "; the list " + list.string() +
                                      " holds " + std::to_string(lines) +
                                      (lines == 1 ? " line" : " lines")))
        << name;
  }
}

TEST(PosixRunBoundaryTest, ANetChangedWhileTheRunReadsItEndsTheRunAsADeviceFault) {
  struct Case {
    std::string name;
    std::string file;
    std::function<void(const fs::path& file)> change;
    CallSite site;
  };
  const Case cases[] = {
      {"node file cut", "N4F1A.NOD", [](const fs::path& f) { fs::resize_file(f, 4096); },
       kSiteMailingListNodesUnchanged},
      {"node file grown", "N4F1A.NOD",
       [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) + 4096); },
       kSiteMailingListNodesUnchanged},
      {"node file replaced by a copy", "N4F1A.NOD",
       [](const fs::path& f) {
         fs::copy_file(f, f.string() + ".new");
         fs::rename(f.string() + ".new", f);
       },
       kSiteMailingListNodesUnchanged},
      {"index cut", "N4F1A.IDX", [](const fs::path& f) { fs::resize_file(f, kEntries); },
       kSiteMailingListIndexUnchanged},
  };
  for (const Case& c : cases) {
    testing::TempDirectory dir;
    WriteLongNet(dir.path());
    const fs::path file = dir.path() / c.file;
    const testing::ChildResult result = RunAndActMidWalk(dir.path(), [&](int) { c.change(file); });
    EXPECT_EQ(result.exit_code, 255) << c.name;
    EXPECT_EQ(result.standard_output, FatalReportText(ErrorCode::kDeviceIoError, c.site)) << c.name;
    EXPECT_EQ(result.standard_error,
              testing::DiagnosticLine("cannot read " + file.string() +
                                      ": the file changed while it was read"))
        << c.name;
  }
}

// File watchers and sync tools act on a file closed after writing: a report must raise that
// event for its outputs only, never for the package's files that it reads.
TEST(PosixRunBoundaryTest, OnlyTheOutputsAreOpenedForWriting) {
  testing::TempDirectory dir;
  WriteLongNet(dir.path());
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) GTEST_SKIP() << "no inotify here: " << std::strerror(errno);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.environment = {{"NODEDUES", dir.path().string()}};
  const testing::ChildResult result = testing::RunChild(request);
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  std::set<std::string> written;
  std::set<std::string> read;
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // The directory's own events (a listing) are not the files'.
      if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
        ((event->mask & IN_CLOSE_WRITE) != 0 ? written : read).insert(event->name);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  EXPECT_EQ(written, (std::set<std::string>{"NDR-0003.RCF", "NDR-0003.TXT"}));
  EXPECT_EQ(read, (std::set<std::string>{"NODEDUES.CFG", "N4F1A.IDX", "N4F1A.NOD"}));
}

}  // namespace
}  // namespace ndr
