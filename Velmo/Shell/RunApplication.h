#pragma once

// The whole run of the program after "--version" was ruled out: the application object, the
// one-instance lock, the earlier edition and the migrations, the vault's store and first read, the
// composition root, the launch and the event loop. SIGTERM, SIGHUP and the session's end quit
// through the loop as the menu's Quit does, and termination writes what must be written. Gives the process's
// exit status.

namespace velmo {

int runApplication(int& argc, char** argv);

} // namespace velmo
