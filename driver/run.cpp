// SelectNetwork (the net from the command text) and RunProgram (start-up, selection, the report,
// the end).
#include "driver/run.h"

#include <memory>
#include <new>

#include "driver/call_sites.h"
#include "driver/startup.h"
#include "platform/fatal.h"
#include "platform/interrupt.h"
#include "platform/program_end.h"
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
  ParseAddress(state.command_text, state.current_zone, state.current_net, zone, net, node, point);
  state.current_zone = zone;
  state.current_net = net;
}

void RunProgram(Platform& platform) {
  const FatalPlatformScope fatal_platform(platform);
  platform.CatchInterrupts();
  try {
    // The record buffers are large; they live on the heap for the whole run.
    const auto state = std::make_unique<RunState>(platform);
    StartUp(*state);
    SelectNetwork(*state);
    MailingListReport(*state);
  } catch (const std::bad_alloc&) {
    // The memory of the run is gone with its stack, its writers too: what they held was written
    // out when they were destroyed.
    Fatal(ErrorCode::kOutOfMemory, kSiteRunOutOfMemory);
  }
  // An interrupt that came once the list was written still ends the run as one.
  if (const int request = InterruptRequest(); request != 0) EndInterrupted(platform, request, "");
  EndProgram(platform, 0);
}

}  // namespace ndr
