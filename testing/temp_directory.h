// Test-only: a fresh directory under the system's temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ndr::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whole-file helpers for tests on real directories.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// The file's bytes, or nothing when there is no such file.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);
// Every regular file directly inside `directory`, by name, with its bytes.
std::map<std::string, std::string> DirectoryFiles(const std::filesystem::path& directory);

}  // namespace ndr::testing
