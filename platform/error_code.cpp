// Message texts of the fatal report.
#include "platform/error_code.h"

namespace ndr {

// Each code maps to the text the fatal report shows for it, and kNone maps to an empty text.
std::string_view MessageText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kNone:
      return "";
    case ErrorCode::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorCode::kOutOfMemory:
      return "Out of memory";
    case ErrorCode::kTypeMismatch:
      return "Type mismatch";
    case ErrorCode::kDeviceIoError:
      return "Device I/O error";
    case ErrorCode::kDiskFull:
      return "Disk full";
    case ErrorCode::kBadRecordNumber:
      return "Bad record number";
    case ErrorCode::kTooManyFiles:
      return "Too many files";
    case ErrorCode::kPermissionDenied:
      return "Permission denied";
    case ErrorCode::kPathFileAccessError:
      return "Path/File access error";
    case ErrorCode::kPathNotFound:
      return "Path not found";
  }
  // Reached only by a value that matches no case (an int cast into ErrorCode), which gets the same
  // empty text as kNone.
  return "";
}

}  // namespace ndr
