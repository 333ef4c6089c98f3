// What a file call gives back: success, or what failed, in words that a user of the host reads.
#pragma once

#include <string>
#include <utility>

#include "platform/error_code.h"

namespace ndr {

// kNone, or the failed call as the host saw it: the operation ("open", "create", "read"...), the
// host path as a user of the host writes it (or another object of the operation, quoted), and the
// host's own reason, or ours where one of our own checks refused. `code` is what the module's
// report shows for it.
struct [[nodiscard]] Status {
  ErrorCode code = ErrorCode::kNone;
  std::string operation;
  std::string path;
  std::string reason;

  bool ok() const { return code == ErrorCode::kNone; }
};

inline Status Failure(ErrorCode code, std::string operation, std::string path, std::string reason) {
  return {code, std::move(operation), std::move(path), std::move(reason)};
}
// A failure with nothing to say beyond its code (a handle that is not open).
inline Status Failure(ErrorCode code) { return {code, {}, {}, {}}; }

}  // namespace ndr
