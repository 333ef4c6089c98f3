// ShowMenuFileError: the notice screen for a missing or damaged menu file, then the end.
#include "console/menu_file_error.h"

#include <string>

#include "console/screen.h"
#include "platform/platform.h"
#include "platform/program_end.h"

namespace ndr {

void ShowMenuFileError(Screen& screen, Platform& platform) {
  screen.SetColors(7, 0);
  screen.ClearScreen();
  screen.SetColors(0, 7);
  screen.WriteLine(std::string(80, ' '));
  screen.Locate(1, 28);
  screen.WriteLine("** MENU FILE ERROR **");
  screen.SetColors(7, 0);
  screen.WriteLine("");
  screen.WriteLine("Cannot find NODEDUES.MNU or the file is corrupt.  Please remedy the problem");
  screen.WriteLine("and re-run the program.");
  EndProgram(platform, 0);
}

}  // namespace ndr
