#pragma once

#include "Platform/Async/Task.h"
#include "Platform/HTTP/HTTPMessage.h"

/// Completions for what the user is typing, from Brave Search's public endpoint, which needs no key.
namespace Harnwick::BraveSuggestClient {

inline constexpr std::string_view host = "search.brave.com";

struct Suggestion {
    std::string query;
    /// Of an entity, such as a person or a place.
    std::optional<std::string> name{};
    std::optional<std::string> description{};
    bool isEntity = false;

    bool operator==(const Suggestion&) const = default;
};

/// Whether the text may leave the device before the user has submitted it: only a few plain words may.
bool permitsTypeahead(std::string_view text);

HTTPRequest request(std::string_view prefix);
/// At most eight; none for an answer that cannot be read.
std::vector<Suggestion> parse(std::string_view body);

/// Sends nothing for text that is not permitted. Throws `HTTPError`. The caller records the request.
Task<std::vector<Suggestion>> suggestions(std::string text);

} // namespace Harnwick::BraveSuggestClient
