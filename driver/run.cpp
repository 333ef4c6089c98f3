// Network selection and the run.
#include "driver/run.h"

#include <memory>
#include <new>

#include "driver/call_sites.h"
#include "driver/startup.h"
#include "platform/fatal.h"
#include "reports/mailing_list.h"
#include "text/address.h"

namespace ndr {

void SelectNetwork(RunState& state) {
  state.command_text = FormCommandText(state.platform.CommandTail());
  if (state.command_text.empty()) return;
  float zone = 0;
  float net = 0;
  float node = 0;
  float point = 0;
  // A number that does not fit its type mark ends the run inside; the line names the text.
  state.platform.RecordFailure({ErrorCode::kTypeMismatch, "read the address",
                                "\"" + state.command_text + "\"",
                                "a number marked % or & does not fit that type"});
  ParseAddress(state.command_text, state.current_zone, state.current_net, zone, net, node, point);
  state.platform.RecordFailure({});
  state.current_zone = zone;
  state.current_net = net;
}

void RunProgram(Platform& platform) {
  const FatalPlatformScope fatal_platform(platform);
  try {
    // The record buffers are large; they live on the heap for the whole run.
    const auto state = std::make_unique<RunState>(platform);
    StartUp(*state);
    SelectNetwork(*state);
    MailingListReport(*state);
  } catch (const std::bad_alloc&) {
    // The memory of the run is gone with its stack; the files and their buffered output are
    // the platform's, so the fatal end still writes out what was appended.
    Fatal(ErrorCode::kOutOfMemory, kSiteRunOutOfMemory);
  }
  platform.EndProgram(0);
}

}  // namespace ndr
