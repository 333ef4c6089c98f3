// Test-only: a fresh directory under the system's temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace ndr::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as a DOS path prefix: "/tmp/ndr-test-abc\" or "C:\...\Temp\ndr-test-abc\".
  std::string Dos() const;
  // Writes a file below the directory, making the directories on its way.
  void Write(const std::string& relative, const std::string& bytes) const;
  // A file's bytes; empty when there is none.
  std::string Read(const std::string& relative) const;
  // Every name directly inside a directory below this one, files and directories alike.
  std::set<std::string> Names(const std::string& relative = ".") const;

 private:
  std::filesystem::path path_;
};

// Whole-file helpers for tests on real directories.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// The file's bytes, or nothing when there is no such file.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);
// Every regular file directly inside `directory`, by name, with its bytes.
std::map<std::string, std::string> DirectoryFiles(const std::filesystem::path& directory);

// A set of files by name with their bytes, as a whole-run test writes and compares them.
using Files = std::map<std::string, std::string>;
void WriteFiles(const std::filesystem::path& directory, const Files& files);
// `files` with `name` holding `bytes`.
Files With(Files files, const std::string& name, const std::string& bytes);
// The names whose presence or bytes differ, with the sizes: binary files make poor messages.
// Empty when the two sets are the same.
std::string Differences(const Files& want, const Files& got);

}  // namespace ndr::testing
