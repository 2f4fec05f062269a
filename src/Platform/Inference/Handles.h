#pragma once

#include <memory>

struct llama_context;
struct llama_model;
struct llama_sampler;

namespace Harnwick::Llama {

struct Free {
    void operator()(llama_context*) const;
    void operator()(llama_model*) const;
    void operator()(llama_sampler*) const;
};

template <typename T>
using Owned = std::unique_ptr<T, Free>;

} // namespace Harnwick::Llama
