// File mappings, and the SIGBUS handler that puts zeros in the place of the pages that a mapping
// cannot give and marks the view.
#include "platform/posix_mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace ndr {
namespace {

// The address ranges of the live mappings, read by the signal handler, each with its mark. A
// range is published by setting its end last and withdrawn by clearing its end first, so the
// handler never sees a range that is not mapped. Lock-free atomics only: the handler writes them.
struct MappedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> marked{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);
std::array<MappedRange, 16> g_ranges;

struct sigaction g_previous_bus_action;
std::atomic<bool> g_handler_installed{false};
std::uintptr_t g_page_bytes = 4096;

MappedRange* RangeHolding(std::uintptr_t address) {
  for (MappedRange& range : g_ranges) {
    const std::uintptr_t end = range.end.load();
    if (end != 0 && address >= range.begin.load() && address < end) return &range;
  }
  return nullptr;
}

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // A fault (si_code above 0), not a signal sent by kill, inside one of our mappings: the file
  // lost this page, or the host could not read it. Zeros in its place; the faulting read runs
  // again and finds them. The mark comes first: a read that finds the zeros must find it.
  if (info->si_code > 0) {
    if (MappedRange* range = RangeHolding(address)) {
      range->marked.store(true);
      const int interrupted_errno = errno;  // the faulting code's
      const std::uintptr_t page = address & ~(g_page_bytes - 1);
      const bool replaced = mmap(reinterpret_cast<void*>(page), g_page_bytes, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
      errno = interrupted_errno;
      if (replaced) return;
    }
  }
  const struct sigaction& previous = g_previous_bus_action;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
    return;
  }
  // The default action: a fault recurs on return and now ends the program; a sent signal is
  // raised again.
  signal(SIGBUS, SIG_DFL);
  if (info->si_code <= 0) raise(SIGBUS);
}

bool InstallHandlerOnce() {
  if (g_handler_installed.load()) return true;
  g_page_bytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &g_previous_bus_action) != 0) return false;
  g_handler_installed.store(true);
  return true;
}

// File systems whose every fetch is a round trip to another machine or process (the `f_type` of
// statfs): there the records are fetched ahead in large requests; on a local disk the walk's own
// faults cost less once the file is cached, and the kernel's readahead serves a cold one.
// clang-format off
constexpr unsigned long kRemoteFileSystems[] = {
  0x6969,      // NFS
  0x517B,      // SMB
  0xFF534D42,  // CIFS
  0xFE534D42,  // SMB2
  0x65735546,  // FUSE (sshfs, network file system clients, the bench's share)
  0x00C36400,  // Ceph
  0x01021997,  // 9P
  0x5346414F,  // AFS
  0x0BD00BD0,  // Lustre
};
// clang-format on

bool OnRemoteFileSystem(int descriptor) {
  struct statfs info;
  if (fstatfs(descriptor, &info) != 0) return true;  // unknown: fetch ahead, as is always safe
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
  return std::find(std::begin(kRemoteFileSystems), std::end(kRemoteFileSystems), type) !=
         std::end(kRemoteFileSystems);
}

class PosixFileView final : public FileView {
 public:
  PosixFileView(const std::uint8_t* data, std::size_t size_bytes, MappedRange& range,
                bool fetch_ahead)
      : range_(range), fetch_ahead_(fetch_ahead) {
    bytes_ = {data, size_bytes};
  }
  ~PosixFileView() override {
    range_.end.store(0);
    range_.marked.store(false);
    range_.begin.store(0);
    munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
  }
  PosixFileView(const PosixFileView&) = delete;
  PosixFileView& operator=(const PosixFileView&) = delete;

  // Starts reading the range now; on a remote file system fetches it whole, in file order, and
  // enters it into the mapping, so that later reads in any order cost no faults: faults in random
  // order on a share would each cost a round trip for a small window.
  void Prefetch(std::size_t offset_bytes, std::size_t length_bytes) const override {
    if (offset_bytes >= bytes_.size()) return;
    const std::size_t end = std::min(bytes_.size(), offset_bytes + length_bytes);
    const auto base = reinterpret_cast<std::uintptr_t>(bytes_.data());
    const std::uintptr_t page_begin = (base + offset_bytes) & ~(g_page_bytes - 1);
    void* const start = reinterpret_cast<void*>(page_begin);
    const std::size_t length = base + end - page_begin;
    // The reads start at once; without them a fault would fetch a window around itself,
    // needlessly large for a short range.
    madvise(start, length, MADV_WILLNEED);
    if (!fetch_ahead_) return;
#ifdef MADV_POPULATE_READ
    if (madvise(start, length, MADV_POPULATE_READ) == 0) return;
#endif
    // A kernel before Linux 5.14, or a page that could not be had (the file shrank, or the host
    // failed to read it): touching each page in order does the same, fault by fault, and a page
    // that cannot be had raises the fault that marks the view.
    for (std::uintptr_t page = page_begin; page < base + end; page += g_page_bytes) {
      static_cast<void>(*reinterpret_cast<const volatile std::uint8_t*>(page));
    }
  }

  bool Marked() const override {
    // The reads before the question must stay before it: reading is what marks.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return range_.marked.load(std::memory_order_relaxed);
  }

 private:
  MappedRange& range_;
  bool fetch_ahead_;
};

}  // namespace

std::unique_ptr<FileView> MapDescriptorForReading(int descriptor, std::int64_t length_bytes) {
  struct stat info;
  if (length_bytes <= 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    return nullptr;
  }
  const auto size_bytes =
      static_cast<std::size_t>(std::min<std::int64_t>(length_bytes, info.st_size));
  if (size_bytes == 0 || !InstallHandlerOnce()) return nullptr;
  const auto free_range = std::find_if(g_ranges.begin(), g_ranges.end(),
                                       [](const auto& range) { return range.end.load() == 0; });
  if (free_range == g_ranges.end()) return nullptr;
  // Pages are entered on first touch, a few neighbours with each, so a reader that touches few
  // records pays for few pages.
  void* data = mmap(nullptr, size_bytes, PROT_READ, MAP_SHARED, descriptor, 0);
  if (data == MAP_FAILED) return nullptr;
  // Readers fetch a view's ranges in file order (Prefetch): told so, the kernel reads them in
  // large requests, which a file server answers with few round trips. Where the file system
  // takes huge pages, 2 MiB at a time (mapped at once, too, when cached); elsewhere its
  // sequential readahead, twice the default, as for `cat`.
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  madvise(data, size_bytes, MADV_SEQUENTIAL);
#ifdef MADV_HUGEPAGE
  madvise(data, size_bytes, MADV_HUGEPAGE);
#endif
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  free_range->marked.store(false);
  free_range->begin.store(begin);
  free_range->end.store(begin + size_bytes);
  return std::make_unique<PosixFileView>(static_cast<const std::uint8_t*>(data), size_bytes,
                                         *free_range, OnRemoteFileSystem(descriptor));
}

}  // namespace ndr
