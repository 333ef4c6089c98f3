// Test-only fatal hook.
#include "testing/fatal_capture.h"

namespace ndr::testing {
namespace {

[[noreturn]] void ThrowFatal(ErrorCode code, CallSite site) { throw FatalError(code, site); }

}  // namespace

FatalError::FatalError(ErrorCode error_code, CallSite error_site)
    : code(error_code), site(error_site), text_(FatalReportText(error_code, error_site)) {
  // The report's own line ends make a poor one-line message.
  while (!text_.empty() && (text_.front() == '\r' || text_.front() == '\n')) text_.erase(0, 1);
  while (!text_.empty() && (text_.back() == '\r' || text_.back() == '\n')) text_.pop_back();
}

ScopedFatalThrows::ScopedFatalThrows() : hook_(&ThrowFatal) {}
ScopedFatalThrows::~ScopedFatalThrows() = default;

ScopedRealFatalPath::ScopedRealFatalPath() : hook_(nullptr) {}
ScopedRealFatalPath::~ScopedRealFatalPath() = default;

}  // namespace ndr::testing
