#include "platform/cores.hpp"

#include <sched.h>

#include <thread>

unsigned hostCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    // A host of more cores than the set can name, or one without the call.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}
