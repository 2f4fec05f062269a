# Run in a module's build folder: fails when a file of MODULE includes a module that it does not use.

file(STRINGS allowed-includes.txt allowed)
file(GLOB_RECURSE files "${SOURCE_DIR}/${MODULE}/*.cpp" "${SOURCE_DIR}/${MODULE}/*.h")
foreach(file IN LISTS files)
  file(STRINGS "${file}" strays REGEX "^#include \"")
  list(FILTER strays EXCLUDE REGEX "^#include \"(${allowed})/")
  if(strays)
    message(FATAL_ERROR "${file}: ${strays} is outside what ${MODULE} uses; see its CMakeLists.txt.")
  endif()
endforeach()
file(TOUCH includes.checked)
