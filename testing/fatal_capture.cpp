// Test-only fatal hook.
#include "testing/fatal_capture.h"

namespace ndr::testing {
namespace {

[[noreturn]] void ThrowFatal(ErrorCode code, CallSite site) { throw FatalError{code, site}; }

}  // namespace

ScopedFatalThrows::ScopedFatalThrows() : previous_(SetFatalHook(&ThrowFatal)) {}
ScopedFatalThrows::~ScopedFatalThrows() { SetFatalHook(previous_); }

}  // namespace ndr::testing
