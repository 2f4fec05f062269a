include_guard()

pkg_get_variable(GLIB_COMPILE_RESOURCES gio-2.0 glib_compile_resources)
find_program(GTK_ENCODE_SYMBOLIC_SVG gtk4-encode-symbolic-svg REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# Compiles the application's icon and its symbolic icons into a target, at the path where GTK looks for the icons of an
# application. The target registers them with harnwick_icons_register_resource().
function(harnwick_embed_icons target)
  file(GLOB_RECURSE icons CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/icons/*.svg")
  # The program's own symbolic icon is for the desktop's panels, which find it where it is installed.
  list(FILTER icons EXCLUDE REGEX "/app\\.harnwick\\.Harnwick-symbolic\\.svg$")
  foreach(icon IN LISTS icons)
    cmake_path(GET icon FILENAME name)
    string(APPEND entries "<file alias=\"${name}\">${icon}</file>\n")
  endforeach()

  # The symbolic icons also come drawn at the size of a button's, as the theme's own do, and the application's icon at
  # the size that a window asks for: GTK takes those where the size fits, and needs no SVG renderer for them.
  set(stem "${CMAKE_CURRENT_BINARY_DIR}/Icons")
  file(MAKE_DIRECTORY "${stem}")
  file(GLOB symbolic CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/icons/symbolic/*-symbolic.svg")
  foreach(icon IN LISTS symbolic)
    cmake_path(GET icon STEM LAST_ONLY name)
    set(drawn "${stem}/${name}.symbolic.png")
    add_custom_command(
      OUTPUT "${drawn}"
      COMMAND ${GTK_ENCODE_SYMBOLIC_SVG} -o "${stem}" "${icon}" 16x16
      DEPENDS "${icon}"
      VERBATIM)
    list(APPEND drawnIcons "${drawn}")
    string(APPEND drawnEntries "<file alias=\"${name}.symbolic.png\">${drawn}</file>\n")
  endforeach()

  set(application "${PROJECT_SOURCE_DIR}/data/icons/app.harnwick.Harnwick.svg")
  add_custom_command(
    OUTPUT "${stem}/app.harnwick.Harnwick.png"
    COMMAND ${RSVG_CONVERT} --width 48 --height 48 --output "${stem}/app.harnwick.Harnwick.png" "${application}"
    DEPENDS "${application}"
    VERBATIM)

  set(prefix /app/harnwick/Harnwick/icons)
  file(CONFIGURE OUTPUT "${stem}.xml"
       CONTENT "<gresources><gresource prefix=\"${prefix}/scalable/actions\">\n${entries}</gresource>
<gresource prefix=\"${prefix}/16x16/actions\">\n${drawnEntries}</gresource>
<gresource prefix=\"${prefix}/48x48/apps\"><file alias=\"app.harnwick.Harnwick.png\">${stem}/app.harnwick.Harnwick.png</file></gresource>
</gresources>\n")
  add_custom_command(
    OUTPUT "${stem}.c"
    COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --manual-register --c-name harnwick_icons --target "${stem}.c"
            "${stem}.xml"
    DEPENDS "${stem}.xml" ${icons} ${drawnIcons} "${stem}/app.harnwick.Harnwick.png"
    COMMENT "Compiling the icons"
    VERBATIM)
  target_sources(${target} PRIVATE "${stem}.c")
  set_source_files_properties("${stem}.c" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
