#pragma once

#include "Core/Settings/SettingsStore.h"
#include "Features/LibraryIndex/LibraryIndexService.h"
#include "Features/LibraryIndex/SemanticPageSearchService.h"
#include "Features/LibraryIndex/SemanticSearchService.h"
#include "Features/PDF/PDFIntelligenceService.h"
#include "Features/ScreenText/ChartVisionService.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

/// One window's search by meaning, of the library, of the history and of the open page, its reading of PDF files, and
/// its reading of the screen.
struct LibraryIndexServices : Pinned {
    explicit LibraryIndexServices(LibraryIndexService::Services services)
        : libraryIndex(readingPDFs(services)),
          semantic(services.rag, services.settings),
          rag_(services.rag),
          settings_(services.settings) {
        runs_.spawn(updateStoredVectors());
    }

    PDFIntelligenceService pdf;
    LibraryIndexService libraryIndex;
    SemanticSearchService semantic;
    SemanticPageSearchService semanticPage;
    VisionAnalysisService vision;
    ChartVisionService chartVision{vision};
    /// Shows a passage of the open page. It goes on after the screen that asked for it closes, until the window does.
    TaskScope passageJumps;

    /// A run of the library index that goes on when the caller stops waiting, until the window closes.
    Task<std::size_t> indexLibrary(bool isPrivate) {
        co_return co_await suspend<std::size_t>([this, isPrivate](const Continuation<std::size_t>& done) {
            runs_.spawn([this, isPrivate, done]() -> Task<> {
                try {
                    if (!isPrivate && settings_.storeEmbeddings.get())
                        co_await rag_.reembedStored();
                    done.resume(co_await libraryIndex.ingestLibrary(isPrivate));
                } catch (const std::exception&) {
                    done.fail(std::current_exception());
                }
            });
        });
    }

private:
    LibraryIndexService::Services readingPDFs(LibraryIndexService::Services services) const {
        services.readPDF = [&pdf = pdf](Path path) { return pdf.readText(std::move(path)); };
        return services;
    }

    /// What another model embedded, embedded again with the installed one; without the model, it waits for the next
    /// run of the library index.
    Task<> updateStoredVectors() {
        if (!settings_.storeEmbeddings.get())
            co_return;
        try {
            co_await rag_.reembedStored();
        } catch (const std::exception&) {
        }
    }

    RAGEngine& rag_;
    const SettingsStore& settings_;
    TaskScope runs_;
};

} // namespace Harnwick
