// Temporary directories and whole-file helpers on the standard library's file system.
#include "testing/temp_directory.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace ndr::testing {

TempDirectory::TempDirectory() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so a clash moves on to a fresh
  // random name. After 100 clashes the constructor throws; other file system errors throw from
  // create_directory itself.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "ndr-test-" << std::hex << random();
    const std::filesystem::path candidate = base / name.str();
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary directory under " + base.string());
}

TempDirectory::~TempDirectory() {
  // The error_code overload keeps the destructor from throwing; anything that cannot be removed is
  // left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Only a trailing backslash is added; separators inside the native path are not converted.
std::string TempDirectory::Dos() const { return path_.string() + "\\"; }

void TempDirectory::Write(const std::string& relative, const std::string& bytes) const {
  // Parent directories are made first, because the file stream cannot open a file in a missing
  // directory.
  std::filesystem::create_directories((path_ / relative).parent_path());
  WriteFileBytes(path_ / relative, bytes);
}

std::string TempDirectory::Read(const std::string& relative) const {
  // A missing file and an empty one both give "".
  return ReadFileBytes(path_ / relative).value_or("");
}

std::set<std::string> TempDirectory::Names(const std::string& relative) const {
  std::set<std::string> names;
  // directory_iterator throws when the directory does not exist; only direct entries are listed,
  // not deeper ones.
  for (const auto& entry : std::filesystem::directory_iterator(path_ / relative)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed final flush count as a write failure.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> DirectoryFiles(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    // An unreadable regular file is recorded with empty bytes rather than left out.
    files[entry.path().filename().string()] = ReadFileBytes(entry.path()).value_or("");
  }
  return files;
}

void WriteFiles(const std::filesystem::path& directory, const Files& files) {
  for (const auto& [name, bytes] : files) WriteFileBytes(directory / name, bytes);
}

Files With(Files files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

std::string Differences(const Files& want, const Files& got) {
  std::string differences;
  const auto describe = [](const Files& files, const std::string& name) {
    const auto it = files.find(name);
    return it == files.end() ? std::string("missing")
                             : std::to_string(it->second.size()) + " bytes";
  };
  Files names = want;
  // insert does not overwrite keys already taken from want, and only the keys are used, so names
  // is the union of both sets in sorted order.
  names.insert(got.begin(), got.end());
  for (const auto& [name, ignored] : names) {
    const auto w = want.find(name);
    const auto g = got.find(name);
    if (w != want.end() && g != got.end() && w->second == g->second) continue;
    // Each differing name adds its own clause ending in "; ". For example, want {"A": 3 bytes}
    // against an empty got gives "A: want 3 bytes, got missing; ".
    differences += name + ": want " + describe(want, name) + ", got " + describe(got, name) + "; ";
  }
  return differences;
}

}  // namespace ndr::testing
