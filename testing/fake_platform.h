// Test-only in-memory platform: files, environment, command tail and standard output kept in
// memory, with a fault plan that makes the Nth call of an operation fail with a chosen error.
// It answers as the hosts do: the host contract tests run against it too. Host paths are the
// DOS paths made absolute (below current_directory when relative); the host's reason for an
// error is FakeReason(code).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testing/fake_terminal.h"

namespace ndr::testing {

// Thrown where the program would exit (Platform::Exit), so a test can see the exit code.
struct ExitCalled {
  int exit_code;
  int interrupt = 0;  // the interrupt request that ended the program, else 0
};

enum class FileOp { kOpen, kCreate, kLength, kRead, kWrite, kClose };

// The files and directories that several fake platforms can share, as processes share a disk.
// Keys are upper-case DOS paths; each name keeps the spelling it was made with.
struct FakeDisk {
  std::map<std::string, std::string> files;  // key -> bytes
  std::set<std::string> directories;         // "" is the root
  std::set<std::string> read_only;
  std::map<std::string, std::string> spellings;  // key -> the path as first made
  std::map<std::string, int> open_counts;        // key -> handles open on it, all platforms
  std::map<std::string, std::string> links;      // link key -> target key
  std::map<std::string, std::int64_t> writes;    // key -> writes to it so far
};

class FakePlatform : public Platform {
 public:
  // Standard input and output are the fake terminal only `on_terminal`; else both are
  // redirected, as in a script. Without a disk of its own the platform makes a fresh one.
  explicit FakePlatform(bool on_terminal = false);
  explicit FakePlatform(std::shared_ptr<FakeDisk> disk, bool on_terminal = false);
  // Closes what is still open, as the hosts' platforms do.
  ~FakePlatform() override;

  // Files are keyed by their DOS path without regard to letter case; "/" separates as "\"
  // does and empty components are skipped. A relative path starts in current_directory. The
  // directory part of a path must have been added (the root "" always exists).
  void AddDirectory(std::string_view dos_path);
  void AddFile(std::string_view dos_path, std::string bytes);
  void SetReadOnly(std::string_view dos_path);
  // Makes `link_path` a second name of the file at `target_path`, as a symbolic or hard link is:
  // every operation on it reaches that file, whether it exists yet or not.
  void AddLink(std::string_view link_path, std::string_view target_path);
  std::optional<std::string> FileBytes(std::string_view dos_path) const;
  bool HasFile(std::string_view dos_path) const;
  // The names directly inside a directory, files and directories, as they were spelled.
  std::set<std::string> Names(std::string_view dos_dir) const;
  // Deletes a file; false when there is none or a handle of any platform holds it (as Windows
  // refuses).
  bool RemoveFile(std::string_view dos_path);
  std::size_t OpenFileCount() const { return open_.size(); }
  const std::shared_ptr<FakeDisk>& disk() const { return disk_; }

  // Makes the `nth` (1-based) call of `op` fail with `error`; with from_then_on every later call
  // of it fails too.
  void FailOn(FileOp op, int nth, ErrorCode error, bool from_then_on = false);
  // Same, counting every file operation of any kind.
  void FailOnAnyOp(int nth, ErrorCode error, bool from_then_on = false);
  int file_op_count() const { return any_op_count_; }

  std::map<std::string, std::string> environment;
  std::string command_tail;
  std::string standard_output;
  std::string standard_error;
  FakeTerminal fake_terminal;
  std::vector<std::string> log;   // one line per file operation, for tests that follow the order
  std::string current_directory;  // a DOS path; "" is the root
  // When false, MapForReading declines as a host without mapping does.
  bool can_map = true;
  // Makes bytes [offset_bytes, offset_bytes + length_bytes) of the file at `dos_path` fail to
  // read, as a failing disk does: a read of any of them fails with kDeviceIoError, and in a view
  // they read as zero bytes and mark it.
  void LoseWhenMapped(std::string_view dos_path, std::size_t offset_bytes,
                      std::size_t length_bytes);

  Status OpenRecordFile(std::string_view dos_path, FileAccess access, OpenedFile& opened) override;
  Status CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                    FileHandle& handle) override;
  Status FileLength(FileHandle handle, std::int64_t& length_bytes) override;
  // Identity from the file's name; the times count the writes to it (AddFile and WriteAt).
  Status StampOf(FileHandle handle, FileStamp& stamp) override;
  Status ReadAt(FileHandle handle, std::int64_t offset_bytes, std::span<std::uint8_t> buffer,
                std::size_t& got_bytes) override;
  Status WriteAt(FileHandle handle, std::int64_t offset_bytes,
                 std::span<const std::uint8_t> bytes) override;
  // A copy of the file's bytes taken now, as a mapping that no later write reaches; its
  // Prefetch calls go into the log ("prefetch KEY OFFSET LENGTH").
  std::unique_ptr<FileView> MapForReading(FileHandle handle, std::int64_t length_bytes) override;
  Status Close(FileHandle handle) override;
  void CloseAll() override;
  std::optional<std::string> Environment(std::string_view name) override;
  std::string CommandTail() override;
  std::string HostPathOf(FileHandle handle) override;
  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  Terminal& terminal() override { return fake_terminal; }
  void CatchInterrupts() override { catching_interrupts = true; }
  // The POSIX names, for the fake's own numbers too.
  std::string InterruptName(int request) override;
  [[noreturn]] void Exit(int exit_code) override;
  // Throws ExitCalled with exit code 255 and the request.
  [[noreturn]] void ExitInterrupted(int request) override;
  bool catching_interrupts = false;

  // The reason the fake gives for a failure with `code`: "[Disk full]".
  static std::string FakeReason(ErrorCode code);

 private:
  struct Fault {
    std::optional<FileOp> op;
    int nth;
    ErrorCode error;
    bool from_then_on;
  };
  struct OpenFile {
    std::string key;
    bool writable;
    std::string path;  // as opened
  };

  std::string HostPathFor(std::string_view dos_path) const;
  Status FailedAt(ErrorCode code, std::string operation, std::string_view dos_path) const;
  Status FailedOn(ErrorCode code, std::string operation, FileHandle handle);

  ErrorCode Planned(FileOp op);
  // The path made absolute, with single backslashes; Key is that in capitals.
  std::string Spelled(std::string_view dos_path) const;
  std::string Key(std::string_view dos_path) const;
  // The key of the file that `dos_path` reaches, through a link when it is one.
  std::string FileKey(std::string_view dos_path) const;
  static std::string DirectoryKey(const std::string& key);
  void Remember(const std::string& key, const std::string& spelled);
  FileHandle Hold(const std::string& key, bool writable, std::string path);
  FileStamp StampOfKey(const std::string& key) const;
  void Release(FileHandle handle);

  std::shared_ptr<FakeDisk> disk_;
  std::map<FileHandle, OpenFile> open_;
  std::vector<Fault> faults_;
  std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> lost_when_mapped_;
  std::map<FileOp, int> op_counts_;
  int any_op_count_ = 0;
};

}  // namespace ndr::testing
