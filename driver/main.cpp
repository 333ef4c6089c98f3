// ndr-0003: writes the postal mailing list of one net of the package's data directory.
#include "driver/help.h"
#include "driver/run.h"
#include "platform/host_platform.h"
#include "platform/program_end.h"

int main(int argc, char** argv) {
  const auto platform = ndr::MakeHostPlatform(argc, argv);
  if (ndr::AnswerInformationRequest(*platform)) ndr::EndProgram(*platform, 0);
  ndr::RunProgram(*platform);
}
