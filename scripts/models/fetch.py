"""Downloads the publishers' model files, checks them and has them converted: fetch.py FOLDER ROLE..."""

import hashlib
import http.client
import sys
import tempfile
import urllib.request
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Model:
    repository: str
    revision: str
    files: dict[str, str]
    """The SHA-256 of each file that the converter reads."""
    needed_for: str
    kind: str = "gguf"
    """"gguf" for llama.cpp, "whisper" for whisper.cpp's own format."""

    @property
    def name(self):
        return self.repository.split("/")[1]

    @property
    def file_name(self):
        return f"{self.name}.gguf" if self.kind == "gguf" else f"{self.name}.bin"


MODELS = {
    "embedding": Model(
        "sentence-transformers/paraphrase-multilingual-mpnet-base-v2",
        "4328cf26390c98c5e3c738b4460a05b95f4911f5",
        {
            "config.json": "8b94b5c10efd3c3ca667e5ccd501314eb670cefbf7a465f0a3fc0928a1a0ab87",
            "tokenizer.json": "2c3387be76557bd40970cec13153b3bbf80407865484b209e655e5e4729076b8",
            "model.safetensors": "b5722100700c48b74c9c199c5f39ff9493c94d1497f719e791d4bc3861d7714a",
        },
        needed_for="searching your pages by meaning",
    ),
    "embedding-multilingual-MiniLM-L12": Model(
        "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2",
        "e8f8c211226b894fcb81acc59f3b34ba3efd5f42",
        {
            "config.json": "6300193cb75e01cf80c96decef7187dfb33094d97cc1490b7ead6ff134476e4e",
            "tokenizer.json": "2c3387be76557bd40970cec13153b3bbf80407865484b209e655e5e4729076b8",
            "model.safetensors": "eaa086f0ffee582aeb45b36e34cdd1fe2d6de2bef61f8a559a1bbc9bd955917b",
        },
        needed_for="comparing the embedding models",
    ),
    "embedding-MiniLM-L6": Model(
        "sentence-transformers/all-MiniLM-L6-v2",
        "1110a243fdf4706b3f48f1d95db1a4f5529b4d41",
        {
            "config.json": "953f9c0d463486b10a6871cc2fd59f223b2c70184f49815e7efbcab5d8908b41",
            "tokenizer.json": "be50c3628f2bf5bb5e3a7f17b1f74611b2561a3a27eeab05e5aa30f411572037",
            "model.safetensors": "53aa51172d142c89d9012cce15ae4d6cc0ca6895895114379cacb4fab128d9db",
        },
        needed_for="comparing the embedding models",
    ),
    "embedding-e5-small": Model(
        "intfloat/e5-small-v2",
        "ffb93f3bd4047442299a41ebb6fa998a38507c52",
        {
            "config.json": "5dfb0363cd0243be179c03bcaafd1542d0fbb95e8cbcf575fff3e229342adc2f",
            "tokenizer.json": "d241a60d5e8f04cc1b2b3e9ef7a4921b27bf526d9f6050ab90f9267a1f9e5c66",
            "model.safetensors": "45bfa60070649aae2244fbc9d508537779b93b6f353c17b0f95ceccb1c5116c1",
        },
        needed_for="comparing the embedding models",
    ),
    "embedding-LaBSE": Model(
        "sentence-transformers/LaBSE",
        "836121a0533e5664b21c7aacc5d22951f2b8b25b",
        {
            "config.json": "b6bd83d561db8d2ccb7f44dafcd945e39bea16dc2819072ffb10adb45608b029",
            "tokenizer.json": "d09046654dc5151fc313613f16768b6ecc1e5e3bddbc9c8aca209a5f23fe3cd3",
            "model.safetensors": "77d8e1f2dbab6eb5d3c261ce9d3dbf1e3c69e02938c95f934f94f42c22dfa31f",
            "1_Pooling/config.json": "c9bef85e8bbf4b2eab4941b3fb62bd33f88686748b478f2e264d256472d9643b",
            "2_Dense/config.json": "02a7646de76be592655235523e09b5315c115bb770d91de87f21a9b0746723b5",
            "2_Dense/model.safetensors": "f866c945fa2147ce4940c8ead0b4b20af4217e0f4664bd35f41c2a0967c4fe77",
        },
        needed_for="comparing the embedding models",
    ),
    "embedding-granite-multilingual": Model(
        "ibm-granite/granite-embedding-107m-multilingual",
        "d6cffd338414d6a1c1f5decfad5fec62eebc90d5",
        {
            "config.json": "aa3b6a5d1d6efeacdb844fb8ba773556463af2195003ad5e70a6f014d11be9cf",
            "tokenizer.json": "7fc9e475f2ac473f070052d92b0c46ec2b91d9cd672935feb6fd837a65d33f78",
            "model.safetensors": "ae6f20cc5dc433041118c900b652d87532e1335dade78c37765f0b94d1161283",
            "1_Pooling/config.json": "7fae3727656cff4a760964a58f1e4b31695c97c75d2e26346df32a87d494bbca",
        },
        needed_for="comparing the embedding models",
    ),
    "embedding-granite-multilingual-278m": Model(
        "ibm-granite/granite-embedding-278m-multilingual",
        "a9cb5338491faf32b73dd17b714a31821c021bbf",
        {
            "config.json": "1a0e6b783e85be5265ab4fa3a92b79c0d5fd733617fe3d3264411cf3e5d13c8e",
            "tokenizer.json": "2a0d7366dd7780ea36cc42431dd74cd79289b783ab01acd33013fcc96865a8e9",
            "model.safetensors": "b522423ae15d1a6fd48c55ef4f599c0c2c0737603da94e4b4815760c2c06ebac",
            "1_Pooling/config.json": "d81961da36b56f4a1abfbf59a2469e1c49efa04b94a876908c48780894b0b307",
        },
        needed_for="comparing the embedding models",
    ),
    "chat": Model(
        "HuggingFaceTB/SmolLM2-135M-Instruct",
        "12fd25f77366fa6b3b4b768ec3050bf629380bac",
        {
            "config.json": "8eb740e8bbe4cff95ea7b4588d17a2432deb16e8075bc5828ff7ba9be94d982a",
            "tokenizer.json": "9ca9acddb6525a194ec8ac7a87f24fbba7232a9a15ffa1af0c1224fcd888e47c",
            "tokenizer_config.json": "4ec77d44f62efeb38d7e044a1db318f6a939438425312dfa333b8382dbad98df",
            "model.safetensors": "5af571cbf074e6d21a03528d2330792e532ca608f24ac70a143f6b369968ab8c",
        },
        needed_for="the tests that run a real model",
    ),
    "judge": Model(
        "MoritzLaurer/mDeBERTa-v3-base-xnli-multilingual-nli-2mil7",
        "b5113eb38ab63efdd7f280f8c144ea8b13f978ce",
        {
            "config.json": "bc7b85f164a17c1b007d87fb99d3676f4a4d2e6511d2288dd3f5334dc0f34e6b",
            "tokenizer.json": "e23095eb61ba944c7be3a5d3e8ec19e37ce7ced0daa03550bde03e83c21b3f8a",
            "model.safetensors": "7c8e29f1115986d032e92b0fbaa0bdef1062a46f658b08705f237c05014a8541",
        },
        needed_for="judging what a search for notes finds",
    ),
    "speech": Model(
        "openai/whisper-base",
        "e37978b90ca9030d5170a5c07aadb050351a65bb",
        {
            "config.json": "a153c53883a6799b6f056b4a8d1a515c9926d03994682ba88a7616618d7da0c1",
            "vocab.json": "8f680bba319e01a653d2e8a5dbc17a9157179e0576e6ce74ce0c06356c6e24f9",
            "preprocessor_config.json": "9b5cd03a36fbb8a627c64d98a5b5b126ead95a77720723944487311f0110b666",
            "model.safetensors": "07cadb9f25677c8d50df603e66a98fbd842cce45047139baeb16e6219a1e807b",
        },
        needed_for="speaking searches and commands",
        kind="whisper",
    ),
    "speech-small": Model(
        "openai/whisper-small",
        "973afd24965f72e36ca33b3055d56a652f456b4d",
        {
            "config.json": "e6a2b489da1b5aed65a8eb8d1e7466fa867ad5643a8bc138ba708bd56b2875c4",
            "vocab.json": "8f680bba319e01a653d2e8a5dbc17a9157179e0576e6ce74ce0c06356c6e24f9",
            "preprocessor_config.json": "9b5cd03a36fbb8a627c64d98a5b5b126ead95a77720723944487311f0110b666",
            "model.safetensors": "1d7734884874f1a1513ed9aa760a4f8e97aaa02fd6d93a3a85d27b2ae9ca596b",
        },
        needed_for="hearing speech more accurately",
        kind="whisper",
    ),
    "speech-test": Model(
        "openai/whisper-tiny",
        "169d4a4341b33bc18d8881c4b69c2e104e1cc0af",
        {
            "config.json": "ffdccec4f3211f4c63310f2b7098f309fe70f3952cedc5e4d11e43f5b2379b98",
            "vocab.json": "8f680bba319e01a653d2e8a5dbc17a9157179e0576e6ce74ce0c06356c6e24f9",
            "preprocessor_config.json": "9b5cd03a36fbb8a627c64d98a5b5b126ead95a77720723944487311f0110b666",
            "model.safetensors": "7ebd0e69e78190ffe1438491fa05cc1f5c1aa3a4c4db3bc1723adbb551ea2395",
        },
        needed_for="the tests that hear speech",
        kind="whisper",
    ),
}


