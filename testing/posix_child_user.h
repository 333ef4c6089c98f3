// Test-only, POSIX: children started as another user, for what only an unprivileged process or
// a second user shows (a folder it may not read, links that someone else owns).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace ndr::testing {

struct ChildUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the supplementary groups
};

// The user without privileges that a test runs the program as: this process's own when it is
// not root (with the groups it has); as root, "nobody" (uid and gid 65534 where the system names
// no such user) with its own group alone.
ChildUser UnprivilegedUser();

// RunChild, with the child taking on `user` (groups, group, user, in that order, before it
// changes to the working directory) where it is not that user already; only root can start a
// child as another user. A child that cannot become `user` gives exit code 127 and the reason in
// standard_error, as a program that cannot be started does.
ChildResult RunChildAs(const ChildRequest& request, const ChildUser& user);

}  // namespace ndr::testing
