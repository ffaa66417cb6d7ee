#pragma once

#include "tools/audio_engine/assignment.h"

namespace qel::render {

// The component skips a malformed list without a word, and the user would hear nothing change.
// Throws std::invalid_argument, with the layout, for a list that does not follow it.
void check_list(const audio_engine::Assignment& assignment);

}  // namespace qel::render
