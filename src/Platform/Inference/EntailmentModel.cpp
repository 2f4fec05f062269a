#include "Platform/Inference/EntailmentModel.h"

#include "Platform/Device/Device.h"
#include "Platform/Inference/Handles.h"
#include "Platform/Inference/Llama.h"

#include <ggml-alloc.h>
#include <ggml-backend.h>
#include <ggml-cpu.h>
#include <ggml.h>
#include <gguf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <mutex>
#include <numeric>
#include <optional>

namespace Harnwick {
namespace {

constexpr std::size_t maximumTokens = 512;
/// Far more than 512 tokens take; it spares cutting the rest of a huge text.
constexpr std::size_t maximumBytes = 16'384;
/// Padded tokens of one pass at most. Pairs of about the same length share a pass, which reads the weights once.
constexpr std::size_t tokensAPass = 2048;
/// And scores of attention, of each head, at most: those of one pair of the longest.
constexpr std::size_t scoresAPass = maximumTokens * maximumTokens;
/// The nodes of a graph of so many layers, some fifty a layer, with room to spare.
constexpr std::size_t graphNodes(std::size_t layers) {
    return 128 * layers + 256;
}

struct FreeGGML {
    void operator()(gguf_context* context) const { gguf_free(context); }
    void operator()(ggml_context* context) const { ggml_free(context); }
    void operator()(ggml_backend* backend) const { ggml_backend_free(backend); }
    void operator()(ggml_backend_buffer* buffer) const { ggml_backend_buffer_free(buffer); }
    void operator()(ggml_gallocr* allocator) const { ggml_gallocr_free(allocator); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeGGML>;

/// A context for the tensors of a graph, whose memory the allocator gives later.
Owned<ggml_context> graphContext(std::size_t nodes) {
    const auto size = ggml_tensor_overhead() * nodes + ggml_graph_overhead_custom(nodes, false);
    return Owned<ggml_context>(ggml_init({.mem_size = size, .mem_buffer = nullptr, .no_alloc = true}));
}

std::optional<std::uint32_t> unsignedValue(const gguf_context* metadata, const char* name) {
    const auto key = gguf_find_key(metadata, name);
    if (key < 0 || gguf_get_kv_type(metadata, key) != GGUF_TYPE_UINT32)
        return std::nullopt;
    return gguf_get_val_u32(metadata, key);
}

std::optional<float> floatValue(const gguf_context* metadata, const char* name) {
    const auto key = gguf_find_key(metadata, name);
    if (key < 0 || gguf_get_kv_type(metadata, key) != GGUF_TYPE_FLOAT32)
        return std::nullopt;
    return gguf_get_val_f32(metadata, key);
}

/// The model's shape, as its file gives it.
struct Shape {
    int layers = 0;
    int heads = 0;
    int hidden = 0;
    int feedForward = 0;
    float epsilon = 0;
    int buckets = 0;          ///< Of relative positions, on each side.
    int farthestPosition = 0; ///< The distance that the last bucket stands for.
    /// Where each label is among the outputs.
    int entailment = 0, neutral = 0, contradiction = 0;

    static std::optional<Shape> read(const gguf_context* metadata) {
        const auto architecture = gguf_find_key(metadata, "general.architecture");
        if (architecture < 0 || gguf_get_kv_type(metadata, architecture) != GGUF_TYPE_STRING ||
            std::string_view(gguf_get_val_str(metadata, architecture)) != "bert")
            return std::nullopt;
        const auto layers = unsignedValue(metadata, "bert.block_count");
        const auto heads = unsignedValue(metadata, "bert.attention.head_count");
        const auto hidden = unsignedValue(metadata, "bert.embedding_length");
        const auto feedForward = unsignedValue(metadata, "bert.feed_forward_length");
        const auto epsilon = floatValue(metadata, "bert.attention.layer_norm_epsilon");
        const auto buckets = unsignedValue(metadata, "deberta.position_buckets");
        const auto farthest = unsignedValue(metadata, "deberta.max_relative_positions");
        if (!layers || !heads || !hidden || !feedForward || !epsilon || !buckets || !farthest)
            return std::nullopt;
        if (*layers == 0 || *layers > 64 || *heads == 0 || *hidden % *heads != 0 || *hidden > 8192 ||
            *feedForward > 65536 || *buckets < 2 || *buckets > 4096 || *farthest <= *buckets / 2 + 1 ||
            *farthest > 65536)
            return std::nullopt;
        Shape shape{.layers = static_cast<int>(*layers),
                    .heads = static_cast<int>(*heads),
                    .hidden = static_cast<int>(*hidden),
                    .feedForward = static_cast<int>(*feedForward),
                    .epsilon = *epsilon,
                    .buckets = static_cast<int>(*buckets),
                    .farthestPosition = static_cast<int>(*farthest)};

        const auto labels = gguf_find_key(metadata, "deberta.labels");
        if (labels < 0 || gguf_get_kv_type(metadata, labels) != GGUF_TYPE_ARRAY ||
            gguf_get_arr_type(metadata, labels) != GGUF_TYPE_STRING || gguf_get_arr_n(metadata, labels) != 3)
            return std::nullopt;
        std::array<int*, 3> slots = {&shape.entailment, &shape.neutral, &shape.contradiction};
        constexpr std::array<std::string_view, 3> names = {"entailment", "neutral", "contradiction"};
        for (std::size_t label = 0; label < names.size(); ++label) {
            int index = 0;
            while (index < 3 && gguf_get_arr_str(metadata, labels, index) != names[label])
                ++index;
            if (index == 3)
                return std::nullopt;
            *slots[label] = index;
        }
        return shape;
    }

    int headSize() const { return hidden / heads; }

    /// The bucket of the distance from one token to another, which grows with the logarithm of the distance past half
    /// the buckets.
    int bucket(int distance) const {
        const int middle = buckets / 2;
        const int length = std::abs(distance);
        if (length <= middle)
            return distance;
        const float far = std::ceil(std::log(static_cast<float>(length) / static_cast<float>(middle)) /
                                    std::log(static_cast<float>(farthestPosition - 1) / static_cast<float>(middle)) *
                                    static_cast<float>(middle - 1)) +
                          static_cast<float>(middle);
        return distance < 0 ? -static_cast<int>(far) : static_cast<int>(far);
    }

    /// The row of the relative embeddings for a distance.
    int relativeRow(int distance) const { return std::clamp(bucket(distance) + buckets, 0, 2 * buckets - 1); }
};

struct Layer {
    ggml_tensor *query, *queryBias, *key, *keyBias, *value, *valueBias;
    ggml_tensor *output, *outputBias, *outputNorm, *outputNormBias;
    ggml_tensor *up, *upBias, *down, *downBias, *norm, *normBias;
    /// The projections of the relative embeddings, [head size, 2 × buckets, heads]: they depend on no text.
    ggml_tensor *positionQueries, *positionKeys;
};

} // namespace

struct EntailmentModel::Weights {
    Shape shape;
    Owned<ggml_backend> backend;
    Owned<ggml_context> tensors;
    Owned<ggml_backend_buffer> buffer;
    Owned<ggml_context> positionTensors;
    Owned<ggml_backend_buffer> positionBuffer;
    Owned<ggml_gallocr> allocator;
    Llama::Owned<llama_model> vocabulary;

