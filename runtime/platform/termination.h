// SIGHUP (the terminal closed) and SIGTERM: the program ends as after
// "Завершить", with what it holds written and its tables closed, never cut off
// where it stands like a kill.
//
// The handler only notes the signal; the next wait for input (or poll of the
// keyboard) throws TerminationSignal, which unwinds to main, where the tables
// are closed. It is not a std::exception, so that no handler of faults
// takes it for one.
#pragma once

namespace velt {

struct TerminationSignal {
  int signo;
};

// Installs the handler for SIGHUP and SIGTERM (once, in main).
void InstallTerminationHandlers();
// The signal received, 0 when none.
int TerminationRequested();
// Throws TerminationSignal when a signal was received.
void ThrowIfTerminationRequested();

}  // namespace velt
