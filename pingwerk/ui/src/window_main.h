// window_main.h - the pingwerk window, as the program starts it.
#pragma once

namespace pingwerk {

// Runs the window until it is closed (close box, SIGINT or SIGTERM); the
// program's exit code.
int RunWindow(int argc, char **argv);

// Prints, for every page, each control's id and its rectangle in the
// window's coordinates ("PAGE ID X Y W H"), for scripts that drive the
// window; the program's exit code.
int ListControls(int argc, char **argv);

} // namespace pingwerk
