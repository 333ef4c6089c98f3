// The net mailing list "NDR-0003.TXT" and the result-code file "NDR-0003.RCF".
#pragma once

#include "state/run_state.h"

namespace ndr {

// Writes the result-code file, then one line per live node record that the index of net
// CurrentZone:CurrentNet names, with a title line when CommandText holds "RCF". The two node
// files stay open for the program's end. Every file failure is fatal.
void MailingListReport(RunState& state);

}  // namespace ndr
