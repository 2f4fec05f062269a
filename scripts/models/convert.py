"""Turns a BERT, XLM-RoBERTa, DeBERTa-v2, Llama or SmolLM3 checkpoint in safetensors into an 8-bit GGUF file (with
16-bit layers for DeBERTa).

llama.cpp's own converter knows every architecture but needs PyTorch, which is far larger than our two models.
"""

import base64
import json
import re

import gguf
import numpy as np


def read_json(path):
    return json.loads(path.read_text(encoding="utf-8"))


def read_tensors(folder, file_name="model.safetensors"):
    """Yields the name and the 32-bit values of each floating-point tensor."""
    data = np.memmap(folder / file_name, np.uint8, "r")
    start = 8 + int.from_bytes(data[:8], "little")
    for name, entry in json.loads(bytes(data[8:start])).items():
        if entry.get("dtype") not in ("F32", "BF16", "F16"):
            continue
        first, last = entry["data_offsets"]
        raw = data[start + first : start + last]
        if entry["dtype"] == "BF16":
            raw = raw.view("<u2").astype("<u4") << 16
        elif entry["dtype"] == "F16":
            raw = raw.view("<f2").astype("<f4")
        yield name, np.asarray(raw.view("<f4")).reshape(entry["shape"])


def read_checkpoint(folder):
    """The tensors of a checkpoint in one file, or in the shards that its index names."""
    index = folder / "model.safetensors.index.json"
    if not index.exists():
        yield from read_tensors(folder)
        return
    for shard in sorted(set(read_json(index)["weight_map"].values())):
        yield from read_tensors(folder, shard)


def read_vocabulary(folder, count=0):
    """Returns the tokens in the order of their numbers, at least `count` of them, and the set of the control tokens
    among them. Added tokens may lie past the vocabulary's own; numbers that no token has are given a name that no
    text spells."""
    tokenizer = read_json(folder / "tokenizer.json")
    numbers = dict(tokenizer["model"]["vocab"])
    numbers.update({token["content"]: token["id"] for token in tokenizer["added_tokens"]})
    tokens = [f"<|unused {number}|>" for number in range(max(count, max(numbers.values()) + 1))]
    for token, number in numbers.items():
        tokens[number] = token
    control = {token["content"] for token in tokenizer["added_tokens"]}
    return tokens, control | {token for token in tokens if token.startswith("<|unused ")}


def add_tokens(writer, tokens, control):
    writer.add_token_list(tokens)
    writer.add_token_types([gguf.TokenType.CONTROL if token in control else gguf.TokenType.NORMAL for token in tokens])


def precompiled_charsmap(normalizer):
    """The table of a sentencepiece normalizer, whether it stands alone or first in a sequence of normalizers."""
    for each in [normalizer, *normalizer.get("normalizers", [])]:
        if each["type"] == "Precompiled":
            return each["precompiled_charsmap"]
    raise ValueError("The tokenizer has no precompiled normalisation table")


def describe_unigram(writer, tokenizer, names=("<s>", "</s>", "<pad>")):
    """A sentencepiece vocabulary: pieces with scores, and the table that normalises text before it is cut. `names`
    are the tokens that begin and end a text, and the padding."""
    first, last, padding = names
    pieces = tokenizer["model"]["vocab"]
    special = {token["content"]: token["id"] for token in tokenizer["added_tokens"]}
    unknown = tokenizer["model"]["unk_id"]

    def kind(number, piece):
        if number == unknown:
            return gguf.TokenType.UNKNOWN
        return gguf.TokenType.CONTROL if piece in special else gguf.TokenType.NORMAL

    tokens = [piece for piece, _ in pieces]
    # Added tokens past the pieces, such as "<mask>", are never cut from a text.
    tokens += [f"[unused{number}]" for number in range(len(tokens), max(special.values()) + 1)]
    for piece, number in special.items():
        tokens[number] = piece
    scores = [score for _, score in pieces] + [0.0] * (len(tokens) - len(pieces))
    kinds = [kind(number, piece) for number, piece in enumerate(tokens)]
    kinds[len(pieces) :] = [gguf.TokenType.CONTROL if t in special else gguf.TokenType.UNUSED for t in tokens[len(pieces) :]]

    writer.add_tokenizer_model("t5")
    writer.add_token_list(tokens)
    writer.add_token_scores(scores)
    writer.add_token_types(kinds)
    writer.add_precompiled_charsmap(base64.b64decode(precompiled_charsmap(tokenizer["normalizer"])))
    writer.add_add_space_prefix(True)
    writer.add_remove_extra_whitespaces(True)
    writer.add_bos_token_id(special[first])
    writer.add_eos_token_id(special[last])
    writer.add_sep_token_id(special[last])
    writer.add_unk_token_id(unknown)
    writer.add_pad_token_id(special[padding])
    writer.add_add_bos_token(True)
    writer.add_add_eos_token(True)
    return len(tokens)