    ggml_tensor *words, *wordsNorm, *wordsNormBias, *relative, *relativeNorm, *relativeNormBias;
    ggml_tensor *pooler, *poolerBias, *classifier, *classifierBias;
    std::vector<Layer> layers;
    std::mutex turn;

    /// False when the file lacks a tensor of the shape that the model wants.
    bool findTensors() {
        const auto h = shape.hidden;
        const auto find = [&](const std::string& name, std::array<std::int64_t, 2> sizes, bool mayBeQuantized) {
            auto* tensor = ggml_get_tensor(tensors.get(), name.c_str());
            if (!tensor || tensor->ne[0] != sizes[0] || tensor->ne[1] != sizes[1] || tensor->ne[2] != 1 ||
                tensor->ne[3] != 1)
                return static_cast<ggml_tensor*>(nullptr);
            const bool fitting = tensor->type == GGML_TYPE_F32 ||
                                 (mayBeQuantized && (tensor->type == GGML_TYPE_Q8_0 || tensor->type == GGML_TYPE_F16));
            return fitting ? tensor : nullptr;
        };
        const auto vector = [&](const std::string& name, std::int64_t size) { return find(name, {size, 1}, false); };
        const auto matrix = [&](const std::string& name, std::int64_t columns, std::int64_t rows) {
            return find(name, {columns, rows}, true);
        };
        words = ggml_get_tensor(tensors.get(), "token_embd.weight");
        if (!words || words->ne[0] != h || words->ne[2] != 1 || ggml_n_dims(words) != 2 ||
            (words->type != GGML_TYPE_Q8_0 && words->type != GGML_TYPE_F16 && words->type != GGML_TYPE_F32))
            return false;
        wordsNorm = vector("token_embd_norm.weight", h);
        wordsNormBias = vector("token_embd_norm.bias", h);
        relative = find("rel_embd.weight", {h, 2 * shape.buckets}, false);
        relativeNorm = vector("rel_embd_norm.weight", h);
        relativeNormBias = vector("rel_embd_norm.bias", h);
        pooler = matrix("pooler.weight", h, h);
        poolerBias = vector("pooler.bias", h);
        classifier = matrix("classifier.weight", h, 3);
        classifierBias = vector("classifier.bias", 3);
        bool complete = wordsNorm && wordsNormBias && relative && relativeNorm && relativeNormBias && pooler &&
                        poolerBias && classifier && classifierBias;
        for (int number = 0; number < shape.layers && complete; ++number) {
            const auto name = [&](const char* part) { return "blk." + std::to_string(number) + "." + part; };
            const auto f = shape.feedForward;
            Layer layer{.query = matrix(name("attn_q.weight"), h, h),
                        .queryBias = vector(name("attn_q.bias"), h),
                        .key = matrix(name("attn_k.weight"), h, h),
                        .keyBias = vector(name("attn_k.bias"), h),
                        .value = matrix(name("attn_v.weight"), h, h),
                        .valueBias = vector(name("attn_v.bias"), h),
                        .output = matrix(name("attn_output.weight"), h, h),
                        .outputBias = vector(name("attn_output.bias"), h),
                        .outputNorm = vector(name("attn_output_norm.weight"), h),
                        .outputNormBias = vector(name("attn_output_norm.bias"), h),
                        .up = matrix(name("ffn_up.weight"), h, f),
                        .upBias = vector(name("ffn_up.bias"), f),
                        .down = matrix(name("ffn_down.weight"), f, h),
                        .downBias = vector(name("ffn_down.bias"), h),
                        .norm = vector(name("layer_output_norm.weight"), h),
                        .normBias = vector(name("layer_output_norm.bias"), h),
                        .positionQueries = nullptr,
                        .positionKeys = nullptr};
            const std::array parts = {layer.query,      layer.queryBias,      layer.key,    layer.keyBias,
                                      layer.value,      layer.valueBias,      layer.output, layer.outputBias,
                                      layer.outputNorm, layer.outputNormBias, layer.up,     layer.upBias,
                                      layer.down,       layer.downBias,       layer.norm,   layer.normBias};
            complete = std::ranges::all_of(parts, [](auto* part) { return part != nullptr; });
            layers.push_back(layer);
        }
        return complete;
    }

