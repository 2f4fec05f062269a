# Finds the whisper.cpp library that scripts/setup-whisper builds in the shared cache folder, on llama.cpp's ggml, and
# the speech model that scripts/setup-models converts for it.

if(NOT TARGET ggml::ggml)
  include(Inference)
endif()

set(HARNWICK_WHISPER_PREFIX "${HARNWICK_BUILD_CACHE}/whisper.cpp-1.8.5")
find_library(HARNWICK_WHISPER_LIBRARY whisper PATHS "${HARNWICK_WHISPER_PREFIX}/lib" NO_DEFAULT_PATH)
if(NOT HARNWICK_WHISPER_LIBRARY)
  message(FATAL_ERROR "whisper.cpp 1.8.5 was not found. Run scripts/setup-whisper (./run does) and configure again.")
endif()
add_library(Harnwick::Whisper STATIC IMPORTED GLOBAL)
set_target_properties(Harnwick::Whisper PROPERTIES IMPORTED_LOCATION "${HARNWICK_WHISPER_LIBRARY}"
                      INTERFACE_INCLUDE_DIRECTORIES "${HARNWICK_WHISPER_PREFIX}/include"
                      INTERFACE_LINK_LIBRARIES "ggml::ggml;ggml::ggml-base")

set(HARNWICK_SPEECH_MODEL "${HARNWICK_BUILD_CACHE}/models/whisper-base.bin"
    CACHE FILEPATH "The quicker speech model, which is installed with the program")
set(HARNWICK_ACCURATE_SPEECH_MODEL "${HARNWICK_BUILD_CACHE}/models/whisper-small.bin"
    CACHE FILEPATH "The more accurate speech model, which is installed with the program and used unless the user picks the other")
set(HARNWICK_TEST_SPEECH_MODEL "${HARNWICK_BUILD_CACHE}/models/whisper-tiny.bin"
    CACHE FILEPATH "The small speech model of the tests")

# A link, so that a model that set-up fetches later is found without configuring again.
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/share/harnwick")
file(CREATE_LINK "${HARNWICK_SPEECH_MODEL}" "${PROJECT_BINARY_DIR}/share/harnwick/whisper-base.bin" SYMBOLIC)
install(FILES "${HARNWICK_SPEECH_MODEL}" DESTINATION share/harnwick RENAME whisper-base.bin OPTIONAL)
file(CREATE_LINK "${HARNWICK_ACCURATE_SPEECH_MODEL}" "${PROJECT_BINARY_DIR}/share/harnwick/whisper-small.bin" SYMBOLIC)
install(FILES "${HARNWICK_ACCURATE_SPEECH_MODEL}" DESTINATION share/harnwick RENAME whisper-small.bin OPTIONAL)
