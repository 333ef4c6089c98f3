// DOS paths on a case-sensitive POSIX file system.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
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

// The entry of `directory` ("" for the current one) that matches `name` without regard to letter
// case, or "" when none does. Several matches: the first in byte order, so the choice does not
// depend on the order in which the directory lists its entries.
std::string FindCaseVariant(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (!EqualIgnoringAsciiCase(candidate, name)) continue;
    if (best.empty() || candidate < best) best = candidate;
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string HostPathFor(std::string_view dos_path) {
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
  if (parts.empty()) return exact;

  struct stat info;
  if (stat(exact.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) return exact;

  std::string resolved = root;
  bool found = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string name(parts[i]);
    if (found && name != "." && name != ".." && !NameExists(resolved + name)) {
      std::string variant = FindCaseVariant(resolved, name);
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
  return resolved;
}

}  // namespace ndr
