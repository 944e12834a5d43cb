#pragma once
// Independent pieces of work spread over a few threads: reading and CRC-ing distinct ROMs is
// bound by one core's CRC speed, so several cores read several ROMs at once.

#include <cstddef>
#include <functional>

namespace tolvik {

// How many threads reading ROMs may use: the processors this process may run on, at most 8 (past
// that the files' reads, not the CRCs, set the pace).
std::size_t romReadingThreads();

// Calls task(i) once for every i below `count`, on up to `threads` threads at once, this one among
// them; returns when all are done. The calls may run in any order and at the same time, so each
// must touch only what is its own (its slot of a result vector). With one thread, or where no
// thread can be started, they run here one after the other. An exception a task throws comes
// out here, once the others have finished.
void runInParallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

}  // namespace tolvik