# The layer that some sentence models put after pooling, kept whole beside the model's tensors: llama.cpp has no such
# layer for a BERT and refuses a file with tensors that it does not use. SentenceEmbedder applies it.
DENSE_KEYS = ("sentence.dense.weight", "sentence.dense.bias", "sentence.dense.activation")
ACTIVATIONS = {"torch.nn.modules.activation.Tanh": "tanh", "torch.nn.modules.linear.Identity": "identity"}


def describe_sentence_model(writer, folder):
    """How the sentence model pools its tokens (the mean unless it says the first), and its dense layer if it has one."""
    pooling = folder / "1_Pooling" / "config.json"
    first_token = pooling.exists() and read_json(pooling).get("pooling_mode_cls_token", False)
    writer.add_pooling_type(gguf.PoolingType.CLS if first_token else gguf.PoolingType.MEAN)
    dense = folder / "2_Dense" / "config.json"
    if not dense.exists():
        return
    layer = dict(read_tensors(folder, "2_Dense/model.safetensors"))
    weight, bias = layer["linear.weight"], layer["linear.bias"]
    if weight.shape != (read_json(dense)["out_features"], read_json(dense)["in_features"]):
        raise ValueError("The dense layer's weights do not have the shape that its configuration gives")
    writer.add_array(DENSE_KEYS[0], weight.astype(np.float32).ravel().tolist())
    writer.add_array(DENSE_KEYS[1], bias.astype(np.float32).tolist())
    writer.add_string(DENSE_KEYS[2], ACTIVATIONS[read_json(dense)["activation_function"]])


def describe_letter_case(writer, normalizer):
    """llama.cpp folds a WordPiece text to lower case; SentenceEmbedder cuts the text itself for a vocabulary that keeps
    its case and accents."""
    lowercase = normalizer.get("lowercase", True)
    if not lowercase and normalizer.get("strip_accents"):
        raise ValueError("A tokenizer that keeps letter case but strips accents is not supported")
    writer.add_bool("sentence.tokenizer.lowercase", lowercase)


def describe_bert(writer, folder, config):
    writer.add_layer_norm_eps(config["layer_norm_eps"])
    writer.add_causal_attention(False)
    describe_sentence_model(writer, folder)
    writer.add_token_type_count(config["type_vocab_size"])

    tokenizer = read_json(folder / "tokenizer.json")
    if tokenizer["model"]["type"] == "Unigram":
        # The word table may have rows that no token uses; llama.cpp wants one row for each token.
        count = describe_unigram(writer, tokenizer)
        return (
            (name, values[:count] if name.endswith("word_embeddings.weight") else values)
            for name, values in read_tensors(folder)
            if not name.startswith("pooler.")
        )

    tokens, control = read_vocabulary(folder)
    describe_letter_case(writer, tokenizer["normalizer"])

    def respell(token):
        """WordPiece marks the pieces that continue a word; llama.cpp marks the piece that starts one."""
        if token in control:
            return token
        return token[2:] if token.startswith("##") else "▁" + token

    writer.add_tokenizer_model("bert")
    add_tokens(writer, [respell(token) for token in tokens], control)
    writer.add_bos_token_id(tokens.index("[CLS]"))
    writer.add_sep_token_id(tokens.index("[SEP]"))
    writer.add_unk_token_id(tokens.index("[UNK]"))
    writer.add_pad_token_id(tokens.index("[PAD]"))
    return ((name, values) for name, values in read_tensors(folder) if not name.startswith("pooler."))


