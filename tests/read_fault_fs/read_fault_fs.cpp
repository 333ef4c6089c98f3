// read_fault_fs: a directory shown read-only through FUSE, with one file whose reads fail as a
// failing disk or file server fails them: every read request that touches a chosen byte range of
// that file answers EIO, whatever else it asks for; every other read is served.
//
//   read_fault_fs SOURCE MOUNTPOINT NAME OFFSET LENGTH [--direct-io] [FUSE OPTIONS...]
//
// NAME is the file's name in SOURCE's root; OFFSET and LENGTH give the failing bytes. With
// --direct-io the files are opened without the page cache, so a program cannot map them and
// reads through read(2). Runs in the foreground until the mount goes (umount, or
// `fusermount3 -u MOUNTPOINT`). One request at a time is served. The kernel keeps no page of a
// file from one open to the next, so a page that failed is asked for again by the next run.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/fuse_passthrough.h"

namespace {

std::string g_source;
std::string g_failing_path;  // "/NAME"
off_t g_failing_begin = 0;
off_t g_failing_end = 0;
bool g_direct_io = false;

std::string SourcePath(const char* path) { return g_source + path; }

void* Init(fuse_conn_info* /*conn*/, fuse_config* config) {
  config->kernel_cache = 0;
  config->auto_cache = 0;
  config->direct_io = g_direct_io ? 1 : 0;
  config->use_ino = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* /*fi*/) {
  return ndr::testing::ReadOnlyAttributes(SourcePath(path), info);
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*fi*/, fuse_readdir_flags /*flags*/) {
  return ndr::testing::ListDirectory(SourcePath(path), buffer, fill);
}

int Open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = open(SourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  fi->keep_cache = 0;
  fi->direct_io = g_direct_io ? 1 : 0;
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  // Not a short read: the kernel would take the bytes after a short read for the end of the file.
  if (g_failing_path == path && offset < g_failing_end &&
      offset + static_cast<off_t>(size) > g_failing_begin) {
    return -EIO;
  }
  const ssize_t n = pread(static_cast<int>(fi->fh), buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int Release(const char* /*path*/, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: read_fault_fs SOURCE MOUNTPOINT NAME OFFSET LENGTH [--direct-io] "
                 "[FUSE OPTIONS]\n");
    return 2;
  }
  char* real = realpath(argv[1], nullptr);
  if (real == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  g_source = real;
  std::free(real);
  g_failing_path = std::string("/") + argv[3];
  g_failing_begin = static_cast<off_t>(std::strtoll(argv[4], nullptr, 10));
  g_failing_end = g_failing_begin + static_cast<off_t>(std::strtoll(argv[5], nullptr, 10));
  int next = 6;
  if (next < argc && std::strcmp(argv[next], "--direct-io") == 0) {
    g_direct_io = true;
    ++next;
  }

  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;

  std::vector<char*> fuse_argv = {argv[0],
                                  argv[2],
                                  const_cast<char*>("-f"),
                                  const_cast<char*>("-s"),
                                  const_cast<char*>("-o"),
                                  const_cast<char*>("ro,fsname=ndr-fault,subtype=ndr-fault")};
  for (int i = next; i < argc; ++i) fuse_argv.push_back(argv[i]);
  return fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(), &operations, nullptr);
}
