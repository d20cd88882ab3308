#include "runtime/table/ordered_blocks.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace velt {

uint32_t RunOrderedBlocks(const OrderedBlocksPlan& plan,
                          const std::function<void(uint32_t, unsigned)>& decide,
                          const std::function<bool(uint32_t, unsigned)>& take) {
  const uint32_t n = plan.blocks;
  if (n == 0) return 0;
  const unsigned slots = plan.slots < 1 ? 1 : plan.slots;
  const unsigned threads = plan.threads < 1 ? 1 : plan.threads;
  std::atomic<uint32_t> next{0};   // the next block to be claimed
  std::atomic<uint32_t> taken{0};  // blocks taken so far
  std::atomic<bool> stop{false};
  // done[s] = b + 1 once block b (in slot s) is decided.
  std::unique_ptr<std::atomic<uint32_t>[]> done(new std::atomic<uint32_t>[slots]);
  for (unsigned s = 0; s < slots; ++s) done[s].store(0, std::memory_order_relaxed);

  auto helper = [&] {
    for (;;) {
      const uint32_t b = next.fetch_add(1, std::memory_order_relaxed);
      if (b >= n) return;
      // Wait until the slot's previous block has been taken.
      for (uint32_t t = taken.load(std::memory_order_acquire); b >= t + slots;
           t = taken.load(std::memory_order_acquire)) {
        if (stop.load(std::memory_order_acquire)) return;
        taken.wait(t, std::memory_order_acquire);
      }
      if (stop.load(std::memory_order_acquire)) return;
      const unsigned s = b % slots;
      decide(b, s);
      done[s].store(b + 1, std::memory_order_release);
      done[s].notify_one();
    }
  };
  // Signals for the process (a resized terminal, an interrupt) stay with
  // the threads that handle them; faults of a helper's own reads stay its.
  sigset_t quiet, before;
  sigfillset(&quiet);
  for (int sig : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) sigdelset(&quiet, sig);
  pthread_sigmask(SIG_BLOCK, &quiet, &before);
  std::vector<std::thread> pool;
  pool.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(helper);
  } catch (const std::system_error&) {  // no more threads now: fewer helpers
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pool.empty()) {  // not one: the caller decides each block itself
    uint32_t b = 0;
    while (b < n) {
      decide(b, b % slots);
      if (!take(b, b % slots)) return b + 1;
      ++b;
    }
    return b;
  }

  uint32_t b = 0;
  for (; b < n; ++b) {
    const unsigned s = b % slots;
    for (uint32_t d = done[s].load(std::memory_order_acquire); d != b + 1;
         d = done[s].load(std::memory_order_acquire))
      done[s].wait(d, std::memory_order_acquire);
    if (!take(b, s)) {
      ++b;
      break;
    }
    taken.store(b + 1, std::memory_order_release);
    taken.notify_all();
  }
  stop.store(true, std::memory_order_release);
  // Wakes helpers waiting for a slot (a value no earlier store had); they
  // see stop and leave.
  taken.store(n + slots, std::memory_order_release);
  taken.notify_all();
  for (std::thread& t : pool) t.join();
  return b;
}

unsigned PassThreads(unsigned cap) {
  unsigned n = 0;
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  return n < cap ? n : cap;
}

}  // namespace velt
