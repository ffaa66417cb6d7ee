// What the real-time thread touches lies in sections of its own, which the audio engine keeps in
// physical memory.
#pragma once

#define QEL_RT_CODE __attribute__((section("RT_CODE")))
#define QEL_RT_DATA __attribute__((section("RT_DATA")))
#define QEL_RT_CONST __attribute__((section("RT_CONST"), used))