def download(url, destination, sha256):
    digest = hashlib.sha256()
    with urllib.request.urlopen(url, timeout=300) as response, destination.open("wb") as file:
        total = response.length
        shown = 0
        while block := response.read(1 << 20):
            digest.update(block)
            file.write(block)
            percent = 100 * file.tell() // total if total else 0
            if sys.stdout.isatty():
                print(f"\r  {destination.name}: {percent}%", end="", flush=True)
            elif 100 > percent >= shown + 25:
                print(f"  {destination.name}: {percent}%", flush=True)
                shown = percent
    if digest.hexdigest() != sha256:
        raise OSError(f"{destination.name} does not have the expected SHA-256")
    print("\r" * sys.stdout.isatty() + f"  {destination.name}: checked", flush=True)


def provide(model, folder):
    target = folder / model.file_name
    if target.exists():
        return

    print(f"Fetching {model.repository}", flush=True)
    folder.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=folder) as temporary:
        source = Path(temporary)
        for name, sha256 in model.files.items():
            url = f"https://huggingface.co/{model.repository}/resolve/{model.revision}/{name}"
            (source / name).parent.mkdir(exist_ok=True)
            download(url, source / name, sha256)
        if model.kind == "gguf":
            from convert import convert  # Slow to import, and most runs have nothing to do.

            convert(source, source / target.name, model.name)
        else:
            import whisper

            whisper.convert(source, source / target.name)
        (source / target.name).rename(target)


# Roles that stand for several.
GROUPS = {
    "embedding-candidates": ["embedding", "embedding-multilingual-MiniLM-L12", "embedding-MiniLM-L6", "embedding-e5-small",
                             "embedding-LaBSE", "embedding-granite-multilingual",
                             "embedding-granite-multilingual-278m"],
    "speech-candidates": ["speech", "speech-small"],
}


def main(folder, *roles):
    for model in (MODELS[each] for role in roles for each in GROUPS.get(role, [role])):
        try:
            provide(model, Path(folder))
        except (OSError, http.client.HTTPException) as error:
            print(f"\n{model.name} could not be fetched: {error}", file=sys.stderr)
            print(f"Going on without it. It is needed only for {model.needed_for}.", file=sys.stderr)


if __name__ == "__main__":
    main(*sys.argv[1:])
