#include "Platform/Inference/LlamaCppRuntime.h"

#include <malloc.h>

namespace Harnwick {

LlamaCppRuntime& LlamaCppRuntime::shared() {
    // Never destroyed: a job may still be winding down while the process ends.
    static auto* const runtime = new LlamaCppRuntime;
    return *runtime;
}

void LlamaCppRuntime::post(std::function<void(const LoadModel&)> job) {
    queue_.post([this, job = std::move(job)] { job([this](const Path& file) { return loadModel(file); }); });
}

void LlamaCppRuntime::unload() {
    queue_.post([this] { freeModel(); });
}

void LlamaCppRuntime::unloadIfPath(Path file) {
    queue_.post([this, file = std::move(file)] {
        if (file == loadedPath_)
            freeModel();
    });
}

const LanguageModel* LlamaCppRuntime::loadModel(const Path& file) {
    if (!model_ || file != loadedPath_) {
        freeModel();
        model_ = LanguageModel::load(file);
        loadedPath_ = file;
        usesGPU_ = model_ && model_->isOnGPU();
    }
    return model_.get();
}

std::unique_ptr<ModelContext> LlamaCppRuntime::takeContext(const std::string& key, ModelContext::Options options) {
    auto context = std::exchange(kept_, nullptr);
    if (!context || key != keptKey_ || context->options().tokens != options.tokens ||
        context->options().threads != options.threads)
        return nullptr;
    return context;
}

void LlamaCppRuntime::keepContext(std::string key, std::unique_ptr<ModelContext> context) {
    keptKey_ = std::move(key);
    kept_ = std::move(context);
}

void LlamaCppRuntime::releaseContext() {
    queue_.post([this] {
        if (std::exchange(kept_, nullptr))
            malloc_trim(0);
    });
}

void LlamaCppRuntime::freeModel() {
    kept_.reset(); // It must not outlive its model.
    if (std::exchange(model_, nullptr))
        malloc_trim(0); // The vocabulary is many small blocks, which the allocator would keep.
}

} // namespace Harnwick
