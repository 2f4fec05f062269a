#pragma once

#include "Features/AIModels/ModelDescriptor.h"

namespace Harnwick {

enum class ModelRole { default_, lightweight, reasoning, embedding };

constexpr auto casesOf(ModelRole) {
    using enum ModelRole;
    return std::to_array<Case<ModelRole>>({
        {default_, "default", "Default"},
        {lightweight, "lightweight", "Lightweight"},
        {reasoning, "reasoning", "Reasoning"},
        {embedding, "embedding", "Embedding"},
    });
}

/// A GGUF model that the user can download.
struct CatalogModel {
    /// Also the name of its files.
    std::string id;
    std::string name;
    std::string parameters;
    std::string quantization;
    /// Exact: a file of any other size is not this model.
    std::int64_t fileSizeBytes = 0;
    std::int64_t estimatedRAMBytes = 0;
    std::string recommendedDevice;
    std::string license;
    URL downloadURL;
    ModelRole roleHint = ModelRole::default_;
    ModelCapabilities capabilities = ModelCapabilities::textAssistant();
    std::int64_t contextLength = 0;
    std::optional<std::string> sha256;
    /// It takes a workstation.
    bool macOnly = false;
    std::int64_t minimumPhysicalMemoryBytes = 0;
    /// It reasons before it answers unless the prompt closes that section for it.
    bool hybridThinking = false;

    std::string fileSizeLabel() const;
    std::string ramLabel() const;
    ModelDescriptor descriptor() const;

    bool operator==(const CatalogModel&) const = default;
};

namespace ModelCatalog {

const std::vector<CatalogModel>& items();
/// Null when there is none.
const CatalogModel* item(std::string_view id);
/// Those for which this computer has the memory.
std::vector<CatalogModel> offeredItems();

} // namespace ModelCatalog

} // namespace Harnwick
