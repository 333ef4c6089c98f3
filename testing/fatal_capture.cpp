// Test-only fatal hook.
#include "testing/fatal_capture.h"

#include <utility>

namespace ndr::testing {
namespace {

// Installed as the fatal hook by ScopedFatalThrows, so a fatal call unwinds to the test instead of
// ending the process.
[[noreturn]] void ThrowFatal(const Status& failure, CallSite site) {
  throw FatalError(failure, site);
}

}  // namespace

FatalError::FatalError(ErrorCode error_code, CallSite error_site)
    : FatalError(Failure(error_code), error_site) {}

// Members initialize in declaration order (code, site, failure, text_): code is copied before
// failure moves `error` away, and FatalReportText sees code and site already set.
FatalError::FatalError(Status error, CallSite error_site)
    : code(error.code),
      site(error_site),
      failure(std::move(error)),
      text_(FatalReportText(code, site)) {
  // The report's own line ends make a poor one-line message.
  while (!text_.empty() && (text_.front() == '\r' || text_.front() == '\n')) text_.erase(0, 1);
  while (!text_.empty() && (text_.back() == '\r' || text_.back() == '\n')) text_.pop_back();
}

ScopedFatalThrows::ScopedFatalThrows() : hook_(&ThrowFatal) {}
ScopedFatalThrows::~ScopedFatalThrows() = default;

// A null hook lets Fatal take its real path while this lives.
ScopedRealFatalPath::ScopedRealFatalPath() : hook_(nullptr) {}
ScopedRealFatalPath::~ScopedRealFatalPath() = default;

}  // namespace ndr::testing
