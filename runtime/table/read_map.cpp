#include "runtime/table/read_map.h"

#include <signal.h>
#include <sys/mman.h>

#include <cstring>
#include <mutex>

namespace velt {
namespace {

// The handler reads these without locks: a slot is published by storing its
// start last and withdrawn by clearing its start first.
struct Slot {
  std::atomic<uintptr_t> begin{0};
  std::atomic<std::size_t> len{0};
  std::atomic<bool> lost{false};
};
constexpr int kSlots = 256;
Slot g_slots[kSlots];
std::mutex g_mu;  // guards taking and freeing slots, and installing the handler
struct sigaction g_previous;
bool g_installed = false;

void OnBus(int sig, siginfo_t* info, void* uctx) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& s : g_slots) {
    uintptr_t b = s.begin.load(std::memory_order_acquire);
    if (b == 0 || at < b || at - b >= s.len.load(std::memory_order_relaxed)) continue;
    // Zero pages over the whole mapping: the faulting read is restarted and
    // sees zeros, and so does every later one until the owner drops it.
    // Marked lost first, so that a thread that reads a zero page and then
    // asks lost() is told.
    s.lost.store(true, std::memory_order_seq_cst);
    void* m = ::mmap(reinterpret_cast<void*>(b), s.len.load(std::memory_order_relaxed), PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (m != MAP_FAILED) return;
    break;
  }
  // Not ours: as if this handler had never been there.
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction) return g_previous.sa_sigaction(sig, info, uctx);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    return g_previous.sa_handler(sig);
  }
  // The default action: the faulting instruction runs again and stops the process.
  ::signal(SIGBUS, SIG_DFL);
}

void InstallOnce() {
  if (g_installed) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnBus;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGBUS, &sa, &g_previous) == 0) g_installed = true;
}

}  // namespace

bool ReadMap::Map(int fd, std::size_t len) {
  Unmap();
  if (fd < 0 || len == 0) return false;
  std::lock_guard<std::mutex> lock(g_mu);
  InstallOnce();
  if (!g_installed) return false;
  int free_slot = -1;
  for (int i = 0; i < kSlots && free_slot < 0; ++i)
    if (g_slots[i].begin.load(std::memory_order_relaxed) == 0) free_slot = i;
  if (free_slot < 0) return false;
  void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) return false;
  Slot& s = g_slots[free_slot];
  s.lost.store(false, std::memory_order_relaxed);
  s.len.store(len, std::memory_order_relaxed);
  s.begin.store(reinterpret_cast<uintptr_t>(m), std::memory_order_release);
  data_ = static_cast<const uint8_t*>(m);
  len_ = len;
  slot_ = free_slot;
  return true;
}

void ReadMap::Unmap() {
  if (data_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_slots[slot_].begin.store(0, std::memory_order_release);
  }
  ::munmap(const_cast<uint8_t*>(data_), len_);
  data_ = nullptr;
  len_ = 0;
  slot_ = -1;
}

bool ReadMap::lost() const {
  return slot_ >= 0 && g_slots[slot_].lost.load(std::memory_order_acquire);
}

}  // namespace velt
