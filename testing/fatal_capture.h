// Test-only: turns the fatal path into an exception so a test can assert the message and site.
#pragma once

#include <exception>
#include <string>

#include "platform/fatal.h"

namespace ndr::testing {

// What Fatal throws under ScopedFatalThrows; what() reads like the report, for a test that did
// not expect it.
class FatalError : public std::exception {
 public:
  FatalError(ErrorCode code, CallSite site);
  FatalError(Status failure, CallSite site);
  const char* what() const noexcept override { return text_.c_str(); }

  ErrorCode code;
  CallSite site;
  Status failure;  // what Fatal was given: the failed call in words, where one failed

 private:
  std::string text_;
};

// While alive, Fatal throws FatalError instead of reporting and exiting. The test programs'
// main installs one around every test.
class ScopedFatalThrows {
 public:
  ScopedFatalThrows();
  ~ScopedFatalThrows();
  ScopedFatalThrows(const ScopedFatalThrows&) = delete;
  ScopedFatalThrows& operator=(const ScopedFatalThrows&) = delete;

 private:
  FatalHookScope hook_;
};

// While alive, Fatal takes its real path again: the report through the platform that the run
// installed, then that platform's end (a fake's end throws ExitCalled). For tests of the whole
// run; without a fake platform installed, the real path ends the test program.
class ScopedRealFatalPath {
 public:
  ScopedRealFatalPath();
  ~ScopedRealFatalPath();
  ScopedRealFatalPath(const ScopedRealFatalPath&) = delete;
  ScopedRealFatalPath& operator=(const ScopedRealFatalPath&) = delete;

 private:
  FatalHookScope hook_;
};

}  // namespace ndr::testing
