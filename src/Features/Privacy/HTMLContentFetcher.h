#pragma once

#include "Platform/Async/Task.h"
#include "Platform/URL/URL.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Reads a page without a web view, through the private session.
namespace Harnwick::HTMLContentFetcher {

inline constexpr std::size_t largestPage = 32 * 1024 * 1024;

/// The page as valid UTF-8. Throws the transport's error, or `extractionFailed` for an error status and for a
/// body over `largestPage` bytes.
Task<std::string> fetchHTML(URL url);

/// Whether an address may be asked for at all.
using AddressCheck = std::function<Task<bool>(URL)>;
/// A page, and the address that it came from once its redirects were followed.
struct FetchedPage {
    URL url;
    std::string html;
    /// The address that the page gives as its own, when its head names one (`canonicalAddress`).
    std::optional<URL> canonical = {};
};

/// As `fetchHTML`, but `allows` is asked before the first request and before each redirect, and only public IP
/// addresses are connected to. A refused address throws `HTTPError` `addressRefused`, and nothing is sent to it.
Task<FetchedPage> fetchPage(URL url, AddressCheck allows);
Task<std::string> fetchHTML(URL url, AddressCheck allows);

Task<std::string> fetchVisibleText(URL url, std::size_t limit);

/// The http or https address of the first `<link rel="canonical">` in the document's head, resolved against `page`.
/// One in the body, within a comment or a script, or of another scheme names none. Linear in the size of `html`.
std::optional<URL> canonicalAddress(std::string_view html, const URL& page);

/// At most `limit` characters of the text outside tags, scripts and styles. Takes linear time on any input and
/// is callable from any thread.
std::string stripTags(std::string_view html, std::size_t limit);
/// The text that a reading view keeps of an article: the longest `<article>` of the page, or else its longest
/// `<main>`, or else the whole page, as `visibleText` reads it, without the site's header, menus, footer and asides,
/// forms, buttons, players and frames, figures, what the page hides, and the elements that its classes, ids or roles
/// name as advertisements, notices, sharing bars, related links or the like. Linear in the size of `html`.
std::string articleText(std::string_view html, std::size_t limit);

/// As `stripTags`, without the document's title either, which the page does not show: the text of its body alone,
/// where inline elements join the text around them as the page shows it ("H<sub>2</sub>O" is "H2O").
std::string visibleText(std::string_view html, std::size_t limit);

} // namespace Harnwick::HTMLContentFetcher
