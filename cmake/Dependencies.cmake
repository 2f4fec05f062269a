find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)

# Makes the target PkgConfig::<name>. Compiler options are left out: they are the processor's defaults,
# and a target that had them could not share the precompiled headers.
function(harnwick_system_library name)
  pkg_check_modules(${name} QUIET REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  set_target_properties(PkgConfig::${name} PROPERTIES INTERFACE_COMPILE_OPTIONS "")
  # GModule has every program export all of its symbols, for the handlers that a GtkBuilder file names by text. None of
  # ours does, and the table would be looked through at each of the libraries' bindings and stay in memory.
  get_target_property(options PkgConfig::${name} INTERFACE_LINK_OPTIONS)
  if(options)
    list(REMOVE_ITEM options "-Wl,--export-dynamic")
    set_target_properties(PkgConfig::${name} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
  endif()
endfunction()

harnwick_system_library(Adwaita libadwaita-1>=1.2 gtk4>=4.8)
harnwick_system_library(ESpeak espeak-ng)
harnwick_system_library(GIO gio-2.0 gio-unix-2.0)
harnwick_system_library(GStreamer gstreamer-1.0 gstreamer-app-1.0)
harnwick_system_library(ICU icu-uc icu-i18n)
harnwick_system_library(MD4C md4c)
harnwick_system_library(OpenSSL libcrypto)
harnwick_system_library(PAM pam)
harnwick_system_library(PSL libpsl)
harnwick_system_library(Pixbuf gdk-pixbuf-2.0)
harnwick_system_library(Poppler poppler-glib)
harnwick_system_library(Secret libsecret-1)
harnwick_system_library(Soup libsoup-3.0)
harnwick_system_library(SpeechDispatcher speech-dispatcher)
harnwick_system_library(SQLite sqlite3)
harnwick_system_library(TLS libssl)
harnwick_system_library(Tesseract tesseract lept)
harnwick_system_library(WebKit webkitgtk-6.0)
harnwick_system_library(WebKitExtension webkitgtk-web-process-extension-6.0)
harnwick_system_library(ZLib zlib)

# CLD2 ships no pkg-config file.
find_path(CLD2_INCLUDE_DIR cld2/public/compact_lang_det.h REQUIRED)
find_library(CLD2_LIBRARY cld2 REQUIRED)
add_library(CLD2::CLD2 UNKNOWN IMPORTED GLOBAL)
set_target_properties(CLD2::CLD2 PROPERTIES IMPORTED_LOCATION "${CLD2_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES
                                                                               "${CLD2_INCLUDE_DIR}")