def describe_xlm_roberta(writer, folder, config):
    """BERT with positions that count from after the padding token's number, so their table's first rows go unused."""
    unused = config["pad_token_id"] + 1
    return (
        (name, values[unused:] if name.endswith("position_embeddings.weight") else values)
        for name, values in describe_bert(writer, folder, config)
    )


def describe_llama(writer, folder, config):
    """Llama, and SmolLM3, a Llama whose every fourth layer leaves positions out: llama.cpp knows which."""
    heads, key_heads = config["num_attention_heads"], config["num_key_value_heads"]
    writer.add_head_count_kv(key_heads)
    writer.add_layer_norm_rms_eps(config["rms_norm_eps"])
    writer.add_rope_freq_base(config["rope_theta"])
    writer.add_rope_dimension_count(config["hidden_size"] // heads)

    writer.add_tokenizer_model("gpt2")
    # SmolLM3 cuts text as Llama 3 does.
    writer.add_tokenizer_pre("llama-bpe" if config["model_type"] == "smollm3" else "smollm")
    add_tokens(writer, *read_vocabulary(folder, config["vocab_size"]))
    gguf.SpecialVocab(folder, load_merges=True).add_to_gguf(writer, quiet=True)
    writer.add_add_bos_token(False)

    def reorder(name, values):
        """The checkpoint rotates the two halves of each head; llama.cpp rotates neighbouring rows."""
        count = {"q_proj": heads, "k_proj": key_heads}.get(name.split(".")[-2])
        if not count:
            return values
        return values.reshape(count, 2, -1, values.shape[1]).swapaxes(1, 2).reshape(values.shape)

    return ((name, reorder(name, values)) for name, values in read_checkpoint(folder))


# What a DeBERTa-v2 model's parts are called in its file. llama.cpp has no such model and reads only the vocabulary;
# EntailmentModel reads the rest.
DEBERTA_NAMES = [
    (r"deberta\.embeddings\.word_embeddings\.", "token_embd."),
    (r"deberta\.embeddings\.LayerNorm\.", "token_embd_norm."),
    (r"deberta\.encoder\.rel_embeddings\.", "rel_embd."),
    (r"deberta\.encoder\.LayerNorm\.", "rel_embd_norm."),
    (r"deberta\.encoder\.layer\.(\d+)\.attention\.self\.query_proj\.", r"blk.\1.attn_q."),
    (r"deberta\.encoder\.layer\.(\d+)\.attention\.self\.key_proj\.", r"blk.\1.attn_k."),
    (r"deberta\.encoder\.layer\.(\d+)\.attention\.self\.value_proj\.", r"blk.\1.attn_v."),
    (r"deberta\.encoder\.layer\.(\d+)\.attention\.output\.dense\.", r"blk.\1.attn_output."),
    (r"deberta\.encoder\.layer\.(\d+)\.attention\.output\.LayerNorm\.", r"blk.\1.attn_output_norm."),
    (r"deberta\.encoder\.layer\.(\d+)\.intermediate\.dense\.", r"blk.\1.ffn_up."),
    (r"deberta\.encoder\.layer\.(\d+)\.output\.dense\.", r"blk.\1.ffn_down."),
    (r"deberta\.encoder\.layer\.(\d+)\.output\.LayerNorm\.", r"blk.\1.layer_output_norm."),
    (r"pooler\.dense\.", "pooler."),
    (r"classifier\.", "classifier."),
]


def deberta_name(source_name):
    for pattern, replacement in DEBERTA_NAMES:
        name, found = re.subn(f"^{pattern}", replacement, source_name)
        if found:
            return name
    raise ValueError(f"{source_name} is no part of a DeBERTa-v2 model that is known")


def describe_deberta(writer, folder, config):
    """A DeBERTa-v2 sequence classifier, such as a model of natural-language inference, with the keys that llama.cpp
    wants of a BERT so that it can load the vocabulary alone."""
    expected = {
        "position_biased_input": False,
        "relative_attention": True,
        "share_att_key": True,
        "norm_rel_ebd": "layer_norm",
        "type_vocab_size": 0,
        "hidden_act": "gelu",
        "pooler_hidden_act": "gelu",
        "embedding_size": config["hidden_size"],
        "pooler_hidden_size": config["hidden_size"],
        "conv_kernel_size": 0,
    }
    for key, value in expected.items():
        if config.get(key, value) != value:
            raise ValueError(f"A DeBERTa-v2 model with {key} {config[key]} is not supported")
    if sorted(config["pos_att_type"]) != ["c2p", "p2c"] or config["position_buckets"] <= 0:
        raise ValueError("Only a DeBERTa-v2 model with both kinds of relative attention and buckets is supported")

    writer.add_layer_norm_eps(config["layer_norm_eps"])
    writer.add_causal_attention(False)
    writer.add_uint32("deberta.position_buckets", config["position_buckets"])
    span = config["max_relative_positions"]
    writer.add_uint32("deberta.max_relative_positions", span if span > 0 else config["max_position_embeddings"])
    labels = config["id2label"]
    writer.add_array("deberta.labels", [labels[str(number)] for number in range(len(labels))])

    count = describe_unigram(writer, read_json(folder / "tokenizer.json"), ("[CLS]", "[SEP]", "[PAD]"))
    for name, values in read_tensors(folder):
        # The word table has rows past the vocabulary that no token uses.
        yield deberta_name(name), values[:count] if name.endswith("word_embeddings.weight") else values


ARCHITECTURES = {
    "bert": (gguf.MODEL_ARCH.BERT, describe_bert),
    "deberta-v2": (gguf.MODEL_ARCH.BERT, describe_deberta),
    "llama": (gguf.MODEL_ARCH.LLAMA, describe_llama),
    "smollm3": (gguf.MODEL_ARCH.SMOLLM3, describe_llama),
    "xlm-roberta": (gguf.MODEL_ARCH.BERT, describe_xlm_roberta),
}

# llama.cpp adds these tables to its input as they are. DeBERTa's relative embeddings are normalised before use, and its
# classifier has too few rows to gain by quantizing.
UNQUANTIZED = {"position_embd.weight", "token_types.weight", "rel_embd.weight", "classifier.weight"}


def keeps_16_bits(config, name):
    """ggml multiplies a Q8_0 matrix by its input rounded to 8 bits too. In 8 bits DeBERTa's layers move the entailment
    model's probabilities up to 0.05 from the publisher's on pairs near a boundary; in 16 they stay within 0.01, for
    80 MB more. Its word table is only looked up, and keeps 8."""
    return config["model_type"] == "deberta-v2" and name != "token_embd.weight"


def convert(folder, target, model_name):
    config = read_json(folder / "config.json")
    architecture, describe = ARCHITECTURES[config["model_type"]]

    writer = gguf.GGUFWriter(target, gguf.MODEL_ARCH_NAMES[architecture])
    writer.add_name(model_name)
    writer.add_file_type(gguf.LlamaFileType.MOSTLY_Q8_0)
    positions = config["max_position_embeddings"]
    if config["model_type"] == "xlm-roberta":
        positions -= config["pad_token_id"] + 1
    writer.add_context_length(positions)
    writer.add_embedding_length(config["hidden_size"])
    writer.add_feed_forward_length(config["intermediate_size"])
    writer.add_block_count(config["num_hidden_layers"])
    writer.add_head_count(config["num_attention_heads"])

    names = gguf.get_tensor_name_map(architecture, config["num_hidden_layers"])
    q8 = gguf.GGMLQuantizationType.Q8_0
    for source_name, values in describe(writer, folder, config):
        if config["model_type"] == "deberta-v2":
            name = source_name  # Named for its file already.
        else:
            name = names.get_name(source_name, try_suffixes=(".weight", ".bias"))
        if values.ndim == 1 or name in UNQUANTIZED:
            writer.add_tensor(name, values)
        elif keeps_16_bits(config, name):
            writer.add_tensor(name, values.astype(np.float16))
        else:
            writer.add_tensor(name, gguf.quantize(values, q8), raw_dtype=q8)

    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()
