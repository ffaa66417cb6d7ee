# MinGW-w64 has the IDL compiler but none of the IDL files that it imports. Wine has them.
find_program(QEL_WIDL x86_64-w64-mingw32-widl REQUIRED)
find_path(QEL_IDL_DIR oaidl.idl REQUIRED
  PATHS /usr/include/wine /usr/local/include/wine PATH_SUFFIXES wine/windows windows)
find_path(QEL_STDOLE_DIR stdole2.tlb REQUIRED
  PATHS /usr/lib/x86_64-linux-gnu /usr/lib /usr/local/lib PATH_SUFFIXES wine/x86_64-windows)

function(qel_compile_type_library idl output)
  set(own_idl_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_custom_command(OUTPUT ${output}
    COMMAND ${QEL_WIDL} --win64 -t --nostdinc -I ${own_idl_dir} -I ${QEL_IDL_DIR}
            -L ${QEL_STDOLE_DIR} -o ${output} ${idl}
    DEPENDS ${idl} ${own_idl_dir}/apo_interfaces.idl
    VERBATIM)
endfunction()

# qel_dll(NAME DEPENDS ... RESOURCES TYPE ID FILE ...): a COM server as NAME.dll. It exports the
# four functions of a server and nothing else. A TYPELIB is given as its IDL.
function(qel_dll name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;RESOURCES" ${ARGN})
  set(statements "")
  set(files "")
  while(ARG_RESOURCES)
    list(POP_FRONT ARG_RESOURCES type id file)
    cmake_path(ABSOLUTE_PATH file)
    if(type STREQUAL TYPELIB)
      set(compiled ${CMAKE_CURRENT_BINARY_DIR}/${name}_${id}.tlb)
      qel_compile_type_library(${file} ${compiled})
      set(file ${compiled})
    endif()
    string(APPEND statements "${id} ${type} \"${file}\"\n")
    list(APPEND files ${file})
  endwhile()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  file(CONFIGURE OUTPUT ${script} CONTENT "${statements}" @ONLY)
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${files}")

  add_library(${name} MODULE ${script} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.def
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/unload.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE $<$<CONFIG:Release>:LINKER:--strip-debug>)  # Of the runtime.
  set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE CXX)
endfunction()
