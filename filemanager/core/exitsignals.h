#pragma once

// SIGTERM, SIGINT and SIGHUP (the phone or a terminal ending the program)
// end the event loop as Quit does, so that the program tidies up: a command
// still running behind the please-wait popup is stopped with its whole
// process group rather than left running after the program is gone.
namespace ExitSignals {

// Call once the application object exists.
void quitOnSignals();

}
