#include "Platform/Inference/Handles.h"

#include <llama.h>

namespace Harnwick::Llama {

void Free::operator()(llama_context* context) const {
    llama_free(context);
}

void Free::operator()(llama_model* model) const {
    llama_model_free(model);
}

void Free::operator()(llama_sampler* sampler) const {
    llama_sampler_free(sampler);
}

} // namespace Harnwick::Llama