    /// Reads every tensor's bytes from the file; false when it ends too soon.
    bool readTensors(const Path& file, const gguf_context* metadata) {
        std::ifstream stream(file, std::ios::binary);
        std::vector<char> bytes;
        for (int64_t index = 0; index < gguf_get_n_tensors(metadata); ++index) {
            auto* tensor = ggml_get_tensor(tensors.get(), gguf_get_tensor_name(metadata, index));
            const auto size = ggml_nbytes(tensor);
            if (gguf_get_tensor_size(metadata, index) != size)
                return false;
            bytes.resize(size);
            stream.seekg(
                static_cast<std::streamoff>(gguf_get_data_offset(metadata) + gguf_get_tensor_offset(metadata, index)));
            if (!stream.read(bytes.data(), static_cast<std::streamsize>(size)))
                return false;
            ggml_backend_tensor_set(tensor, bytes.data(), 0, size);
        }
        return true;
    }

    ggml_tensor* normalized(ggml_context* context, ggml_tensor* values, ggml_tensor* weight, ggml_tensor* bias) const {
        return ggml_add(context, ggml_mul(context, ggml_norm(context, values, shape.epsilon), weight), bias);
    }

    static ggml_tensor* linear(ggml_context* context, ggml_tensor* values, ggml_tensor* weight, ggml_tensor* bias) {
        return ggml_add(context, ggml_mul_mat(context, weight, values), bias);
    }

