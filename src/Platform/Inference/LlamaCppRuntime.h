#pragma once

#include "Platform/Async/Background.h"
#include "Platform/Inference/LanguageModel.h"
#include "Platform/Inference/ModelContext.h"
#include "Platform/Storage/File.h"

namespace Harnwick {

/// Keeps the one language model of the process, and the thread on which all work with it takes its turn.
/// No call waits for that thread.
class LlamaCppRuntime : Pinned {
public:
    /// Gives the model of `file`, in place of any other; null when the file cannot be loaded.
    using LoadModel = std::function<const LanguageModel*(const Path& file)>;

    static LlamaCppRuntime& shared();

    /// Runs `job`, which must not throw, after those before it. A model that it loads stays for the next job.
    void post(std::function<void(const LoadModel&)> job);

    void unload();
    void unloadIfPath(Path file);

    /// False until a model has been put on one.
    bool usesGPU() const { return usesGPU_; }

    // From inside a job: the context of the last generation under `key`, so that the next one of the same key, such
    // as a later turn of one agent task, need not read their shared beginning again.
    std::unique_ptr<ModelContext> takeContext(const std::string& key, ModelContext::Options options);
    void keepContext(std::string key, std::unique_ptr<ModelContext> context);
    /// Frees a kept context, after the jobs before.
    void releaseContext();

private:
    LlamaCppRuntime() = default;

    const LanguageModel* loadModel(const Path& file);
    void freeModel();

    std::unique_ptr<LanguageModel> model_;
    Path loadedPath_;
    std::string keptKey_;
    std::unique_ptr<ModelContext> kept_;
    std::atomic<bool> usesGPU_ = false;
    WorkQueue queue_;
};

} // namespace Harnwick
