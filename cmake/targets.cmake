# qel_library(NAME SOURCES ... [DEPENDS ...]): a static library of the product.
function(qel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# qel_module(NAME SOURCES ...): a processing module. It sees the engine core and no other module.
function(qel_module name)
  qel_library(${name} ${ARGN} DEPENDS qel_core)
  set_property(GLOBAL APPEND PROPERTY QEL_MODULES ${name})
endfunction()

# qel_test(NAME SOURCES ... [DEPENDS ...] [THREADED]): a GoogleTest program, which gets
# tests/support/ and the whole engine without asking. The suites of a THREADED program whose names
# end in "Threads" also run under ThreadSanitizer; that build has no other test programs.
function(qel_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPENDS" ${ARGN})
  if(QEL_SANITIZERS STREQUAL "thread" AND NOT ARG_THREADED)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} qel_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE -O1)  # Test bodies are large and run once.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/bin)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# Adds every folder directly below `parent` that has a CMakeLists.txt.
function(qel_add_subdirectories parent)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()
