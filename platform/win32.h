// Windows' own interface: types, COM, devices, the registry, tracing, memory and threads. On Linux
// the same names are served by stand-ins, so that code above this header is written once.
#pragma once

#ifdef _WIN32
#include "platform/windows/api.h"
#else
#include "platform/linux/com.h"
#include "platform/linux/devices.h"
#include "platform/linux/system.h"
#endif

#include "platform/guid.h"
