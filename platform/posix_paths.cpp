// DOS paths on a case-sensitive POSIX file system.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_text.h"
#include "platform/posix_platform.h"

namespace ndr {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool NameExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A listing that failed: the name may be in the directory under another spelling, so nothing
// may be made or taken in its place.
Status ListingFailed(const std::string& directory, std::string_view name, int error_number) {
  std::string shown = DisplayPath(directory);
  if (shown.size() > 1 && shown.ends_with('/')) shown.pop_back();
  return Failure(
      error_number == EACCES ? ErrorCode::kPermissionDenied : ErrorFromErrno(error_number),
      "look up " + std::string(name) + " in", std::move(shown), std::strerror(error_number));
}

// The entry of `directory` ("" for the current one) that matches `name` without regard to letter
// case, in `variant`; "" when none does. Several matches: the first in byte order, so the choice
// does not depend on the order in which the directory lists its entries. A directory that is not
// there holds no name; one that cannot be read is a failure.
Status FindCaseVariant(const std::string& directory, std::string_view name, std::string& variant) {
  variant.clear();
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return ListingFailed(directory, name, errno);
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const std::string_view candidate = entry->d_name;
    if (!EqualIgnoringAsciiCase(candidate, name)) continue;
    if (variant.empty() || candidate < variant) variant = candidate;
  }
  const int failure = errno;
  closedir(dir);
  if (failure != 0) return ListingFailed(directory, name, failure);
  return {};
}

}  // namespace

Status HostPathFor(std::string_view dos_path, std::string& host_path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= dos_path.size()) {
    std::size_t end = start;
    while (end < dos_path.size() && !IsSeparator(dos_path[end])) ++end;
    if (end > start) parts.push_back(dos_path.substr(start, end - start));
    start = end + 1;
  }
  const bool rooted = !dos_path.empty() && IsSeparator(dos_path.front());
  // "DIR\" names the directory itself, so an open of it fails as a directory would.
  const bool trailing = !parts.empty() && IsSeparator(dos_path.back());
  const std::string root = rooted ? "/" : "";

  std::string exact = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) exact += '/';
    exact += parts[i];
  }
  if (trailing) exact += '/';
  struct stat info;
  if (parts.empty() || stat(exact.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
    host_path = std::move(exact);
    return {};
  }

  std::string resolved = root;
  bool found = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string name(parts[i]);
    if (found && name != "." && name != ".." && !NameExists(resolved + name)) {
      std::string variant;
      if (Status listing = FindCaseVariant(resolved, name, variant); !listing.ok()) return listing;
      // Nothing below a missing component can exist; the rest is kept as written.
      if (variant.empty()) {
        found = false;
      } else {
        name = std::move(variant);
      }
    }
    resolved += name;
    if (i + 1 < parts.size()) resolved += '/';
  }
  if (trailing) resolved += '/';
  host_path = std::move(resolved);
  return {};
}

}  // namespace ndr
