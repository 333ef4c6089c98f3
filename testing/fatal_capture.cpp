// Test-only fatal hook.
#include "testing/fatal_capture.h"

namespace ndr::testing {
namespace {

[[noreturn]] void ThrowFatal(ErrorCode code, CallSite site) { throw FatalError{code, site}; }

}  // namespace

ScopedFatalThrows::ScopedFatalThrows() : hook_(&ThrowFatal) {}
ScopedFatalThrows::~ScopedFatalThrows() = default;

}  // namespace ndr::testing
