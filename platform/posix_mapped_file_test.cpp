// Mappings of real files, including files that shrink while mapped.
#include "platform/posix_mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/fault_fs.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

constexpr std::size_t kPage = 4096;

// A temporary file of `size` bytes, byte i holding (i % 251) + 1 so that no byte is zero.
class TempFile {
 public:
  explicit TempFile(std::size_t size) {
    char path[] = "/tmp/ndr_mapped_XXXXXX";
    fd_ = mkstemp(path);
    path_ = path;
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    EXPECT_EQ(write(fd_, bytes.data(), size), static_cast<ssize_t>(size));
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  static std::uint8_t ByteAt(std::size_t i) { return static_cast<std::uint8_t>(i % 251 + 1); }

 private:
  int fd_ = -1;
  std::string path_;
};

TEST(PosixMappedFileTest, MapsTheStartOfTheFileUpToItsLength) {
  struct Case {
    std::size_t file_bytes;
    std::int64_t asked_bytes;
    std::size_t want_bytes;  // 0: no view
  };
  const Case cases[] = {
      {3 * kPage + 10, 2 * kPage, 2 * kPage},
      {3 * kPage + 10, 100 * kPage, 3 * kPage + 10},
      {3 * kPage + 10, 1, 1},
      {3 * kPage + 10, 0, 0},
      {0, 4 * kPage, 0},
  };
  for (const Case& c : cases) {
    TempFile file(c.file_bytes);
    const auto view = MapDescriptorForReading(file.fd(), c.asked_bytes);
    if (c.want_bytes == 0) {
      EXPECT_EQ(view, nullptr) << c.file_bytes << " " << c.asked_bytes;
      continue;
    }
    ASSERT_NE(view, nullptr) << c.file_bytes << " " << c.asked_bytes;
    ASSERT_EQ(view->bytes().size(), c.want_bytes);
    for (std::size_t i = 0; i < c.want_bytes; ++i) {
      ASSERT_EQ(view->bytes()[i], TempFile::ByteAt(i)) << "byte " << i;
    }
  }
}

TEST(PosixMappedFileTest, BytesThatAShrinkingFileLosesReadAsZeros) {
  TempFile file(5 * kPage);
  {
    const auto view = MapDescriptorForReading(file.fd(), 5 * kPage);
    ASSERT_NE(view, nullptr);
    const std::size_t kept_bytes = kPage + kPage / 2;
    ASSERT_EQ(ftruncate(file.fd(), static_cast<off_t>(kept_bytes)), 0);
    EXPECT_FALSE(view->Marked()) << "before any read";
    // Read back to front, so the first reads fall on pages that no longer exist.
    for (std::size_t i = view->bytes().size(); i-- > 0;) {
      const std::uint8_t want = i < kept_bytes ? TempFile::ByteAt(i) : 0;
      ASSERT_EQ(view->bytes()[i], want) << "byte " << i;
    }
    EXPECT_TRUE(view->Marked());
  }
  // The next view, in the same slot, starts unmarked.
  TempFile other(2 * kPage);
  const auto view = MapDescriptorForReading(other.fd(), 2 * kPage);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->bytes()[kPage + 3], TempFile::ByteAt(kPage + 3));
  EXPECT_FALSE(view->Marked());
}

// Prefetch is a request only: any range, also one the file no longer holds, leaves the bytes as
// they are.
TEST(PosixMappedFileTest, PrefetchOfAnyRangeLeavesTheBytesAsTheyAre) {
  struct Case {
    std::size_t offset_bytes;
    std::size_t length_bytes;
    std::size_t kept_bytes;  // what the file keeps before the prefetch: it may shrink
  };
  const Case cases[] = {
      {0, 5 * kPage + 7, 5 * kPage + 7},        // the whole view
      {kPage + 100, 10, 5 * kPage + 7},         // inside one page, not at its start
      {3 * kPage, 100 * kPage, 5 * kPage + 7},  // past the view's end
      {6 * kPage, kPage, 5 * kPage + 7},        // wholly past it
      {0, 5 * kPage + 7, 2 * kPage + 1},        // pages the file has lost since it was mapped
  };
  for (const Case& c : cases) {
    TempFile file(5 * kPage + 7);
    const auto view = MapDescriptorForReading(file.fd(), 5 * kPage + 7);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ftruncate(file.fd(), static_cast<off_t>(c.kept_bytes)), 0);
    view->Prefetch(c.offset_bytes, c.length_bytes);
    ASSERT_EQ(view->bytes().size(), 5 * kPage + 7);
    for (std::size_t i = 0; i < view->bytes().size(); ++i) {
      const std::uint8_t want = i < c.kept_bytes ? TempFile::ByteAt(i) : 0;
      ASSERT_EQ(view->bytes()[i], want) << "byte " << i << ", prefetch at " << c.offset_bytes;
    }
    EXPECT_EQ(view->Marked(), c.kept_bytes < view->bytes().size())
        << "prefetch at " << c.offset_bytes;
  }
}

