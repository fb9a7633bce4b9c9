// SIGTERM, SIGINT and SIGHUP as the window's close box: the first one posts the
// close a person's click on the close box gives (the program then saves
// what its close saves and ends), ends an open message box as its escape
// button would, and is seen by the modal loops; a second one ends the
// process at once.
#pragma once

namespace os {

// Installs the handlers and starts the thread that turns a signal into the
// close. Later calls do nothing. Returns false when it could not.
bool installclosesignals();

// A write to a pipe whose reader has gone (a launcher that read the
// program's output and went) fails with EPIPE instead of ending the
// program with SIGPIPE.
void ignorebrokenpipes();

// True once a close signal has come.
bool closesignalled();

// Exit status of a process ended by the second signal: 128 + its number.
int closesignalstatus(int signo);

}  // namespace os
