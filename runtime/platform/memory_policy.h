// How the process hands memory back. The allocator's default raises its
// thresholds after the first large block is freed, so every later block of
// up to 32 MB (an index build, a calculation's work lists) comes from the
// heap and stays there, free but resident, for the rest of the run. Fixed
// thresholds keep large blocks mapped on their own and returned when freed.
#pragma once

namespace velt {

// Called once at the start of the process, before the tables are opened.
void SetMemoryPolicy();

// Hands the allocator's free pages back to the system wherever in the heap
// they lie: for the end of a piece of work that made and freed many small
// blocks, which the trim at the top of the heap alone does not reach.
void ReturnFreeMemory();

}  // namespace velt
