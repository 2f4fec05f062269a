# A module is a folder src/<Layer>/<Name> with a CMakeLists.txt that calls harnwick_module() or
# harnwick_program(). Its target is <Layer>.<Name>.

set(HARNWICK_LAYERS Platform Core Features Environment Views Programs)
set(HARNWICK_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
include(Resources)

# A target that only holds precompiled headers, for others to reuse.
function(harnwick_precompiled_headers name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "HEADERS;LIBRARIES")
  file(CONFIGURE OUTPUT "${HARNWICK_GENERATED_DIR}/Empty.cpp" CONTENT "\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL "${HARNWICK_GENERATED_DIR}/Empty.cpp")
  target_link_libraries(${name} PRIVATE Harnwick.Base ${ARG_LIBRARIES})
  target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/Precompiled.h" ${ARG_HEADERS})
endfunction()

add_library(Harnwick.Base INTERFACE)
target_include_directories(Harnwick.Base INTERFACE "${PROJECT_SOURCE_DIR}/src" "${HARNWICK_GENERATED_DIR}")
target_link_libraries(Harnwick.Base INTERFACE fmt::fmt nlohmann_json::nlohmann_json)

harnwick_precompiled_headers(Precompiled.Base)
harnwick_precompiled_headers(Precompiled.Adwaita HEADERS <adwaita.h> LIBRARIES PkgConfig::Adwaita)
# The screens and programs above the environment all read it and the UI kit, which take longer to parse than most of
# their own files. The environment uses the kit, so neither header reaches past what those modules may include.
harnwick_precompiled_headers(Precompiled.Environment HEADERS "${PROJECT_SOURCE_DIR}/src/Environment/AppEnvironment.h"
                             "${PROJECT_SOURCE_DIR}/src/Platform/UI/UI.h")

# harnwick_batch_sources(<target> <include folder> <source>...)
#
# With HARNWICK_BATCHES, compiles the target's .cpp files HARNWICK_BATCH_SIZE at a time, each batch as one file that
# includes them by their path below the include folder: a module's files share most of their headers and templates,
# and a batch parses, instantiates and optimises those once, in well under the processor time of its files one by one.
# So the files of one target must not define the same name at file scope, nor in an unnamed namespace. A file with
# compile definitions or options of its own, set anywhere in its folder's CMakeLists.txt, is compiled by itself.
function(harnwick_batch_sources target folder)
  if(HARNWICK_BATCHES)
    set_property(TARGET ${target} PROPERTY HARNWICK_BATCHED_SOURCES ${ARGN})
    # A deferred call's arguments are read when it runs.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _harnwick_batch_sources [[${target}]] [[${folder}]])")
  endif()
endfunction()

function(_harnwick_batch_sources target folder)
  get_property(sources TARGET ${target} PROPERTY HARNWICK_BATCHED_SOURCES)
  set(files)
  foreach(file IN LISTS sources)
    get_source_file_property(definitions "${file}" COMPILE_DEFINITIONS)
    get_source_file_property(options "${file}" COMPILE_OPTIONS)
    if(file MATCHES "\\.cpp$" AND NOT definitions AND NOT options)
      list(APPEND files "${file}")
    endif()
  endforeach()
  list(SORT files)
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  # Taken out of this target alone: another may compile one of them by itself.
  get_property(compiled TARGET ${target} PROPERTY SOURCES)
  list(REMOVE_ITEM compiled ${files})
  set_property(TARGET ${target} PROPERTY SOURCES ${compiled})
  set(batch 0)
  set(content "")
  set(inBatch 0)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH included "${folder}" "${file}")
    string(APPEND content "#include \"${included}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    list(REMOVE_AT files 0)
    if(inBatch EQUAL HARNWICK_BATCH_SIZE OR NOT files)
      set(output "${CMAKE_CURRENT_BINARY_DIR}/Batches/${target}.${batch}.cpp")
      file(CONFIGURE OUTPUT "${output}" CONTENT "${content}")
      target_sources(${target} PRIVATE "${output}")
      math(EXPR batch "${batch} + 1")
      set(content "")
      set(inBatch 0)
    endif()
  endforeach()
endfunction()

# harnwick_module([USES <Layer/Name>...] [LIBRARIES <third-party target>...] [RESOURCES <file>...])
#
# Builds every source file below the calling folder into a static library. The module may include only
# what it USES and what those use in turn. RESOURCES are compiled in besides the folder's own scripts and data.
function(harnwick_module)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "USES;LIBRARIES;RESOURCES")
  _harnwick_module_name()
  add_library(${target} STATIC EXCLUDE_FROM_ALL "${HARNWICK_GENERATED_DIR}/Empty.cpp")
  _harnwick_configure_module()
endfunction()

# harnwick_program(<name> [HELPER | PLUGIN <folder>] ...), otherwise like harnwick_module().
#
# A program goes to bin/, a HELPER program to lib/harnwick/ and a PLUGIN to lib/harnwick/<folder>/, in the
# build folder as in an installation.
function(harnwick_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "HELPER" "PLUGIN" "USES;LIBRARIES;RESOURCES")
  _harnwick_module_name()
  set(target ${name})
  if(ARG_PLUGIN)
    add_library(${target} MODULE)
    set(destination lib/harnwick/${ARG_PLUGIN})
  else()
    add_executable(${target})
    set(destination bin)
    if(ARG_HELPER)
      set(destination lib/harnwick)
    endif()
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${destination}"
                                             LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${destination}")
  install(TARGETS ${target} DESTINATION ${destination})
  _harnwick_configure_module()
endfunction()

macro(_harnwick_module_name)
  file(RELATIVE_PATH module "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "." target "${module}")
endmacro()

macro(_harnwick_configure_module)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  string(REPLACE "/" "." used_targets "${ARG_USES}")
  target_sources(${target} PRIVATE ${sources})
  harnwick_batch_sources(${target} "${PROJECT_SOURCE_DIR}/src" ${sources})
  target_link_libraries(${target} PUBLIC Harnwick.Base ${used_targets} PRIVATE ${ARG_LIBRARIES})
  if(PkgConfig::Adwaita IN_LIST ARG_LIBRARIES)
    target_precompile_headers(${target} REUSE_FROM Precompiled.Adwaita)
  elseif(Environment IN_LIST ARG_USES)
    target_precompile_headers(${target} REUSE_FROM Precompiled.Environment)
  else()
    target_precompile_headers(${target} REUSE_FROM Precompiled.Base)
  endif()

  file(GLOB_RECURSE resources CONFIGURE_DEPENDS *.js *.css *.json *.txt *.tsv *.html)
  list(FILTER resources EXCLUDE REGEX "CMakeLists.txt$")
  harnwick_embed_resources(${target} ${module} ${resources} ${ARG_RESOURCES})

  set_property(GLOBAL APPEND PROPERTY HARNWICK_MODULES ${module})
  set_property(GLOBAL PROPERTY HARNWICK_USES_${module} ${ARG_USES})
  add_custom_command(
    OUTPUT includes.checked
    COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${sources} ${CMAKE_CURRENT_BINARY_DIR}/allowed-includes.txt
    COMMENT "Checking the includes of ${module}"
    VERBATIM)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/includes.checked)
endmacro()

# Refuses a use of a higher layer and any circle, and records for each module what it may include.
function(harnwick_check_layers)
  get_property(modules GLOBAL PROPERTY HARNWICK_MODULES)
  foreach(module IN LISTS modules)
    _harnwick_layer_rank(${module} rank)
    set(allowed)
    get_property(pending GLOBAL PROPERTY HARNWICK_USES_${module})
    while(pending)
      list(POP_FRONT pending used)
      _harnwick_layer_rank(${used} used_rank)
      if(NOT used IN_LIST modules)
        message(FATAL_ERROR "${module} uses ${used}, which is not a module.")
      elseif(used STREQUAL module)
        message(FATAL_ERROR "${module} uses itself by way of other modules.")
      elseif(used_rank GREATER rank)
        message(FATAL_ERROR "${module} uses ${used}, which is in a higher layer.")
      elseif(NOT used IN_LIST allowed)
        list(APPEND allowed ${used})
        get_property(further GLOBAL PROPERTY HARNWICK_USES_${used})
        list(APPEND pending ${further})
      endif()
    endwhile()
    list(APPEND allowed ${module})
    list(JOIN allowed "|" pattern)
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/src/${module}/allowed-includes.txt" CONTENT "${pattern}\n")
  endforeach()
endfunction()

function(_harnwick_layer_rank module result)
  string(REGEX MATCH "^[^/]+" layer ${module})
  list(FIND HARNWICK_LAYERS ${layer} rank)
  set(${result} ${rank} PARENT_SCOPE)
endfunction()
