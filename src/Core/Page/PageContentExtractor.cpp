#include "Core/Page/PageContentExtractor.h"

#include "Core/Security/ScriptMessagePolicy.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

namespace Harnwick::PageContentExtractor {

namespace {

namespace Limit {
constexpr std::size_t links = 100;
constexpr std::size_t images = 50;
constexpr std::size_t paragraph = 2'000;
constexpr std::size_t readerText = 100'000;
constexpr std::size_t fields = 40;
constexpr std::size_t fieldWording = 80;
constexpr std::size_t fieldType = 32;
constexpr std::size_t results = 12;
constexpr std::size_t resultTitle = 240;
constexpr std::size_t resultSource = 120;
constexpr std::size_t shortestSnippet = 30;
constexpr std::size_t longestSnippet = 1'200;
} // namespace Limit

std::optional<std::string> textAt(const JSON& object, std::string_view key) {
    return memberAs<std::string>(object, key);
}

std::vector<std::string> textsAt(const JSON& object, std::string_view key) {
    return memberAs<std::vector<std::string>>(object, key).value_or(std::vector<std::string>());
}

std::string cut(std::string_view text, std::size_t characters) {
    return std::string(Text::prefix(text, characters));
}

/// The first `limit` elements that `read` accepts. A list that holds anything but objects counts as missing.
template <typename Read>
auto recordsAt(const JSON& object, std::string_view key, std::size_t limit, Read read) {
    std::vector<typename std::invoke_result_t<Read&, const JSON&>::value_type> records;
    const JSON& list = memberOf(object, key);
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), std::mem_fn(&JSON::is_object)))
        return records;
    for (auto element = list.begin(); element != list.end() && records.size() < limit; ++element) {
        if (auto record = read(*element))
            records.push_back(std::move(*record));
    }
    return records;
}

std::optional<PageLink> readLink(const JSON& link) {
    const auto url = memberAs<URL>(link, "href");
    if (!url)
        return std::nullopt;
    return PageLink{textAt(link, "text").value_or(url->string()), *url};
}

std::optional<PageImageMeta> readImage(const JSON& image) {
    return PageImageMeta{textAt(image, "alt").value_or(""), textAt(image, "src").value_or("")};
}

std::optional<PageFormField> readField(const JSON& field) {
    const auto name = textAt(field, "name").value_or("");
    if (name.empty())
        return std::nullopt;
    return PageFormField{
        .name = cut(name, Limit::fieldWording),
        .type = cut(textAt(field, "type").value_or("text"), Limit::fieldType),
        .label = cut(textAt(field, "label").value_or(name), Limit::fieldWording),
        .isSensitive = memberAs<bool>(field, "sensitive").value_or(false),
    };
}

std::optional<PageSearchResult> readResult(const JSON& row, StringSet& seenAddresses) {
    const auto url = memberAs<URL>(row, "url");
    if (!url || !url->isWeb() || !seenAddresses.insert(url->string()).second)
        return std::nullopt;
    const auto title = textAt(row, "title").value_or("");
    const auto snippet = textAt(row, "snippet").value_or("");
    if (title.empty() || !Text::isLongerThan(snippet, Limit::shortestSnippet - 1))
        return std::nullopt;
    return PageSearchResult{
        .title = cut(title, Limit::resultTitle),
        .url = *url,
        .snippet = cut(snippet, Limit::longestSnippet),
        .source = cut(textAt(row, "source").value_or(url->host()), Limit::resultSource),
    };
}

PageContent readPage(const JSON& object, const URL& fallbackURL, std::string_view fallbackTitle) {
    using Metadata = decltype(PageContent::metadata);
    PageContent page{
        .title = textAt(object, "title").value_or(std::string(fallbackTitle)),
        .url = memberAs<URL>(object, "url").value_or(fallbackURL),
        .author = textAt(object, "author"),
        .publishedAt = textAt(object, "publishedAt"),
        .headings = textsAt(object, "headings"),
        .paragraphs = mapped(textsAt(object, "paragraphs"), [](auto& text) { return cut(text, Limit::paragraph); }),
        .lists = textsAt(object, "lists"),
        .tables = textsAt(object, "tables"),
        .links = recordsAt(object, "links", Limit::links, readLink),
        .images = recordsAt(object, "images", Limit::images, readImage),
        .metadata = memberAs<Metadata>(object, "metadata").value_or(Metadata()),
        .schemaJSON = textAt(object, "schemaJSON"),
        .selectedText = textAt(object, "selectedText"),
        .forms = recordsAt(object, "forms", Limit::fields, readField),
    };
    const auto readerText = textAt(object, "readerText");
    page.readerText = cut(readerText ? *readerText : Text::join(page.paragraphs, "\n\n"), Limit::readerText);

    if (page.isSearchResults()) {
        StringSet seenAddresses;
        page.setSearchContext(recordsAt(object, "searchResults", Limit::results,
                                        [&](const JSON& row) { return readResult(row, seenAddresses); }));
    }
    return page;
}

} // namespace

std::optional<PageContent> parse(JSON messageBody, const URL& fallbackURL, std::string_view fallbackTitle) {
    const auto object = ScriptMessagePolicy::parseMessageBody(std::move(messageBody));
    if (!object)
        return std::nullopt;
    return readPage(*object, fallbackURL, fallbackTitle);
}

} // namespace Harnwick::PageContentExtractor