// Pages that the file holds but the host fails to read (a failing disk or file server) read as
// zero bytes, as lost pages do, and mark the view; read in place or fetched first.
TEST(PosixMappedFileTest, PagesThatTheHostFailsToReadAreLost) {
#ifndef NDR_READ_FAULT_FS_PATH
  GTEST_SKIP() << "built without libfuse3, so without the read_fault_fs file system";
#else
  struct Case {
    std::size_t file_pages;
    std::size_t first_failing_page;
    std::size_t failing_pages;
    bool prefetch;
  };
  const Case cases[] = {
      {10, 3, 1, false}, {10, 3, 1, true},     {10, 0, 2, true},
      {10, 9, 1, false}, {100, 20, 40, false}, {100, 20, 40, true},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.failing_pages) + " failing at page " +
                              std::to_string(c.first_failing_page) +
                              (c.prefetch ? ", fetched first" : "");
    const testing::TempDirectory root;
    const std::string share = (root.path() / "share").string();
    const std::string mounted = (root.path() / "mnt").string();
    ASSERT_EQ(mkdir(share.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(mounted.c_str(), 0755), 0);
    {
      std::vector<std::uint8_t> bytes(c.file_pages * kPage);
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = TempFile::ByteAt(i);
      const int out = open((share + "/F").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(out, 0);
      ASSERT_EQ(write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(out);
    }
    {
      const testing::ScopedReadFaultMount mount(
          {.tool = NDR_READ_FAULT_FS_PATH,
           .source = share,
           .mountpoint = mounted,
           .failing_name = "F",
           .failing_offset_bytes = c.first_failing_page * kPage,
           .failing_length_bytes = c.failing_pages * kPage});
      if (!mount.error().empty()) GTEST_SKIP() << "needs a FUSE mount: " << mount.error();
      const int fd = open((mounted + "/F").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0) << where;
      {
        const auto view =
            MapDescriptorForReading(fd, static_cast<std::int64_t>(c.file_pages * kPage));
        ASSERT_NE(view, nullptr) << where;
        EXPECT_FALSE(view->Marked()) << where << ", before any read";
        if (c.prefetch) view->Prefetch(0, view->bytes().size());
        for (std::size_t page = 0; page < c.file_pages; ++page) {
          const bool failing =
              page >= c.first_failing_page && page < c.first_failing_page + c.failing_pages;
          for (const std::size_t i : {page * kPage, page * kPage + kPage - 1}) {
            ASSERT_EQ(view->bytes()[i], failing ? 0 : TempFile::ByteAt(i))
                << where << ", byte " << i;
          }
        }
        EXPECT_TRUE(view->Marked()) << where;
      }
      close(fd);
    }
  }
#endif
}

TEST(PosixMappedFileTest, ManyViewsOneAfterAnotherAndSeveralAtOnce) {
  TempFile file(2 * kPage);
  for (int round = 0; round < 40; ++round) {
    const auto first = MapDescriptorForReading(file.fd(), 2 * kPage);
    const auto second = MapDescriptorForReading(file.fd(), kPage);
    ASSERT_NE(first, nullptr) << "round " << round;
    ASSERT_NE(second, nullptr) << "round " << round;
    EXPECT_EQ(first->bytes()[kPage + 1], TempFile::ByteAt(kPage + 1));
    EXPECT_EQ(second->bytes()[7], TempFile::ByteAt(7));
  }
}

// Killed by SIGBUS, or, under a sanitizer that reports deadly signals, its exit code 1.
bool DiedOfTheBusError(int status) {
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
         (WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST(PosixMappedFileDeathTest, BusErrorsElsewhereStillEndTheProgram) {
  TempFile file(2 * kPage);
  const auto view = MapDescriptorForReading(file.fd(), 2 * kPage);  // installs the handler
  ASSERT_NE(view, nullptr);
  EXPECT_EXIT(
      {
        // A mapping of our own making, not known to the handler, that loses its pages.
        void* other = mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, file.fd(), 0);
        if (other == MAP_FAILED || ftruncate(file.fd(), 0) != 0) _exit(3);
        const volatile std::uint8_t* bytes = static_cast<const std::uint8_t*>(other);
        _exit(bytes[kPage]);
      },
      DiedOfTheBusError, "");
}

}  // namespace
}  // namespace ndr
