// The host's real-time entry and its registration record lie in sections of their own, for the
// audio engine to keep in physical memory. The processing engine's code and tables do not.
#pragma once

#define QEL_RT_CODE __attribute__((section("RT_CODE")))
#define QEL_RT_DATA __attribute__((section("RT_DATA")))
#define QEL_RT_CONST __attribute__((section("RT_CONST"), used))
