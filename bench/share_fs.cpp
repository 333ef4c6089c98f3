// share_fs: a directory shown read-only through FUSE as a slow file server shows it: every read
// request waits a set time, and the requests and their bytes are counted.
//
//   share_fs SOURCE MOUNTPOINT DELAY_MICROSECONDS [FUSE OPTIONS...]
//
// The counts are read from the file ".share-stats" in the mount's root ("read_requests N",
// "read_bytes N", "largest_read_bytes N", then "file PATH REQUESTS BYTES" for each file read, one
// per line); its own reads are not counted. SHARE_FS_LOG=FILE logs every read request. The
// kernel drops a file's cached pages on each open, as the measured network file systems do, so a
// run never finds the pages of the run before it. One request at a time is served (-s), as
// one connection to a server would serve them. Unmount with `fusermount3 -u MOUNTPOINT`.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/fuse_passthrough.h"

namespace {

constexpr char kStatsName[] = "/.share-stats";

std::string g_source;
long g_delay_us = 0;
std::atomic<unsigned long long> g_read_requests{0};
std::atomic<unsigned long long> g_read_bytes{0};
std::atomic<unsigned long long> g_largest_read{0};
std::FILE* g_log = nullptr;  // every read request, when SHARE_FS_LOG names a file
std::mutex g_files_mutex;
std::map<std::string, std::pair<unsigned long long, unsigned long long>>
    g_files;  // requests, bytes

std::string SourcePath(const char* path) { return g_source + path; }

std::string StatsText() {
  std::string text = "read_requests " + std::to_string(g_read_requests.load()) + "\nread_bytes " +
                     std::to_string(g_read_bytes.load()) + "\nlargest_read_bytes " +
                     std::to_string(g_largest_read.load()) + "\n";
  const std::lock_guard<std::mutex> lock(g_files_mutex);
  for (const auto& [path, counts] : g_files) {
    text += "file " + path + " " + std::to_string(counts.first) + " " +
            std::to_string(counts.second) + "\n";
  }
  return text;
}

void* Init(fuse_conn_info* /*conn*/, fuse_config* config) {
  // No cache kept from one open to the next, and no attributes trusted for long: a share that
  // another machine may change.
  config->kernel_cache = 0;
  config->auto_cache = 0;
  config->direct_io = 0;
  config->use_ino = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* /*fi*/) {
  if (std::strcmp(path, kStatsName) == 0) {
    std::memset(info, 0, sizeof(*info));
    info->st_mode = S_IFREG | 0444;
    info->st_nlink = 1;
    info->st_size = 4096;  // read with direct I/O: the size only bounds nothing
    return 0;
  }
  return ndr::testing::ReadOnlyAttributes(SourcePath(path), info);
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*fi*/, fuse_readdir_flags /*flags*/) {
  return ndr::testing::ListDirectory(SourcePath(path), buffer, fill);
}

int Open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  if (std::strcmp(path, kStatsName) == 0) {
    fi->direct_io = 1;
    fi->fh = static_cast<uint64_t>(-1);
    return 0;
  }
  const int fd = open(SourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  fi->keep_cache = 0;
  return 0;
}

void Wait() {
  if (g_delay_us <= 0) return;
  timespec delay{g_delay_us / 1000000, (g_delay_us % 1000000) * 1000};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  if (fi->fh == static_cast<uint64_t>(-1)) {
    const std::string text = StatsText();
    if (offset >= static_cast<off_t>(text.size())) return 0;
    const size_t n = std::min(size, text.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, text.data() + offset, n);
    return static_cast<int>(n);
  }
  ++g_read_requests;
  g_read_bytes += size;
  {
    const std::lock_guard<std::mutex> lock(g_files_mutex);
    auto& counts = g_files[path];
    ++counts.first;
    counts.second += size;
  }
  unsigned long long largest = g_largest_read.load();
  while (size > largest && !g_largest_read.compare_exchange_weak(largest, size)) {
  }
  if (g_log != nullptr) {
    std::fprintf(g_log, "%s %lld %zu\n", path, static_cast<long long>(offset), size);
    std::fflush(g_log);
  }
  Wait();
  const ssize_t n = pread(static_cast<int>(fi->fh), buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int Release(const char* /*path*/, fuse_file_info* fi) {
  if (fi->fh != static_cast<uint64_t>(-1)) close(static_cast<int>(fi->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: share_fs SOURCE MOUNTPOINT DELAY_MICROSECONDS [FUSE OPTIONS]\n");
    return 2;
  }
  char* real = realpath(argv[1], nullptr);
  if (real == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  g_source = real;
  std::free(real);
  g_delay_us = std::strtol(argv[3], nullptr, 10);
  if (const char* log = std::getenv("SHARE_FS_LOG"); log != nullptr && *log != '\0') {
    g_log = std::fopen(log, "a");
  }

  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;

  std::vector<char*> fuse_argv = {argv[0], argv[2], const_cast<char*>("-s"),
                                  const_cast<char*>("-o"),
                                  const_cast<char*>("ro,fsname=ndr-share,subtype=ndr-share")};
  for (int i = 4; i < argc; ++i) fuse_argv.push_back(argv[i]);
  return fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(), &operations, nullptr);
}
