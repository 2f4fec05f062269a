include_guard()

pkg_get_variable(GLIB_COMPILE_RESOURCES gio-2.0 glib_compile_resources)

# Compiles the application's icon and its symbolic icons into a target, at the path where GTK looks for the icons of an
# application. The target registers them with harnwick_icons_register_resource().
function(harnwick_embed_icons target)
  file(GLOB_RECURSE icons CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/icons/*.svg")
  foreach(icon IN LISTS icons)
    cmake_path(GET icon FILENAME name)
    string(APPEND entries "<file alias=\"${name}\">${icon}</file>\n")
  endforeach()

  set(stem "${CMAKE_CURRENT_BINARY_DIR}/Icons")
  set(prefix /app/harnwick/Harnwick/icons/scalable/actions)
  file(CONFIGURE OUTPUT "${stem}.xml"
       CONTENT "<gresources><gresource prefix=\"${prefix}\">\n${entries}</gresource></gresources>\n")
  add_custom_command(
    OUTPUT "${stem}.c"
    COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --manual-register --c-name harnwick_icons --target "${stem}.c"
            "${stem}.xml"
    DEPENDS "${stem}.xml" ${icons}
    COMMENT "Compiling the icons"
    VERBATIM)
  target_sources(${target} PRIVATE "${stem}.c")
  set_source_files_properties("${stem}.c" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
