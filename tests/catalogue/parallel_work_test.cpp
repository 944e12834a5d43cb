// Work spread over threads: each piece done once, no more threads at once than asked for, and
// an exception of one piece given to the caller.

#include "catalogue/parallel_work.h"

#include <gtest/gtest.h>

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
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++done[i];
            --running;
        });
        EXPECT_EQ(done, std::vector<int>(200, 1));
        EXPECT_LE(most, static_cast<int>(threads));
    }
}

TEST(ParallelWork, OneThreadWorksHereInOrder) {
    std::vector<std::size_t> order;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    runInParallel(5, 1, [&](std::size_t i) {
        order.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(elsewhere);
}

TEST(ParallelWork, AFailingPieceIsTheCallersFailure) {
    EXPECT_THROW(runInParallel(50, 4,
                               [](std::size_t i) {
                                   if (i == 7) {
                                       throw std::runtime_error("piece 7");
                                   }
                               }),
                 std::runtime_error);
}

TEST(ParallelWork, ThreadsForReadingAreTheCoresAtMostEight) {
    const std::size_t threads = romReadingThreads();
    EXPECT_GE(threads, 1u);
    EXPECT_LE(threads, 8u);
    if (const unsigned cores = std::thread::hardware_concurrency(); cores != 0) {
        EXPECT_EQ(threads, std::min<std::size_t>(cores, 8));
    }
}

}  // namespace
}  // namespace tolvik
