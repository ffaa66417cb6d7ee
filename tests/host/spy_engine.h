// An engine that only records its calls. Linked into a test, it takes the real one's place.
#pragma once

#include <string>
#include <vector>

namespace qel::test {

// The calls since the last look, each as the function's name without "oru_" or "oru_set_", and all
// that the real one would read: "tqa_bands 2 [100 200] [16 -16]".
std::vector<std::string> take_engine_calls();

}  // namespace qel::test
