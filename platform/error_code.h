// The module's run-time failures: the message numbers and texts of the fatal report.
#pragma once

#include <string_view>

namespace ndr {

// Every host error is mapped to one of these at the platform boundary; kNone is success.
enum class ErrorCode : int {
  kNone = 0,
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The text the fatal report shows for `code`; empty for kNone.
std::string_view MessageText(ErrorCode code);

}  // namespace ndr
