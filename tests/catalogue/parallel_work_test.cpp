// Work spread over threads: each piece done once, no more threads at once than asked for, and
// an exception of one piece given to the caller.

#include "catalogue/parallel_work.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvik {
namespace {

TEST(ParallelWork, EachPieceOnceAndNoMoreThreadsThanAsked) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
        SCOPED_TRACE(threads);
        std::vector<int> done(200, 0);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        runInParallel(done.size(), threads, [&](std::size_t i) {
            const int now = ++running;
            // Raises the peak to this piece's count unless another thread has stored a higher one.
            // A failed exchange reloads seen with the current peak, and the condition then decides
            // whether to try again.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // The pause makes pieces overlap; without it they could finish so fast that surplus
            // threads never showed in the peak.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            // A plain int is enough because each index belongs to one piece; a piece run twice
            // would leave a 2.
            ++done[i];
            --running;
        });
        EXPECT_EQ(done, std::vector<int>(200, 1));
        // Only an upper bound, as the scheduler decides how many pieces really overlap.
        EXPECT_LE(most, static_cast<int>(threads));
    }
}

TEST(ParallelWork, OneThreadWorksHereInOrder) {
    std::vector<std::size_t> order;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    // The vector and the flag have no lock, which holds only while all pieces run on one thread.
    runInParallel(5, 1, [&](std::size_t i) {
        order.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(elsewhere);
}

// An exception that leaves a std::thread's function ends the program, so it has to be carried over
// to the calling thread, with its type kept.
TEST(ParallelWork, AFailingPieceIsTheCallersFailure) {
    EXPECT_THROW(runInParallel(50, 4,
                               [](std::size_t i) {
                                   if (i == 7) {
                                       throw std::runtime_error("piece 7");
                                   }
                               }),
                 std::runtime_error);
}

#ifdef __linux__
// A process pinned to one processor reads on one thread, whatever the machine has.
TEST(ParallelWork, ThreadsForReadingFollowTheProcessorsAllowed) {
    // The mask is kept so it can be put back before the checks; otherwise later tests would stay
    // pinned.
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    const std::size_t before = romReadingThreads();
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor in the allowed set, since processor 0 may not be in it.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t pinned = romReadingThreads();
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(pinned, 1u);
    // The count is capped at 8: four allowed processors give 4, sixteen give 8.
    EXPECT_EQ(before, std::min<std::size_t>(static_cast<std::size_t>(CPU_COUNT(&saved)), 8));
}
#endif

}  // namespace
}  // namespace tolvik
