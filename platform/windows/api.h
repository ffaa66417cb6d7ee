// The toolchain's headers, in the order that they need. Include "platform/win32.h" instead.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <objbase.h>
#include <olectl.h>
#include <process.h>
#include <propsys.h>

// From here on identifiers are defined where they are declared; no import library has them all.
#include <initguid.h>
#include <propkeydef.h>  // Read again, it does the same for property keys.

#include <audioapotypes.h>
#include <evntprov.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

// MinGW-w64 misspells this method of IPart.
#define GetTopologyObjects GetTopologyObject
#include <devicetopology.h>
#undef GetTopologyObjects

#include <functiondiscoverykeys_devpkey.h>

// These macros need the kernel-streaming headers; platform/apo/interfaces.h has the constants.
#undef KSDATAFORMAT_SUBTYPE_PCM
#undef KSDATAFORMAT_SUBTYPE_IEEE_FLOAT

#ifndef KSPROPERTY_TYPE_GET
#define KSPROPERTY_TYPE_GET 1
#endif
