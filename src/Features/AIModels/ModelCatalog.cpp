#include "Features/AIModels/ModelCatalog.h"

#include "Core/Utilities/ByteCount.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Features/AIModels/Resources.h"
#include "Platform/Base/Containers.h"

namespace Harnwick {
namespace {

CatalogModel modelFrom(const JSON& row) {
    auto capabilities = ModelCapabilities::textAssistant();
    capabilities.toolCall = row.at("toolCall");
    return {
        .id = row.at("id"),
        .name = row.at("name"),
        .parameters = row.at("parameters"),
        .quantization = row.at("quantization"),
        .fileSizeBytes = row.at("fileSizeBytes"),
        .estimatedRAMBytes = row.at("estimatedRAMBytes"),
        .recommendedDevice = row.at("recommendedDevice"),
        .license = row.at("license"),
        .downloadURL = row.at("downloadURL").get<URL>(),
        .roleHint = row.at("roleHint").get<ModelRole>(),
        .capabilities = capabilities,
        .contextLength = row.at("contextLength"),
        .sha256 = row.at("sha256").get<std::string>(),
        .macOnly = row.at("macOnly"),
        .minimumPhysicalMemoryBytes = row.at("minimumPhysicalMemoryBytes"),
        .hybridThinking = row.at("hybridThinking"),
    };
}

} // namespace

std::string CatalogModel::fileSizeLabel() const {
    return ByteCount::string(fileSizeBytes);
}

std::string CatalogModel::ramLabel() const {
    return ByteCount::string(estimatedRAMBytes);
}

ModelDescriptor CatalogModel::descriptor() const {
    return {.id = id,
            .displayName = name,
            .capabilities = capabilities,
            .contextLength = contextLength,
            .quantization = quantization,
            .estimatedRAMBytes = estimatedRAMBytes,
            .storageBytes = fileSizeBytes,
            .parameters = parameters};
}

const std::vector<CatalogModel>& ModelCatalog::items() {
    static const auto models = mapped(JSON::parse(Resources::Catalog_json()), modelFrom);
    return models;
}

const CatalogModel* ModelCatalog::item(std::string_view id) {
    const auto found = std::ranges::find(items(), id, &CatalogModel::id);
    return found == items().end() ? nullptr : &*found;
}

std::vector<CatalogModel> ModelCatalog::offeredItems() {
    return filtered(items(),
                    [device = DeviceCapabilities::memory()](const auto& model) { return device.canOffer(model); });
}

} // namespace Harnwick
