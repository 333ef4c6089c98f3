// Test-only in-memory platform.
#include "testing/fake_platform.h"

#include <algorithm>
#include <utility>

#include "platform/byte_text.h"

namespace ndr::testing {

// Delegates with a new disk that no other platform shares.
FakePlatform::FakePlatform(bool on_terminal)
    : FakePlatform(std::make_shared<FakeDisk>(), on_terminal) {}

// Platforms given one FakeDisk see the same files, spellings and open counts. The empty key is the
// current directory, so a bare name has a parent directory from the start.
FakePlatform::FakePlatform(std::shared_ptr<FakeDisk> disk, bool on_terminal)
    : disk_(std::move(disk)) {
  disk_->directories.insert("");
  fake_terminal.input_is_terminal = on_terminal;
  fake_terminal.output_is_terminal = on_terminal;
}

// Releases any handles still open, so the open counts on a shared disk fall back.
FakePlatform::~FakePlatform() { CloseAll(); }

// The spelling kept on the disk. A relative path gets current_directory in front, slashes become
// backslashes, runs of backslashes collapse and trailing ones go, except for a lone one. With
// current_directory "C:\NET", "sub//A.TXT\" becomes "C:\NET\sub\A.TXT". A path with a drive letter
// in its second position counts as absolute.
std::string FakePlatform::Spelled(std::string_view dos_path) const {
  const bool absolute = (!dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/')) ||
                        (dos_path.size() >= 2 && dos_path[1] == ':');
  std::string path = absolute || current_directory.empty()
                         ? std::string(dos_path)
                         : current_directory + "\\" + std::string(dos_path);
  std::string spelled;
  for (char c : path) {
    if (c == '/') c = '\\';
    // Empty components are skipped, as the hosts skip them.
    if (c == '\\' && !spelled.empty() && spelled.back() == '\\') continue;
    spelled += c;
  }
  while (spelled.size() > 1 && spelled.back() == '\\') spelled.pop_back();
  return spelled;
}

// Upper-casing by ASCII keeps the length, so a key and its spelling line up character for
// character, which AddDirectory's prefix cutting relies on.
std::string FakePlatform::Key(std::string_view dos_path) const {
  std::string key = Spelled(dos_path);
  AsciiUpperCase(key);
  return key;
}

// The text before the last backslash, keeping a leading root backslash; a key without one has the
// current directory "" as its parent. For example, "C:\NET\A.IDX" gives "C:\NET", "C:\NET" gives
// "C:" and "C:" gives "".
std::string FakePlatform::DirectoryKey(const std::string& key) {
  const auto slash = key.rfind('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash == 0 ? 1 : slash);
}

void FakePlatform::Remember(const std::string& key, const std::string& spelled) {
  disk_->spellings.emplace(key, spelled);
}

// Registers the directory and then each ancestor until the parent is "". Each key is paired with
// the same-length prefix of the spelling, so "C:\Net\Sub" records "C:\NET\SUB", "C:\NET" and "C:".
void FakePlatform::AddDirectory(std::string_view dos_path) {
  std::string key = Key(dos_path);
  std::string spelled = Spelled(dos_path);
  while (!key.empty()) {
    disk_->directories.insert(key);
    Remember(key, spelled);
    key = DirectoryKey(key);
    spelled = spelled.substr(0, key.size());
  }
}

// Parents are made first, so a file can be added at any depth. Each call counts as a write, which
// changes the file's stamp.
void FakePlatform::AddFile(std::string_view dos_path, std::string bytes) {
  const std::string key = Key(dos_path);
  const std::string spelled = Spelled(dos_path);
  AddDirectory(spelled.substr(0, DirectoryKey(key).size()));
  disk_->files[key] = std::move(bytes);
  ++disk_->writes[key];
  Remember(key, spelled);
}

// A read-only key opens without write access and cannot be created or recreated.
void FakePlatform::SetReadOnly(std::string_view dos_path) {
  disk_->read_only.insert(Key(dos_path));
}

// A link is one level deep: FileKey maps the link's key to the target's and does not look the
// target up again.
void FakePlatform::AddLink(std::string_view link_path, std::string_view target_path) {
  disk_->links[Key(link_path)] = Key(target_path);
}

std::string FakePlatform::FileKey(std::string_view dos_path) const {
  const std::string key = Key(dos_path);
  const auto link = disk_->links.find(key);
  return link == disk_->links.end() ? key : link->second;
}

std::optional<std::string> FakePlatform::FileBytes(std::string_view dos_path) const {
  const auto it = disk_->files.find(FileKey(dos_path));
  if (it == disk_->files.end()) return std::nullopt;
  return it->second;
}

// Goes through links, while RemoveFile does not.
bool FakePlatform::HasFile(std::string_view dos_path) const {
  return disk_->files.contains(FileKey(dos_path));
}

// Takes the last component of each remembered spelling whose parent is dos_dir and that is still a
// file or a directory. Names keep their remembered case, and the directory itself is skipped.
std::set<std::string> FakePlatform::Names(std::string_view dos_dir) const {
  const std::string directory = Key(dos_dir);
  std::set<std::string> names;
  for (const auto& [key, spelled] : disk_->spellings) {
    if (key == directory || DirectoryKey(key) != directory) continue;
    if (!disk_->files.contains(key) && !disk_->directories.contains(key)) continue;
    const auto slash = spelled.rfind('\\');
    names.insert(slash == std::string::npos ? spelled : spelled.substr(slash + 1));
  }
  return names;
}

// Fails while any handle holds the file. The lookup uses Key, not FileKey, so removing a link's
// name does not reach its target.
bool FakePlatform::RemoveFile(std::string_view dos_path) {
  const std::string key = Key(dos_path);
  if (!disk_->files.contains(key) || disk_->open_counts[key] > 0) return false;
  disk_->files.erase(key);
  disk_->spellings.erase(key);
  return true;
}

// `nth` counts calls of this operation from 1; with from_then_on, every later call fails too.
void FakePlatform::FailOn(FileOp op, int nth, ErrorCode error, bool from_then_on) {
  faults_.push_back({op, nth, error, from_then_on});
}

void FakePlatform::FailOnAnyOp(int nth, ErrorCode error, bool from_then_on) {
  faults_.push_back({std::nullopt, nth, error, from_then_on});
}

// Each call raises both counters before any fault is checked, so counts run over the whole life of
// the platform. Faults are tried in the order added, and the first match wins. With FailOn(kRead,
// 2, e), reads 1, 2 and 3 give none, e and none; with from_then_on, read 3 fails too.
ErrorCode FakePlatform::Planned(FileOp op) {
  const int op_count = ++op_counts_[op];
  const int any_count = ++any_op_count_;
  for (const Fault& fault : faults_) {
    const int count = fault.op.has_value() ? (*fault.op == op ? op_count : -1) : any_count;
    if (count < 0) continue;
    if (count == fault.nth || (fault.from_then_on && count > fault.nth)) return fault.error;
  }
  return ErrorCode::kNone;
}

// The reason is the code's message text in square brackets.
std::string FakePlatform::FakeReason(ErrorCode code) {
  return "[" + std::string(MessageText(code)) + "]";
}

// Prefixes current_directory the way Spelled does, but keeps the slashes and doubled separators as
// given.
std::string FakePlatform::HostPathFor(std::string_view dos_path) const {
  const bool absolute = dos_path.starts_with('\\') || dos_path.starts_with('/') ||
                        (dos_path.size() > 1 && dos_path[1] == ':');
  if (absolute || current_directory.empty()) return std::string(dos_path);
  return current_directory + "\\" + std::string(dos_path);
}

Status FakePlatform::FailedAt(ErrorCode code, std::string operation,
                              std::string_view dos_path) const {
  return Failure(code, std::move(operation), HostPathFor(dos_path), FakeReason(code));
}

Status FakePlatform::FailedOn(ErrorCode code, std::string operation, FileHandle handle) {
  return Failure(code, std::move(operation), HostPathOf(handle), FakeReason(code));
}

// Returns an empty path for a handle that is not open.
std::string FakePlatform::HostPathOf(FileHandle handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? std::string() : it->second.path;
}

// Checks run in this order: log, planned fault, missing parent directory, a directory at the path,
// then creation. A missing file is created empty whatever the access requested, unless its key is
// read-only, and opened.created reports it.
Status FakePlatform::OpenRecordFile(std::string_view dos_path, FileAccess access,
                                    OpenedFile& opened) {
  log.push_back("open " + Key(dos_path));
  const std::string key = FileKey(dos_path);
  if (const ErrorCode planned = Planned(FileOp::kOpen); planned != ErrorCode::kNone) {
    return FailedAt(planned, "open", dos_path);
  }
  if (!disk_->directories.contains(DirectoryKey(key))) {
    return FailedAt(ErrorCode::kPathNotFound, "open", dos_path);
  }
  if (disk_->directories.contains(key)) {
    return FailedAt(ErrorCode::kPathFileAccessError, "open", dos_path);
  }
  // Read-only keys and read access both give a handle whose writes fail.
  const bool writable = access == FileAccess::kReadWrite && !disk_->read_only.contains(key);
  opened.created = false;
  if (!disk_->files.contains(key)) {
    if (disk_->read_only.contains(key)) {
      return FailedAt(ErrorCode::kPathFileAccessError, "create", dos_path);
    }
    disk_->files[key] = std::string();
    Remember(key, Spelled(dos_path));
    opened.created = true;
  }
  opened.handle = Hold(key, writable, HostPathFor(dos_path));
  opened.stamp = StampOfKey(key);
  return {};
}

// Always leaves the file empty and counts a write. It refuses when an existing file is one of
// `inputs`; comparing FileKey values means a link to an input counts as that input.
Status FakePlatform::CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                                FileHandle& handle) {
  log.push_back("create " + Key(dos_path));
  const std::string key = FileKey(dos_path);
  if (ErrorCode planned = Planned(FileOp::kCreate); planned != ErrorCode::kNone) {
    return FailedAt(planned, "create", dos_path);
  }
  if (!disk_->directories.contains(DirectoryKey(key))) {
    return FailedAt(ErrorCode::kPathNotFound, "create", dos_path);
  }
  for (const std::string& input : inputs) {
    if (disk_->files.contains(key) && FileKey(input) == key) {
      return Failure(ErrorCode::kPathFileAccessError, "create", HostPathFor(dos_path),
                     ReasonSameFileAsInput(HostPathFor(input)));
    }
  }
  if (disk_->directories.contains(key) || disk_->read_only.contains(key)) {
    return FailedAt(ErrorCode::kPathFileAccessError, "create", dos_path);
  }
  disk_->files[key] = std::string();
  ++disk_->writes[key];
  Remember(key, Spelled(dos_path));
  handle = Hold(key, true, HostPathFor(dos_path));
  return {};
}

// Reports the current size, which includes writes made through other handles.
Status FakePlatform::FileLength(FileHandle handle, std::int64_t& length_bytes) {
  if (ErrorCode planned = Planned(FileOp::kLength); planned != ErrorCode::kNone) {
    return FailedOn(planned, "find the length of", handle);
  }
  const auto it = open_.find(handle);
  if (it == open_.end()) return Failure(ErrorCode::kIllegalFunctionCall);
  length_bytes = static_cast<std::int64_t>(disk_->files[it->second.key].size());
  return {};
}

// Built from the key's hash, the file's size and its write count, so each WriteAt, CreateFile or
// AddFile gives a new stamp; a missing file gives a default stamp.
FileStamp FakePlatform::StampOfKey(const std::string& key) const {
  const auto file = disk_->files.find(key);
  if (file == disk_->files.end()) return {};
  const auto writes = disk_->writes.find(key);
  const std::int64_t count = writes == disk_->writes.end() ? 0 : writes->second;
  return {
      true,  1,    std::hash<std::string>()(key), static_cast<std::int64_t>(file->second.size()),
      count, count};
}

Status FakePlatform::StampOf(FileHandle handle, FileStamp& stamp) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return Failure(ErrorCode::kIllegalFunctionCall);
  stamp = StampOfKey(it->second.key);
  return {};
}

// A read that overlaps any lost range fails with a device error, mapped or not. With a lost range
// of (100, 10), an 8-byte read at 95 overlaps, since 100 < 103 and 95 < 110. A read at or past the
// end succeeds with got_bytes 0.
Status FakePlatform::ReadAt(FileHandle handle, std::int64_t offset_bytes,
                            std::span<std::uint8_t> buffer, std::size_t& got_bytes) {
  got_bytes = 0;
  if (ErrorCode planned = Planned(FileOp::kRead); planned != ErrorCode::kNone) {
    return FailedOn(planned, "read", handle);
  }
  const auto it = open_.find(handle);
  if (it == open_.end() || offset_bytes < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  if (const auto lost = lost_when_mapped_.find(it->second.key); lost != lost_when_mapped_.end()) {
    const auto offset = static_cast<std::size_t>(offset_bytes);
    for (const auto& [lost_offset, lost_length] : lost->second) {
      if (lost_offset < offset + buffer.size() && offset < lost_offset + lost_length) {
        return FailedOn(ErrorCode::kDeviceIoError, "read", handle);
      }
    }
  }
  const std::string& bytes = disk_->files[it->second.key];
  if (static_cast<std::uint64_t>(offset_bytes) < bytes.size()) {
    got_bytes = std::min(buffer.size(), bytes.size() - static_cast<std::size_t>(offset_bytes));
    std::copy_n(bytes.begin() + offset_bytes, got_bytes, buffer.begin());
  }
  return {};
}

// Writing past the end fills the gap with zero bytes: a 2-byte write at offset 6 into a 4-byte
// file leaves 8 bytes, with bytes 4 and 5 zero.
Status FakePlatform::WriteAt(FileHandle handle, std::int64_t offset_bytes,
                             std::span<const std::uint8_t> bytes) {
  if (ErrorCode planned = Planned(FileOp::kWrite); planned != ErrorCode::kNone) {
    return FailedOn(planned, "write", handle);
  }
  const auto it = open_.find(handle);
  if (it == open_.end() || offset_bytes < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  if (!it->second.writable) return FailedOn(ErrorCode::kPathFileAccessError, "write", handle);
  std::string& file = disk_->files[it->second.key];
  const auto end = static_cast<std::size_t>(offset_bytes) + bytes.size();
  if (file.size() < end) file.resize(end, '\0');
  std::copy(bytes.begin(), bytes.end(), file.begin() + offset_bytes);
  ++disk_->writes[it->second.key];
  return {};
}

namespace {

// The view holds its own copy of the bytes taken at mapping time, so later writes to the file do
// not show through it.
class SnapshotView final : public FileView {
 public:
  SnapshotView(std::string_view bytes, std::vector<std::string>& log, std::string key,
               std::vector<std::pair<std::size_t, std::size_t>> lost)
      : copy_(bytes.begin(), bytes.end()), log_(log), key_(std::move(key)), lost_(std::move(lost)) {
    bytes_ = copy_;
    // Lost ranges are zeroed in the copy; a range starting past its end is skipped, and one
    // running past its end is cut.
    for (const auto& [offset, length] : lost_) {
      if (offset >= copy_.size()) continue;
      std::fill_n(copy_.begin() + static_cast<std::ptrdiff_t>(offset),
                  std::min(length, copy_.size() - offset), std::uint8_t{0});
    }
  }

  // Only logs the request; nothing is fetched.
  void Prefetch(std::size_t offset_bytes, std::size_t length_bytes) const override {
    log_.push_back("prefetch " + key_ + " " + std::to_string(offset_bytes) + " " +
                   std::to_string(length_bytes));
  }

  // Marked from the start when it lost anything: a fake cannot see which bytes are read.
  bool Marked() const override { return !lost_.empty(); }

 private:
  std::vector<std::uint8_t> copy_;
  std::vector<std::string>& log_;
  std::string key_;
  std::vector<std::pair<std::size_t, std::size_t>> lost_;
};

}  // namespace

// Returns null when mapping is turned off, the handle is unknown, the length is not positive, or
// the file is empty. Otherwise it maps at most the file's current size.
std::unique_ptr<FileView> FakePlatform::MapForReading(FileHandle handle,
                                                      std::int64_t length_bytes) {
  const auto it = open_.find(handle);
  if (!can_map || it == open_.end() || length_bytes <= 0) return nullptr;
  const std::string& bytes = disk_->files[it->second.key];
  const std::size_t mapped_bytes = std::min(bytes.size(), static_cast<std::size_t>(length_bytes));
  if (mapped_bytes == 0) return nullptr;
  log.push_back("map " + it->second.key);
  const auto lost = lost_when_mapped_.find(it->second.key);
  return std::make_unique<SnapshotView>(
      std::string_view(bytes).substr(0, mapped_bytes), log, it->second.key,
      lost == lost_when_mapped_.end() ? std::vector<std::pair<std::size_t, std::size_t>>()
                                      : lost->second);
}

// Ranges are stored under the link target's key and affect later ReadAt calls and views made after
// this call.
void FakePlatform::LoseWhenMapped(std::string_view dos_path, std::size_t offset_bytes,
                                  std::size_t length_bytes) {
  lost_when_mapped_[FileKey(dos_path)].emplace_back(offset_bytes, length_bytes);
}

// Also counts the key as open, which makes RemoveFile refuse the file until Release.
FileHandle FakePlatform::Hold(const std::string& key, bool writable, std::string path) {
  // The lowest free number, as the hosts reuse a closed file's handle.
  FileHandle handle = 1;
  while (open_.contains(handle)) ++handle;
  open_[handle] = {key, writable, std::move(path)};
  ++disk_->open_counts[key];
  return handle;
}

// An unknown handle is ignored.
void FakePlatform::Release(FileHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return;
  --disk_->open_counts[it->second.key];
  open_.erase(it);
}

// A planned fault is counted even for an unknown handle, and it is reported before the
// unknown-handle error.
Status FakePlatform::Close(FileHandle handle) {
  const auto it = open_.find(handle);
  const bool is_open = it != open_.end();
  if (is_open) log.push_back("close " + it->second.key);
  const ErrorCode planned = Planned(FileOp::kClose);
  Status status;
  if (planned != ErrorCode::kNone) status = FailedOn(planned, "close", handle);
  // A failed close still releases the handle, as on the hosts.
  Release(handle);
  if (!status.ok()) return status;
  if (!is_open) return Failure(ErrorCode::kIllegalFunctionCall);
  return {};
}

// Releases handles without counting operations, so planned faults do not fire here.
void FakePlatform::CloseAll() {
  while (!open_.empty()) {
    log.push_back("close " + open_.begin()->second.key);
    Release(open_.begin()->first);
  }
}

// Reads only the fake's own map: an unset name gives nullopt, and a name set to "" gives an empty
// string.
std::optional<std::string> FakePlatform::Environment(std::string_view name) {
  const auto it = environment.find(std::string(name));
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

std::string FakePlatform::CommandTail() { return command_tail; }

void FakePlatform::WriteStandardOutput(std::string_view bytes) { standard_output += bytes; }

void FakePlatform::WriteStandardError(std::string_view bytes) { standard_error += bytes; }

// Never returns: ExitCalled is thrown and unwinds to whichever caller catches it.
void FakePlatform::Exit(int exit_code) { throw ExitCalled{exit_code}; }

// Requests 1, 2 and 15 get signal names; any other request gives "signal N".
std::string FakePlatform::InterruptName(int request) {
  switch (request) {
    case 1:
      return "SIGHUP";
    case 2:
      return "SIGINT";
    case 15:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(request);
  }
}

// Throws ExitCalled with exit code 255 and the request that ended the run.
void FakePlatform::ExitInterrupted(int request) { throw ExitCalled{255, request}; }

}  // namespace ndr::testing
