#include "Platform/Text/Localization.h"

#include <libintl.h>

#include <algorithm>
#include <climits>
#include <system_error>

namespace Harnwick::Localization {
namespace {

const std::string domainName(domain);

std::filesystem::path& boundFolder() {
    static std::filesystem::path folder;
    return folder;
}

} // namespace

void bindCatalogs(const std::filesystem::path& folder) {
    boundFolder() = folder;
    bindtextdomain(domainName.c_str(), folder.c_str());
    // Whatever the locale's own encoding, the toolkit takes UTF-8.
    bind_textdomain_codeset(domainName.c_str(), "UTF-8");
}

bool hasCatalog(std::string_view language) {
    if (boundFolder().empty() || language.empty())
        return false;
    std::error_code error;
    const auto file = boundFolder() / std::string(language) / "LC_MESSAGES" / (domainName + ".mo");
    return std::filesystem::is_regular_file(file, error);
}

std::string text(std::string_view key) {
    if (key.empty())
        return {};
    const std::string owned(key);
    return dgettext(domainName.c_str(), owned.c_str());
}

std::string text(std::string_view context, std::string_view key) {
    if (key.empty())
        return {};
    // The catalogs keep such a key after its context and the separator that gettext reserves for it.
    const auto qualified = std::string(context) + '\x04' + std::string(key);
    const char* found = dgettext(domainName.c_str(), qualified.c_str());
    return found == qualified ? std::string(key) : std::string(found);
}

std::string text(std::string_view singular, std::string_view plural, std::uint64_t count) {
    const std::string one(singular);
    const std::string many(plural);
    // gettext takes an unsigned long, and every count past its range takes the form of a large number.
    const auto n = static_cast<unsigned long>(std::min<std::uint64_t>(count, ULONG_MAX));
    return dngettext(domainName.c_str(), one.c_str(), many.c_str(), n);
}

} // namespace Harnwick::Localization
