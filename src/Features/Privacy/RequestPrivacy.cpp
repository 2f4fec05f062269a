#include "Features/Privacy/RequestPrivacy.h"

#include <algorithm>

namespace Harnwick::RequestPrivacy {
namespace {

bool isSecure(const URL& url) {
    return url.scheme() == "https" || url.scheme() == "wss";
}

} // namespace

std::optional<std::string> referrer(std::string_view sent, const URL& destination) {
    const auto from = URL::parse(sent);
    if (!from || !from->isWeb())
        return std::nullopt;
    if (from->origin() == destination.origin())
        return std::string(sent);
    if (isSecure(*from) && !isSecure(destination))
        return std::nullopt;
    return from->origin() + '/';
}

bool mayLoad(const URL& document, const URL& resource) {
    if (!document.isFile() || !resource.isFile())
        return true;
    const auto page = document.filePath();
    const auto wanted = resource.filePath();
    if (!page || !wanted || !page->is_absolute() || !wanted->is_absolute())
        return false;
    // The names as written, with what steps out of a folder taken away.
    const auto folder = page->lexically_normal().parent_path();
    const auto path = wanted->lexically_normal();
    return std::ranges::mismatch(folder, path).in1 == folder.end();
}

} // namespace Harnwick::RequestPrivacy
