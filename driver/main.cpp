// ndr-0003: writes the postal mailing list of one net of the package's data directory.
#include "driver/help.h"
#include "driver/run.h"
#include "platform/host_platform.h"

int main(int argc, char** argv) {
  const auto platform = ndr::MakeHostPlatform(argc, argv);
  if (ndr::AnswerInformationRequest(*platform)) platform->EndProgram(0);
  ndr::RunProgram(*platform);
}
