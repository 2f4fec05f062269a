#pragma once

#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/MemoryStore.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AI/LocalNetworkInferenceService.h"
#include "Features/AI/OptionalCloudAIService.h"
#include "Features/AI/ThermalAIPauseService.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Assistant/AssistantViewModel.h"
#include "Features/Assistant/ChatLibraryService.h"
#include "Features/Assistant/SavedPromptService.h"
#include "Features/Privacy/InjectionLogStore.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Features/Retrieval/RAGEngine.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

class NoteStore;
class PrivacyStats;

/// One window's models and its assistant, from the downloads to the conversation. Nothing here loads a model: that
/// waits for the first question.
struct AssistantServices : Pinned {
    AssistantServices(RecordStore& store, SettingsStore& settings, UserDefaults& defaults, PrivacyStats& stats,
                      NetworkTransparencyLog& networkLog, NoteStore& notes, const Path& modelsDirectory)
        : privacy(settings, defaults),
          modelManager(settings, modelsDirectory),
          networkAI(settings, networkLog),
          cloudAI(privacy, settings, networkLog),
          injectionLog(store),
          memory(store, settings),
          conversations(store, settings),
          savedPrompts(store),
          chatLibrary(conversations, defaults),
          originalPages(settings, stats, networkLog),
          vectors(store),
          rag(vectors, sentenceEmbeddings(), settings),
          llm({.privacy = privacy,
               .settings = settings,
               .modelManager = modelManager,
               .injectionLog = &injectionLog,
               .memory = &memory,
               .networkAI = &networkAI,
               .cloudAI = &cloudAI}),
          assistant({llm, settings, conversations, notes, memory, savedPrompts, originalPages, rag}),
          thermal(settings) {}

    PrivacyManager privacy;
    ModelManager modelManager;
    LocalNetworkInferenceService networkAI;
    OptionalCloudAIService cloudAI;
    InjectionLogStore injectionLog;
    MemoryStore memory;
    ConversationStore conversations;
    SavedPromptService savedPrompts;
    ChatLibraryService chatLibrary;
    OriginalPageRetriever originalPages;
    VectorStore vectors;
    RAGEngine rag;
    LocalLLMEngine llm;
    AssistantViewModel assistant;
    /// Why the assistant takes a lighter path now, if heat or the battery sends it there.
    ThermalAIPauseService thermal;
    /// Work that a sheet of the assistant starts and that goes on when the sheet closes, such as going to a cited
    /// passage. Last, so that it ends while the rest is whole.
    TaskScope tasks;
};

} // namespace Harnwick
