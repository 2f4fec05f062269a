# Finds llama.cpp and the models that scripts/setup-llama and scripts/setup-models keep in the shared cache folder.

if(DEFINED ENV{HARNWICK_BUILD_CACHE})
  set(default_cache "$ENV{HARNWICK_BUILD_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(default_cache "$ENV{XDG_CACHE_HOME}/harnwick-build")
else()
  set(default_cache "$ENV{HOME}/.cache/harnwick-build")
endif()
set(HARNWICK_BUILD_CACHE "${default_cache}" CACHE PATH "Where set-up keeps llama.cpp and the models")

find_package(llama 0.5...<0.6 CONFIG QUIET GLOBAL HINTS "${HARNWICK_BUILD_CACHE}/llama.cpp-0.5")
if(NOT llama_FOUND)
  message(FATAL_ERROR "llama.cpp 0.5 was not found. Run scripts/setup-llama (./run does) and configure again.")
endif()

set(HARNWICK_CHAT_MODEL "${HARNWICK_BUILD_CACHE}/models/SmolLM2-135M-Instruct.gguf"
    CACHE FILEPATH "The chat model of the tests and benchmarks")
set(embedding_model paraphrase-multilingual-mpnet-base-v2.gguf)
set(HARNWICK_EMBEDDING_MODEL_FILE "${HARNWICK_BUILD_CACHE}/models/${embedding_model}"
    CACHE FILEPATH "The sentence embedder, which is installed with the program")
# A build folder of before may name the file of the model of before, and link it, which the program no longer reads.
cmake_path(GET HARNWICK_EMBEDDING_MODEL_FILE FILENAME cached_embedding_model)
if(NOT cached_embedding_model STREQUAL embedding_model)
  set(HARNWICK_EMBEDDING_MODEL_FILE "${HARNWICK_BUILD_CACHE}/models/${embedding_model}"
      CACHE FILEPATH "The sentence embedder, which is installed with the program" FORCE)
  file(REMOVE "${PROJECT_BINARY_DIR}/share/harnwick/${cached_embedding_model}")
endif()

# A link, so that a model that set-up fetches later is found without configuring again.
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/share/harnwick")
file(CREATE_LINK "${HARNWICK_EMBEDDING_MODEL_FILE}" "${PROJECT_BINARY_DIR}/share/harnwick/${embedding_model}" SYMBOLIC)
install(FILES "${HARNWICK_EMBEDDING_MODEL_FILE}" DESTINATION share/harnwick RENAME ${embedding_model} OPTIONAL)

# The model that judges which notes a search of the library shows, installed with the program in the same way.
set(judge_model mDeBERTa-v3-base-xnli-multilingual-nli-2mil7.gguf)
set(HARNWICK_JUDGE_MODEL_FILE "${HARNWICK_BUILD_CACHE}/models/${judge_model}"
    CACHE FILEPATH "The model that judges what a search for notes finds, which is installed with the program")
file(CREATE_LINK "${HARNWICK_JUDGE_MODEL_FILE}" "${PROJECT_BINARY_DIR}/share/harnwick/${judge_model}" SYMBOLIC)
install(FILES "${HARNWICK_JUDGE_MODEL_FILE}" DESTINATION share/harnwick RENAME ${judge_model} OPTIONAL)
