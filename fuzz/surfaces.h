// The three surfaces on which the product meets data that it cannot trust. Each function plays any
// string of bytes as a series of calls, and aborts if the product breaks a promise.
#pragma once

#include "fuzz/choices.h"

namespace qel::fuzz {

// Property values and blobs, through the COM object.
void fuzz_properties(Bytes input);
// COM calls in any order, with any formats and periods, on a system whose calls may fail.
void fuzz_calls(Bytes input);
// The engine's interface: settings, setters, layouts, metadata and samples.
void fuzz_engine(Bytes input);

}  // namespace qel::fuzz
