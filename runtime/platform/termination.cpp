#include "runtime/platform/termination.h"

#include <csignal>

namespace velt {
namespace {

volatile std::sig_atomic_t g_signal = 0;

void Note(int signo) { g_signal = signo; }

}  // namespace

void InstallTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = Note;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocking read of the keyboard returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int TerminationRequested() { return g_signal; }

void ThrowIfTerminationRequested() {
  if (int s = g_signal) throw TerminationSignal{s};
}

}  // namespace velt