    /// Projects the normalised relative embeddings through each layer's queries and keys, once, into tensors of their
    /// own laid out a head at a time.
    bool projectPositions(int threads) {
        const auto rows = 2 * shape.buckets;
        const auto size = shape.headSize();
        positionTensors.reset(ggml_init(
            {.mem_size = ggml_tensor_overhead() * 2 * layers.size(), .mem_buffer = nullptr, .no_alloc = true}));
        for (auto& layer : layers) {
            layer.positionQueries = ggml_new_tensor_3d(positionTensors.get(), GGML_TYPE_F32, size, rows, shape.heads);
            layer.positionKeys = ggml_new_tensor_3d(positionTensors.get(), GGML_TYPE_F32, size, rows, shape.heads);
        }
        positionBuffer.reset(ggml_backend_alloc_ctx_tensors(positionTensors.get(), backend.get()));
        if (!positionBuffer)
            return false;

        auto context = graphContext(graphNodes(layers.size()));
        auto* graph = ggml_new_graph_custom(context.get(), graphNodes(layers.size()), false);
        auto* embeddings = normalized(context.get(), relative, relativeNorm, relativeNormBias);
        const auto headFirst = [&](ggml_tensor* projected) {
            // [hidden, rows] → [head size, rows, heads]
            auto* split = ggml_reshape_3d(context.get(), projected, size, shape.heads, rows);
            return ggml_cont(context.get(), ggml_permute(context.get(), split, 0, 2, 1, 3));
        };
        for (const auto& layer : layers) {
            ggml_build_forward_expand(
                graph,
                ggml_cpy(context.get(), headFirst(linear(context.get(), embeddings, layer.query, layer.queryBias)),
                         layer.positionQueries));
            ggml_build_forward_expand(
                graph, ggml_cpy(context.get(), headFirst(linear(context.get(), embeddings, layer.key, layer.keyBias)),
                                layer.positionKeys));
        }
        return compute(graph, threads);
    }

    bool compute(ggml_cgraph* graph, int threads) {
        if (!ggml_gallocr_alloc_graph(allocator.get(), graph))
            return false;
        ggml_backend_cpu_set_n_threads(backend.get(), std::clamp(threads, 1, 256));
        return ggml_backend_graph_compute(backend.get(), graph) == GGML_STATUS_SUCCESS;
    }

    /// The tokens of a pair: the first token, the premise, a separator, the hypothesis and a separator.
    std::vector<llama_token> tokensOf(const std::string& premise, const std::string& hypothesis) const {
        const auto cut = [](const std::string& text) { return std::string_view(text).substr(0, maximumBytes); };
        // Each comes between the first token and a separator.
        auto tokens = Llama::tokenize(vocabulary.get(), cut(premise), Llama::ControlTokens::plainText);
        auto second = Llama::tokenize(vocabulary.get(), cut(hypothesis), Llama::ControlTokens::plainText);
        if (tokens.size() < 2 || second.size() < 2)
            return {};
        second.erase(second.begin());
        // A hypothesis too long for any premise keeps its start, and the premise a token.
        if (second.size() > maximumTokens - 3)
            second.erase(second.begin() + static_cast<std::ptrdiff_t>(maximumTokens - 4), second.end() - 1);
        if (tokens.size() + second.size() > maximumTokens)
            tokens.erase(tokens.end() - static_cast<std::ptrdiff_t>(tokens.size() + second.size() - maximumTokens) - 1,
                         tokens.end() - 1);
        tokens.insert(tokens.end(), second.begin(), second.end());
        return tokens;
    }

