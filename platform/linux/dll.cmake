# qel_dll(NAME DEPENDS ... RESOURCES TYPE ID FILE ...): a COM server as the shared library NAME.so,
# for the stand-ins' LoadLibraryW. It exports the four functions of a server and nothing else.
function(qel_dll name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;RESOURCES" ${ARGN})
  set(resources "")
  while(ARG_RESOURCES)
    list(POP_FRONT ARG_RESOURCES type id file)
    file(READ ${file} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    string(APPEND resources "    {L\"${type}\", ${id}, R\"resource(${text})resource\"},\n")
  endwhile()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/module_image.cpp.in ${name}_image.cpp @ONLY)

  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
  add_library(${name} MODULE ${CMAKE_CURRENT_BINARY_DIR}/${name}_image.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE LINKER:--version-script=${exports})
  if(NOT QEL_SANITIZERS)  # Their run-time library is the program's.
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS ${exports})
endfunction()
