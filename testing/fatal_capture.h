// Test-only: turns the fatal path into an exception so a test can assert the message and site.
#pragma once

#include "platform/fatal.h"

namespace ndr::testing {

struct FatalError {
  ErrorCode code;
  CallSite site;
};

// While alive, Fatal throws FatalError instead of reporting and exiting.
class ScopedFatalThrows {
 public:
  ScopedFatalThrows();
  ~ScopedFatalThrows();
  ScopedFatalThrows(const ScopedFatalThrows&) = delete;
  ScopedFatalThrows& operator=(const ScopedFatalThrows&) = delete;

 private:
  FatalHookScope hook_;
};

}  // namespace ndr::testing
