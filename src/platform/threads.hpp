// Threads that the system may refuse to start (no room for another stack,
// a limit on the threads of a user): a refused thread is no thread, and the
// caller does its work itself instead of ending the run.
#pragma once

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// A thread running body, or one that is not joinable where the system
// starts none.
template <typename Body>
std::thread startThread(Body&& body) {
    try {
        return std::thread(std::forward<Body>(body));
    } catch (const std::system_error&) {
        return std::thread();
    }
}

// Up to n threads, each running body: as many as the system starts, none
// when it starts none.
template <typename Body>
std::vector<std::thread> startThreads(unsigned n, const Body& body) {
    std::vector<std::thread> threads;
    threads.reserve(n);  // so that only the start of a thread can fail below
    for (unsigned t = 0; t < n; ++t) {
        std::thread thread = startThread(body);
        if (!thread.joinable()) break;
        threads.push_back(std::move(thread));
    }
    return threads;
}
