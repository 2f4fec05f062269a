# Compiles files into a target. "Scripts/Reader.js" of Core/Page becomes the function
# Resources::Reader_js(), which "Core/Page/Resources.h" declares.
function(harnwick_embed_resources target module)
  if(NOT ARGN)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${module}" scope)
  foreach(file IN LISTS ARGN)
    cmake_path(GET file FILENAME name)
    string(MAKE_C_IDENTIFIER "${name}" name)
    set(symbol "harnwick_${scope}_${name}")
    string(APPEND declarations "std::string_view ${name}();\n")
    string(APPEND definitions "
asm(R\"(.pushsection .rodata.${symbol}, \"a\"
${symbol}_begin: .incbin \"${file}\"
${symbol}_end: .byte 0
.popsection)\");
extern \"C\" __attribute__((visibility(\"hidden\"))) const char ${symbol}_begin[], ${symbol}_end[];
std::string_view ${name}() { return {${symbol}_begin, ${symbol}_end}; }
")
  endforeach()

  set(stem "${HARNWICK_GENERATED_DIR}/${module}/Resources")
  set(open "namespace Harnwick::Resources {\ninline namespace ${scope} {")
  file(CONFIGURE OUTPUT "${stem}.h" CONTENT "#pragma once\n#include <string_view>\n${open}\n${declarations}}\n}\n")
  file(CONFIGURE OUTPUT "${stem}.cpp" CONTENT "#include \"Resources.h\"\n${open}${definitions}}\n}\n")
  target_sources(${target} PRIVATE "${stem}.cpp")
  set_source_files_properties("${stem}.cpp" PROPERTIES OBJECT_DEPENDS "${ARGN}" SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The full list that scripts/make-search-lists has made, or else the short one of our own.
function(harnwick_search_list result name)
  file(GLOB published CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/search/published/${name}")
  if(published)
    set(${result} "${published}" PARENT_SCOPE)
  else()
    set(${result} "${PROJECT_SOURCE_DIR}/data/search/${name}" PARENT_SCOPE)
  endif()
endfunction()
