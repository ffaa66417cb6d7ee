set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Werror)

# Baseline SSE2 and no fused or reordered arithmetic: the same input gives the same output on every
# machine. Nothing reads errno or the exception flags, and saying so changes no result; it lets
# square roots and selections compile to single instructions.
add_compile_options(-march=x86-64 -ffp-contract=off -fno-math-errno -fno-trapping-math)

set(QEL_SANITIZERS "" CACHE STRING "Comma-separated list for -fsanitize=")
if(QEL_SANITIZERS)
  add_compile_options(-fsanitize=${QEL_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS QEL_SANITIZED)
  add_link_options(-fsanitize=${QEL_SANITIZERS})
endif()

# The inputs are decisions rather than data, so tracing comparisons would only slow the sound down.
option(QEL_FUZZERS "Instrument everything for libFuzzer, and build the fuzzers" OFF)
if(QEL_FUZZERS)
  add_compile_options(-O2 -fsanitize=fuzzer-no-link
                      -fno-sanitize-coverage=trace-cmp,stack-depth,indirect-calls)
  add_compile_definitions(QEL_GUARDED_ARENA)
endif()

find_program(QEL_CCACHE ccache)
if(QEL_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QEL_CCACHE})
endif()
