// Test and benchmark tools only: the read-only part of a FUSE file system that shows a source
// directory as it is. Included by the FUSE tools (tests/read_fault_fs, bench/share_fs) after
// they define FUSE_USE_VERSION.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fuse.h>
#include <sys/stat.h>

#include <string>

namespace ndr::testing {

// The attributes of the source entry, without write permission: the mount is read-only.
inline int ReadOnlyAttributes(const std::string& source_path, struct stat* info) {
  if (lstat(source_path.c_str(), info) != 0) return -errno;
  info->st_mode &= ~static_cast<mode_t>(0222);
  return 0;
}

// Every entry of the source directory.
inline int ListDirectory(const std::string& source_path, void* buffer, fuse_fill_dir_t fill) {
  DIR* dir = opendir(source_path.c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* entry = readdir(dir)) {
    fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  closedir(dir);
  return 0;
}

}  // namespace ndr::testing
