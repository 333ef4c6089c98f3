// File mappings, and the SIGBUS handler that turns the lost pages of a shrunken file into zeros
// and notes the pages that could not be read.
#include "platform/posix_mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

#include "platform/posix_platform.h"

namespace ndr {
namespace {

// Pages of one mapping that could not be read, noted one by one; past this many, the lowest of
// the rest stands for everything after it.
constexpr std::size_t kNotedFailures = 32;
constexpr std::uintptr_t kNothingLost = std::numeric_limits<std::uintptr_t>::max();

// The address ranges of the live mappings, read by the signal handler, each with the descriptor
// it maps and the pages of it that the handler found unreadable. A range is published by setting
// its end last and withdrawn by clearing its end first, so the handler never sees a range that
// is not mapped. Lock-free atomics only: the handler writes them.
struct MappedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<int> descriptor{-1};
  std::atomic<std::uint32_t> failure_count{0};  // noted or not
  // The file offsets of the pages that failed, + 1 (0: a free slot), in the order they failed.
  std::array<std::atomic<std::uintptr_t>, kNotedFailures> failed_pages{};
  // The lowest offset among the failures past the slots: from there on everything is lost.
  std::atomic<std::uintptr_t> lost_from{kNothingLost};

  void ForgetFailures() {
    for (auto& page : failed_pages) page.store(0);
    lost_from.store(kNothingLost);
    failure_count.store(0);
  }
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);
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

// The page at `offset` of the range (and of the file: mappings start at its start) faulted. Past
// the file's end now, the file lost it: no failure. Else the host failed to read it, and the view
// must tell; so must it when the length cannot be had. Async-signal-safe: fstat and lock-free
// atomics.
void NoteUnlessPastTheEnd(MappedRange& range, std::uintptr_t offset) {
  struct stat info;
  if (fstat(range.descriptor.load(), &info) == 0 && info.st_size >= 0 &&
      static_cast<std::uintmax_t>(info.st_size) <= offset) {
    return;
  }
  const std::uint32_t slot = range.failure_count.fetch_add(1);
  if (slot < kNotedFailures) {
    range.failed_pages[slot].store(offset + 1);
    return;
  }
  std::uintptr_t from = range.lost_from.load();
  while (offset < from && !range.lost_from.compare_exchange_weak(from, offset)) {
  }
}

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // A fault (si_code above 0), not a signal sent by kill, inside one of our mappings: the file
  // lost this page, or the host could not read it. Zeros in its place; the faulting read runs
  // again and finds them. A failure is noted first: a read that finds the zeros must find it.
  if (info->si_code > 0) {
    if (MappedRange* range = RangeHolding(address)) {
      const int interrupted_errno = errno;  // the faulting code's, which fstat may change
      const std::uintptr_t page = address & ~(g_page_bytes - 1);
      NoteUnlessPastTheEnd(*range, page - range->begin.load());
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

class PosixFileView final : public FileView {
 public:
  PosixFileView(const std::uint8_t* data, std::size_t size_bytes, MappedRange& range)
      : range_(range) {
    bytes_ = {data, size_bytes};
    loss_count_ = &range.failure_count;
    loss_code_ = ErrorFromErrno(EIO);
    loss_reason_ = std::strerror(EIO);
  }
  ~PosixFileView() override {
    range_.end.store(0);
    range_.ForgetFailures();
    range_.descriptor.store(-1);
    range_.begin.store(0);
    munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
  }
  PosixFileView(const PosixFileView&) = delete;
  PosixFileView& operator=(const PosixFileView&) = delete;

  // Fetches the range now, in file order, and enters it into the mapping, so that later reads
  // in any order cost no faults: faults in random order on a share would each cost a round trip
  // for a small window.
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
#ifdef MADV_POPULATE_READ
    if (madvise(start, length, MADV_POPULATE_READ) == 0) return;
#endif
    // A kernel before Linux 5.14, or a page that could not be had (the file shrank, or the host
    // failed to read it): touching each page in order does the same, fault by fault, and a page
    // that cannot be had raises the fault that notes it.
    for (std::uintptr_t page = page_begin; page < base + end; page += g_page_bytes) {
      static_cast<void>(*reinterpret_cast<const volatile std::uint8_t*>(page));
    }
  }

 protected:
  bool LostIn(std::size_t offset_bytes, std::size_t length_bytes) const override {
    if (length_bytes == 0) return false;
    const std::uintptr_t end = offset_bytes + length_bytes;
    if (end > range_.lost_from.load()) return true;
    for (const auto& slot : range_.failed_pages) {
      const std::uintptr_t page = slot.load();
      if (page != 0 && page - 1 < end && page - 1 + g_page_bytes > offset_bytes) return true;
    }
    return false;
  }

 private:
  MappedRange& range_;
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
  free_range->descriptor.store(descriptor);
  free_range->begin.store(begin);
  free_range->end.store(begin + size_bytes);
  return std::make_unique<PosixFileView>(static_cast<const std::uint8_t*>(data), size_bytes,
                                         *free_range);
}

}  // namespace ndr
