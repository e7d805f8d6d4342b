// Splitting the resampler's row loops over two threads. Kept apart from LQResample.cpp so that
// the tests can run it with parts that fail.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace lqresample {

// Runs part(from, to, share) over [0, count) in one or two shares; the second share runs on a
// helper thread, or after the first when no thread can be started. An exception of either
// share (running out of memory) reaches the caller, after both shares have ended: an exception
// leaving the helper thread would end the process, so the helper hands it over instead. When
// both shares fail, the calling thread's exception is the one raised.
template <class Part>
void runInShares(int count, int shares, Part part) {
    if (shares < 2 || count < 2) {
        part(0, count, 0);
        return;
    }
    const int half = count / 2;
    std::exception_ptr helperFailure;
    std::thread helper;
    try {
        helper = std::thread([&part, &helperFailure, half, count] {
            try {
                part(half, count, 1);
            } catch (...) {
                helperFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        part(half, count, 1);
    }
    try {
        part(0, half, 0);
    } catch (...) {
        if (helper.joinable()) helper.join();
        throw;
    }
    if (helper.joinable()) helper.join();
    if (helperFailure) std::rethrow_exception(helperFailure);
}

}  // namespace lqresample
