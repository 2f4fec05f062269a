"""Turns a Whisper checkpoint in safetensors into the binary file that whisper.cpp reads.

numpy alone: the file is a fixed header, the mel filters, the vocabulary and the tensors, each under whisper.cpp's
own name. Matrices and convolution kernels are stored as 16-bit floats, everything else (the positional embeddings too) as
32-bit floats.
"""

import json
import re
import struct

import numpy as np

MAGIC = 0x67676D6C  # "ggml"
F32, F16 = 0, 1

# The checkpoint's names, in the order that the file keeps, and what whisper.cpp calls them.
RENAMES = [
    (r"^model\.", ""),
    (r"\.layers\.", ".blocks."),
    (r"\.self_attn_layer_norm\.", ".attn_ln."),
    (r"\.encoder_attn_layer_norm\.", ".cross_attn_ln."),
    (r"\.final_layer_norm\.", ".mlp_ln."),
    (r"\.self_attn\.", ".attn."),
    (r"\.encoder_attn\.", ".cross_attn."),
    (r"\.q_proj\.", ".query."),
    (r"\.k_proj\.", ".key."),
    (r"\.v_proj\.", ".value."),
    (r"\.out_proj\.", ".out."),
    (r"\.fc1\.", ".mlp.0."),
    (r"\.fc2\.", ".mlp.2."),
    (r"^encoder\.layer_norm\.", "encoder.ln_post."),
    (r"^decoder\.layer_norm\.", "decoder.ln."),
    (r"\.embed_positions\.weight$", ".positional_embedding"),
    (r"\.embed_tokens\.", ".token_embedding."),
]


def read_json(path):
    return json.loads(path.read_text(encoding="utf-8"))


def read_tensors(folder):
    """Yields the name and the 32-bit values of each floating-point tensor."""
    data = np.memmap(folder / "model.safetensors", np.uint8, "r")
    start = 8 + int.from_bytes(data[:8], "little")
    for name, entry in json.loads(bytes(data[8:start])).items():
        if entry.get("dtype") != "F32":
            continue
        first, last = entry["data_offsets"]
        yield name, np.asarray(data[start + first : start + last].view("<f4")).reshape(entry["shape"])


def whisper_name(name):
    for pattern, replacement in RENAMES:
        name = re.sub(pattern, replacement, name)
    return name


def byte_decoder():
    """GPT-2 writes each byte of a token as a printable character; this undoes that."""
    printable = list(range(ord("!"), ord("~") + 1)) + list(range(ord("¡"), ord("¬") + 1))
    printable += list(range(ord("®"), ord("ÿ") + 1))
    characters = printable[:]
    extra = 0
    for byte in range(256):
        if byte not in printable:
            printable.append(byte)
            characters.append(256 + extra)
            extra += 1
    return {chr(character): byte for byte, character in zip(printable, characters)}


def header(config, preprocessor):
    numbers = [
        config["vocab_size"],
        config["max_source_positions"],
        config["d_model"],
        config["encoder_attention_heads"],
        config["encoder_layers"],
        config["max_target_positions"],
        config["d_model"],
        config["decoder_attention_heads"],
        config["decoder_layers"],
        config["num_mel_bins"],
        F16,
    ]
    filters = np.asarray(preprocessor["mel_filters"], dtype="<f4")
    return struct.pack("<I11i", MAGIC, *numbers) + struct.pack("<2i", *filters.shape) + filters.tobytes()


def vocabulary(folder):
    numbers = json.loads((folder / "vocab.json").read_text(encoding="utf-8"))
    decode = byte_decoder()
    # Special tokens follow the ordinary ones; whisper.cpp makes those up itself from their count.
    tokens = sorted((number, token) for token, number in numbers.items() if not token.startswith("<|"))
    if [number for number, _ in tokens] != list(range(len(tokens))):
        raise ValueError("The vocabulary's numbers have gaps")
    out = [struct.pack("<i", len(tokens))]
    for _, token in tokens:
        data = bytes(decode[character] for character in token)
        out.append(struct.pack("<i", len(data)) + data)
    return b"".join(out)


def tensor(name, values):
    half = values.ndim >= 2 and not name.endswith("positional_embedding")
    if name in ("encoder.conv1.bias", "encoder.conv2.bias"):
        values = values.reshape(-1, 1)
    values = values.astype("<f2" if half else "<f4")
    encoded = name.encode()
    dims = list(reversed(values.shape))
    head = struct.pack(f"<3i{len(dims)}i", len(dims), len(encoded), F16 if half else F32, *dims)
    return head + encoded + np.ascontiguousarray(values).tobytes()


def convert(folder, target):
    config = read_json(folder / "config.json")
    with open(target, "wb") as file:
        file.write(header(config, read_json(folder / "preprocessor_config.json")))
        file.write(vocabulary(folder))
        for name, values in read_tensors(folder):
            if name == "proj_out.weight":  # The same matrix as the token embedding.
                continue
            file.write(tensor(whisper_name(name), values))
