// The fuzzers' surfaces without a fuzzer. They abort on a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "fuzz/surfaces.h"

namespace qel::fuzz {
namespace {

const std::map<std::string, void (*)(Bytes)> kSurfaces = {
    {"properties", fuzz_properties}, {"calls", fuzz_calls}, {"engine", fuzz_engine}};

// Each lies in the folder of its surface.
TEST(Fuzz, KeptInputsPass) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QEL_REGRESSIONS)) {
    if (!entry.is_regular_file()) continue;
    std::cout << entry.path() << std::endl;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input(std::istreambuf_iterator<char>(file), {});
    kSurfaces.at(entry.path().parent_path().filename())(input);
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

// The fuzzers never see the optimised build.
TEST(Fuzz, RandomInputsPass) {
  for (const auto& [name, surface] : kSurfaces) {
    std::cout << name << std::endl;
    for (uint32_t seed = 0; seed < 40; ++seed) surface(random_bytes(seed, 1000));
  }
}

}  // namespace
}  // namespace qel::fuzz
