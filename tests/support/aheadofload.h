#pragma once
// The threads that play a serial wire or a PLC in the line tests run ahead of the machine's other
// work where the system allows it (a real-time round-robin priority, as root): the tests time the
// panel's line against them, and a loaded machine should hold up the panel's side, as it would a
// real panel's, not the simulated cable or PLC. Where it is not allowed the thread runs as it is.
#include <pthread.h>
#include <sched.h>

inline void runAheadOfLoad() {
    sched_param param{};
    param.sched_priority = 1;
    ::pthread_setschedparam(::pthread_self(), SCHED_RR, &param);
}
