#pragma once

#include <string>
#include <string_view>

namespace Harnwick {

/// What one line of a model server's streamed reply says. Lines may come as server-sent events ("data: {…}") or as
/// bare JSON, and only the first choice, candidate or part is read.
struct ChatStreamLine {
    /// The JSON paths of the vendors' streamed chunks.
    enum class Format {
        /// OpenAI's chat completions: "choices", its first "delta", "content". Ends at "[DONE]".
        openAI,
        /// Anthropic's messages: a "content_block_delta" event's "delta", "text".
        anthropic,
        /// Gemini's streamed content: "candidates", its first "content", its first of "parts", "text".
        gemini,
    };

    enum class Kind {
        /// Anything else, such as an event name, a comment, a role or a ping.
        nothing,
        /// `text` is the next piece of the answer, which may be empty.
        piece,
        /// The server says that the answer is whole.
        end,
        /// An error object, which a server may send after its status said success. `text` is its message, if any.
        failure,
    };

    Kind kind = Kind::nothing;
    std::string text{};

    static ChatStreamLine read(std::string_view line, Format);

    bool operator==(const ChatStreamLine&) const = default;
};

} // namespace Harnwick
