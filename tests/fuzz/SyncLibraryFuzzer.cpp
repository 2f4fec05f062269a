#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/SyncLibrary.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"
#include "Require.h"

#include <optional>

using namespace Harnwick;

namespace {

bool same(const SyncLibrary& one, const SyncLibrary& other) {
    return one.version == other.version && one.bookmarks == other.bookmarks && one.notes == other.notes;
}

/// The library or the sentence that refused it, read from pieces of `size` bytes, as a sync file comes from its
/// decryption.
std::pair<std::optional<SyncLibrary>, std::string> decodedInPieces(std::string_view text, std::size_t size) {
    try {
        std::size_t offset = 0;
        return {SyncLibrary::decode(
                    [&] {
                        const auto piece = text.substr(offset, size);
                        offset += piece.size();
                        return piece;
                    },
                    text.size()),
                ""};
    } catch (const std::runtime_error& error) {
        return {std::nullopt, error.what()};
    }
}

bool allValid(const SyncLibrary& library) {
    const auto valid = [](const std::string& text) { return Text::isValidUTF8(text); };
    const auto validOptional = [&](const std::optional<std::string>& text) { return !text || valid(*text); };
    for (const auto& link : library.bookmarks) {
        if (!valid(link.url) || !valid(link.title) || !std::ranges::all_of(link.tags, valid))
            return false;
    }
    return std::ranges::all_of(library.notes, [&](const SyncLibrary::Memo& memo) {
        return valid(memo.title) && valid(memo.markdown) && validOptional(memo.sourceURL) &&
               validOptional(memo.sourceTitle) && validOptional(memo.quote);
    });
}

} // namespace

/// Another device's sync file, once decrypted: however it comes in pieces, it reads as it does whole, and what is
/// read is written again as the same library.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto [whole, refusal] = decodedInPieces(text, text.size() + 1);
    for (const std::size_t piece : {1, 7, 4096}) {
        const auto [library, sentence] = decodedInPieces(text, piece);
        require(library.has_value() == whole.has_value() && sentence == refusal);
        require(!library || same(*library, *whole));
    }
    if (!whole)
        return 0;

    require(whole->bookmarks.size() <= SyncLibrary::maximumBookmarks + 1);
    require(whole->notes.size() <= SyncLibrary::maximumNotes + 1);
    require(allValid(*whole));
    try {
        whole->validate();
    } catch (const HarnwickError& error) {
        require(error.kind() == HarnwickError::Kind::fileUnsupported);
    }
    const auto written = whole->encoded();
    require(parseJSON(written).has_value());
    const auto [again, sentence] = decodedInPieces(written, written.size() + 1);
    require(again && same(*again, *whole));
    return 0;
}
