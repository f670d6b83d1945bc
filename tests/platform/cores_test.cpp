#include "platform/cores.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

// A thread let run on one core only counts one; the test's own thread
// counts the cores it was given.
TEST(HostCores, TheCoresTheThreadMayRunOn) {
    cpu_set_t given;
    ASSERT_EQ(sched_getaffinity(0, sizeof given, &given), 0);
    EXPECT_EQ(hostCores(), static_cast<unsigned>(CPU_COUNT(&given)));
    int first = 0;
    while (!CPU_ISSET(first, &given)) ++first;
    unsigned counted = 0;
    std::thread one([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0) counted = hostCores();
    });
    one.join();
    EXPECT_EQ(counted, 1u);
}

}  // namespace
