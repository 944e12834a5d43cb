/*
 * Shares numbered tasks among threads that draw the next index from one atomic counter, so a slow
 * task holds up only the thread running it. The calling thread runs the same loop as its helpers.
 * After a failure no new task is started, and the first exception kept is rethrown once every
 * helper is joined.
 */
#include "catalogue/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace tolvik {

std::size_t romReadingThreads() {
    constexpr std::size_t kMostThreads = 8;
    return std::clamp<std::size_t>(usableProcessors(), 1, kMostThreads);
}

void runInParallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task) {
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    // Reserved before any thread starts: a failed reallocation later would destroy joinable
    // threads, which ends the program.
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer helpers cost only speed, as the remaining threads draw all the indices.
            break;  // no more threads to be had (or none at all, as in a build without them)
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace tolvik
