#pragma once

#include <atomic>

#include "tools/render/options.h"

namespace qel::render {

// Plays a file through the component and prints a summary. Throws std::runtime_error with a line
// for the user on any failure, and when `interrupted` turns true.
void render_file(const Options& options, const std::atomic<bool>& interrupted);

}  // namespace qel::render
