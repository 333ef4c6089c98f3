// The real platform of the host the program was built for. The header names no system type;
// each host defines the factory in its own files (posix_*.cpp, win32_*.cpp).
#pragma once

#include <memory>

#include "platform/platform.h"

namespace ndr {

// The platform of this host, with the command tail taken from the program's arguments.
std::unique_ptr<Platform> MakeHostPlatform(int argc, char** argv);

}  // namespace ndr