    /// The probabilities of the labels for sequences of tokens, padded to the longest.
    std::vector<Entailment> run(const std::vector<const std::vector<llama_token>*>& sequences, int threads) {
        const auto count = static_cast<int>(sequences.size());
        const auto length = static_cast<int>(
            std::ranges::max(sequences, {}, [](const auto* tokens) { return tokens->size(); })->size());
        const auto heads = shape.heads;
        const auto size = shape.headSize();
        const auto hidden = shape.hidden;

        auto owned = graphContext(graphNodes(layers.size()));
        auto* context = owned.get();
        auto* graph = ggml_new_graph_custom(context, graphNodes(layers.size()), false);

        auto* tokens = ggml_new_tensor_1d(context, GGML_TYPE_I32, static_cast<std::int64_t>(length) * count);
        ggml_set_input(tokens);
        // Keys past a sequence's end are left out of its attention. So the padding needs no other mask: nothing reads
        // what attention makes of it, and each token is normalised by itself.
        auto* mask = ggml_new_tensor_4d(context, GGML_TYPE_F32, length, length, 1, count);
        ggml_set_input(mask);
        // Only the relative positions that tokens this far apart reach, and a few more: ggml multiplies by a matrix of
        // 512 rows three times as fast as by one of 511.
        const int reach = std::min(std::abs(shape.bucket(length - 1)), shape.buckets - 1);
        const int span = std::min((2 * reach + 1 + 15) / 16 * 16, 2 * shape.buckets);
        const int firstRow = std::clamp(shape.buckets - reach, 0, 2 * shape.buckets - span);
        const auto gathered = static_cast<std::int64_t>(length) * length * heads * count;
        auto* fromQueries = ggml_new_tensor_1d(context, GGML_TYPE_I32, gathered);
        ggml_set_input(fromQueries);
        auto* fromKeys = ggml_new_tensor_1d(context, GGML_TYPE_I32, gathered);
        ggml_set_input(fromKeys);

        auto* states = normalized(context, ggml_get_rows(context, words, tokens), wordsNorm, wordsNormBias);
        const auto headFirst = [&](ggml_tensor* projected) {
            // [hidden, tokens] → [head size, length, heads, sequences]
            auto* split = ggml_reshape_4d(context, projected, size, heads, length, count);
            return ggml_permute(context, split, 0, 2, 1, 3);
        };
        const auto positions = [&](ggml_tensor* projections) {
            return ggml_view_3d(context, projections, size, span, heads, projections->nb[1], projections->nb[2],
                                static_cast<std::size_t>(firstRow) * projections->nb[1]);
        };
        const auto gather = [&](ggml_tensor* scores, ggml_tensor* indices) {
            auto* flat = ggml_reshape_2d(context, scores, 1, ggml_nelements(scores));
            return ggml_reshape_4d(context, ggml_get_rows(context, flat, indices), length, length, heads, count);
        };
        for (const auto& layer : layers) {
            auto* queries = ggml_cont(context, headFirst(linear(context, states, layer.query, layer.queryBias)));
            auto* keys = ggml_cont(context, headFirst(linear(context, states, layer.key, layer.keyBias)));
            // [length, head size, heads, sequences], for the weighted sum.
            auto* split = ggml_reshape_4d(context, linear(context, states, layer.value, layer.valueBias), size, heads,
                                          length, count);
            auto* values = ggml_cont(context, ggml_permute(context, split, 1, 2, 0, 3));

            // [key, query, head, sequence]: content to content, content to position, position to content.
            auto* scores = ggml_mul_mat(context, keys, queries);
            auto* byQueries = ggml_mul_mat(context, positions(layer.positionKeys), queries);
            auto* byKeys = ggml_mul_mat(context, positions(layer.positionQueries), keys);
            scores = ggml_add(context, scores, gather(byQueries, fromQueries));
            scores = ggml_add(context, scores, gather(byKeys, fromKeys));
            auto* weights =
                ggml_soft_max_ext(context, scores, mask, 1.0F / std::sqrt(static_cast<float>(size * 3)), 0.0F);
            // [head size, query, head, sequence] → [hidden, tokens]
            auto* attended = ggml_mul_mat(context, values, weights);
            attended = ggml_cont(context, ggml_permute(context, attended, 0, 2, 1, 3));
            attended = ggml_reshape_2d(context, attended, hidden, static_cast<std::int64_t>(length) * count);

            auto* attention = normalized(
                context, ggml_add(context, linear(context, attended, layer.output, layer.outputBias), states),
                layer.outputNorm, layer.outputNormBias);
            auto* up = ggml_gelu_erf(context, linear(context, attention, layer.up, layer.upBias));
            states = normalized(context, ggml_add(context, linear(context, up, layer.down, layer.downBias), attention),
                                layer.norm, layer.normBias);
        }
        auto* first = ggml_cont(
            context, ggml_view_2d(context, states, hidden, count, static_cast<std::size_t>(length) * states->nb[1], 0));
        auto* pooled = ggml_gelu_erf(context, linear(context, first, pooler, poolerBias));
        auto* probabilities = ggml_soft_max(context, linear(context, pooled, classifier, classifierBias));
        ggml_set_output(probabilities);
        ggml_build_forward_expand(graph, probabilities);
        if (!ggml_gallocr_alloc_graph(allocator.get(), graph))
            return {};

        std::vector<std::int32_t> ids(static_cast<std::size_t>(length) * count, 0);
        std::vector<float> masked(static_cast<std::size_t>(length) * length * count, 0.0F);
        for (int sequence = 0; sequence < count; ++sequence) {
            const auto& each = *sequences[static_cast<std::size_t>(sequence)];
            std::ranges::copy(each, ids.begin() + static_cast<std::ptrdiff_t>(sequence) * length);
            for (int query = 0; query < length; ++query) {
                auto* row = masked.data() + (static_cast<std::size_t>(sequence) * length + query) * length;
                std::fill(row + each.size(), row + length, -INFINITY);
            }
        }
        // Score [key, query] is content-to-position at the query's row and position-to-content at the key's, each at
        // the column of the distance from the query to the key.
        std::vector<std::int32_t> byQuery(static_cast<std::size_t>(gathered));
        std::vector<std::int32_t> byKey(static_cast<std::size_t>(gathered));
        std::vector<std::int32_t> columns(static_cast<std::size_t>(2 * length - 1));
        for (int distance = 1 - length; distance < length; ++distance)
            columns[static_cast<std::size_t>(distance + length - 1)] =
                std::clamp(shape.relativeRow(distance) - firstRow, 0, span - 1);
        std::size_t at = 0;
        for (int matrix = 0; matrix < heads * count; ++matrix) {
            const auto base = static_cast<std::int64_t>(matrix) * length;
            for (int query = 0; query < length; ++query) {
                for (int key = 0; key < length; ++key, ++at) {
                    const auto column = columns[static_cast<std::size_t>(query - key + length - 1)];
                    byQuery[at] = static_cast<std::int32_t>((base + query) * span + column);
                    byKey[at] = static_cast<std::int32_t>((base + key) * span + column);
                }
            }
        }
        ggml_backend_tensor_set(tokens, ids.data(), 0, ggml_nbytes(tokens));
        ggml_backend_tensor_set(mask, masked.data(), 0, ggml_nbytes(mask));
        ggml_backend_tensor_set(fromQueries, byQuery.data(), 0, ggml_nbytes(fromQueries));
        ggml_backend_tensor_set(fromKeys, byKey.data(), 0, ggml_nbytes(fromKeys));
        ggml_backend_cpu_set_n_threads(backend.get(), std::clamp(threads, 1, 256));
        if (ggml_backend_graph_compute(backend.get(), graph) != GGML_STATUS_SUCCESS)
            return {};

        std::vector<float> output(static_cast<std::size_t>(3) * count);
        ggml_backend_tensor_get(probabilities, output.data(), 0, ggml_nbytes(probabilities));
        std::vector<Entailment> judged;
        for (int sequence = 0; sequence < count; ++sequence) {
            const auto* row = output.data() + static_cast<std::ptrdiff_t>(sequence) * 3;
            judged.push_back({.entailment = row[shape.entailment],
                              .neutral = row[shape.neutral],
                              .contradiction = row[shape.contradiction]});
        }
        return judged;
    }
};

EntailmentModel::EntailmentModel(std::unique_ptr<Weights> weights) : weights_(std::move(weights)) {}
EntailmentModel::~EntailmentModel() = default;

std::unique_ptr<EntailmentModel> EntailmentModel::load(const Path& file) {
    ggml_context* tensors = nullptr;
    const Owned<gguf_context> metadata(gguf_init_from_file(file.c_str(), {.no_alloc = true, .ctx = &tensors}));
    auto weights = std::make_unique<Weights>();
    weights->tensors.reset(tensors);
    if (!metadata)
        return nullptr;
    auto shape = Shape::read(metadata.get());
    if (!shape)
        return nullptr;
    weights->shape = *shape;
    if (!weights->findTensors())
        return nullptr;
    // The file must hold every tensor's bytes.
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(file, error);
    std::size_t end = gguf_get_data_offset(metadata.get());
    for (int64_t index = 0; index < gguf_get_n_tensors(metadata.get()); ++index)
        end = std::max(end, gguf_get_data_offset(metadata.get()) + gguf_get_tensor_offset(metadata.get(), index) +
                                gguf_get_tensor_size(metadata.get(), index));
    if (error || fileSize < end)
        return nullptr;

    weights->backend.reset(ggml_backend_cpu_init());
    if (!weights->backend)
        return nullptr;
    weights->buffer.reset(ggml_backend_alloc_ctx_tensors(weights->tensors.get(), weights->backend.get()));
    if (!weights->buffer || !weights->readTensors(file, metadata.get()))
        return nullptr;
    weights->allocator.reset(ggml_gallocr_new(ggml_backend_get_default_buffer_type(weights->backend.get())));
    // No more threads than the cores that are free: ggml's threads wait for each other by spinning.
    if (!weights->projectPositions(std::min(Device::freeProcessors(), 4)))
        return nullptr;
    weights->vocabulary.reset(Llama::loadVocabulary(file));
    if (!weights->vocabulary ||
        llama_vocab_n_tokens(llama_model_get_vocab(weights->vocabulary.get())) > weights->words->ne[1])
        return nullptr;
    return std::unique_ptr<EntailmentModel>(new EntailmentModel(std::move(weights)));
}

std::vector<std::int32_t> EntailmentModel::tokens(const std::string& premise, const std::string& hypothesis) const {
    return weights_->tokensOf(premise, hypothesis);
}

std::vector<Entailment>
EntailmentModel::judge(std::span<const std::pair<std::string, std::string>> premiseAndHypothesis, int threads) {
    std::lock_guard lock(weights_->turn);
    std::vector<std::vector<llama_token>> tokens;
    for (const auto& [premise, hypothesis] : premiseAndHypothesis)
        tokens.push_back(weights_->tokensOf(premise, hypothesis));
    // Pairs of about the same length share a pass, padded to the longest of them.
    std::vector<std::size_t> order(tokens.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, {}, [&](std::size_t index) { return tokens[index].size(); });

    std::vector<Entailment> judged(tokens.size(), Entailment{0, 0, 0});
    for (std::size_t start = 0; start < order.size();) {
        std::vector<const std::vector<llama_token>*> pass;
        std::size_t end = start;
        for (; end < order.size(); ++end) {
            const auto longest = std::max<std::size_t>(tokens[order[end]].size(), 1);
            const auto count = end - start + 1;
            if (end > start && (longest * count > tokensAPass || longest * longest * count > scoresAPass))
                break;
            pass.push_back(&tokens[order[end]]);
        }
        // A pair that could not be cut into tokens finds nothing.
        std::erase_if(pass, [](const auto* each) { return each->empty(); });
        if (!pass.empty()) {
            auto found = weights_->run(pass, threads);
            std::size_t next = 0;
            for (std::size_t index = start; index < end && next < found.size(); ++index) {
                if (!tokens[order[index]].empty())
                    judged[order[index]] = found[next++];
            }
        }
        start = end;
    }
    return judged;
}

} // namespace Harnwick
