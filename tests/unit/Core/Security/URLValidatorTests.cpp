#include "Core/Security/Hosts.h"
#include "Core/Security/URLValidator.h"
#include "support/TestSupport.h"

#include <fstream>

namespace Harnwick {
namespace {

std::string spelled(const std::optional<URL>& url) {
    return url ? url->string() : "none";
}

using Row = std::pair<std::string_view, std::string_view>;

TEST(URLValidator, TurnsTypedTextIntoAWebAddress) {
    const Row rows[] = {
        {"example.org", "https://example.org"},
        {"\u00A0 example.org/a?b=%7e+c&d#e\n", "https://example.org/a?b=%7e+c&d#e"},
        {"HTTP://Example.ORG/Path", "http://Example.ORG/Path"},
        {"localhost:8080/x", "https://localhost:8080/x"},
        {"192.168.1.1", "https://192.168.1.1"},
        {"3.14", "https://3.14"},
        {"http://intranet", "http://intranet"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"https://example.org./", "https://example.org./"},
        {"xn--bcher-kva.example", "https://xn--bcher-kva.example"},
        {"bücher.example", "https://bücher.example"},
        {"https://example.org/@name", "https://example.org/@name"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(spelled(URLValidator::url(text)), expected) << text;
}

TEST(URLValidator, RefusesTextThatIsNoPlainWebAddress) {
    for (const std::string_view text : {"",
                                        " \n",
                                        "word",
                                        "LOCALHOST",
                                        "what is 3.14",
                                        "example.org\u2003news",
                                        ".example.org",
                                        "example.org.",
                                        "https://example.org/a b",
                                        "https://",
                                        "http:",
                                        "ftp://example.org",
                                        "file:///etc/passwd",
                                        "javascript:alert(document.cookie)",
                                        "javascript://example.org/%0Aalert(1)",
                                        "data:text/html,a.b",
                                        "mailto:a@example.org",
                                        "https://user:secret@example.org",
                                        "user:secret@example.org",
                                        "name@example.org",
                                        "https://@example.org",
                                        "https://:@example.org",
                                        "https://bank.example@evil.example",
                                        "example.org:99999",
                                        "/etc/hosts.allow",
                                        "\\\\server.example\\share",
                                        "exa<mple.org"})
        EXPECT_EQ(spelled(URLValidator::url(text)), "none") << text;
}

TEST(URLValidator, KeepsOnlyTheSiteRootOfARecordedAddress) {
    const Row rows[] = {
        {"HTTPS://WWW.Example.org:8443/a/b?token=1#c", "https://www.example.org:8443/"},
        {"http://example.org?secret", "http://example.org/"},
        {"http://[::1]:81/a", "http://[::1]:81/"},
        {"https://example.org\\@evil.example/", "https://example.org/"},
        {"https://user@example.org/", "none"},
        {"mailto:a@example.org", "none"},
        {"file:///home/a/b", "none"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(spelled(URLValidator::automaticSite(URL(text))), expected) << text;
}

TEST(URLValidator, AllowsOnlyWebAndInternalNavigations) {
    for (const auto* text :
         {"http://a.example", "HTTPS://a.example", "about:blank", "data:text/html,a", "blob:https://a.example/1"})
        EXPECT_TRUE(URLValidator::isAllowedNavigation(URL(text))) << text;
    for (const auto* text : {"javascript:alert(1)", "JavaScript://a.example/", "ftp://a.example", "mailto:a@b.example",
                             "http://user@a.example", "https://@a.example", "file:///etc/passwd", "file:///usr/bin/env",
                             "view-source:https://a.example"})
        EXPECT_FALSE(URLValidator::isAllowedNavigation(URL(text))) << text;
}

TEST(URLValidator, LocalFilesCannotEscapeTheirRoot) {
    const TemporaryDirectory folder;
    const std::filesystem::path roots[] = {folder.path() / "Downloads/"};
    std::filesystem::create_directories(roots[0] / "inner/deeper");
    std::ofstream(folder.path() / "secret") << "x";
    std::filesystem::create_symlink(folder.path() / "secret", roots[0] / "link");
    std::filesystem::create_directory_symlink(folder.path(), roots[0] / "up");
    std::filesystem::create_directory_symlink(roots[0] / "inner/deeper", roots[0] / "down");

    const auto isLocal = [&](const std::string& path) {
        return URLValidator::isLocalFile(URL("file://" + folder.path().string() + path), roots);
    };
    for (const auto* path : {"/Downloads", "/Downloads/a%20b.pdf", "/Downloads/inner/../a.pdf"})
        EXPECT_TRUE(isLocal(path)) << path;
    for (const auto* path : {"", "/Downloads2/a", "/Downloads/../secret", "/Downloads/%2e%2e/secret",
                             "/Downloads/..%2Fsecret", "/Downloads/..\\secret", "/Downloads/link",
                             "/Downloads/up/secret", "/Downloads/down/../../secret", "/Downloads/link%00.pdf"})
        EXPECT_FALSE(isLocal(path)) << path;
}

TEST(URLValidator, RewritesOnlyPlainGETsAndNeverDowngrades) {
    const URL insecure = URL("http://a.example/"), secure = URL("https://a.example/");
    EXPECT_EQ(URLValidator::rewrittenGET(insecure, secure, {.method = "get"}), secure);
    EXPECT_FALSE(URLValidator::rewrittenGET(insecure, secure, {.method = "POST"}));
    EXPECT_FALSE(URLValidator::rewrittenGET(insecure, secure, {.isForm = true}));
    EXPECT_FALSE(URLValidator::rewrittenGET(URL("HTTPS://a.example/"), insecure));
    EXPECT_FALSE(URLValidator::rewrittenGET(secure, secure));
    EXPECT_FALSE(URLValidator::rewrittenGET(insecure, URL("javascript://a.example/")));
    EXPECT_FALSE(URLValidator::rewrittenGET(insecure, URL("https://user@a.example/")));
}

TEST(URLValidator, BlocksDataSentInTheClear) {
    const std::tuple<const char*, NavigationMethod, bool> rows[] = {
        {"http://a.example", {.isForm = true}, true},
        {"http://localhost", {.method = "POST", .isForm = true}, true},
        {"mailto:a@b.example", {.isForm = true}, true},
        {"HTTP://a.example", {.method = "PUT"}, true},
        {"HTTPS://a.example", {.method = "POST", .isForm = true}, false},
        {"https://a.example", {.method = "PUT"}, false},
        {"http://a.example", {.method = "head"}, false},
        {"http://a.example", {}, false},
    };
    for (const auto& [text, how, isBlocked] : rows)
        EXPECT_EQ(URLValidator::blocksInsecureSubmission(URL(text), how), isBlocked) << text << " " << how.method;
}

TEST(Hosts, ReducesAHostToItsSite) {
    const Row rows[] = {
        {" WWW.Example.ORG\n", "example.org"},
        {"a.b.example.co.uk", "example.co.uk"},
        {"example.com.au", "example.com.au"},
        {"a.example.ltd.uk", "example.ltd.uk"},
        {"www.alice.github.io", "alice.github.io"},
        {"mallory.github.io", "mallory.github.io"},
        {"a.b.blogspot.com", "b.blogspot.com"},
        {"shop.netlify.app", "shop.netlify.app"},
        {"github.io", "github.io"},
        {"co.uk", "co.uk"},
        {"intranet", "intranet"},
        {"example.org.", "example.org"},
        {"a..example..org", "example.org"},
        {"localhost", "localhost"},
        {"8.8.4.4", "8.8.4.4"},
        {"1.2.4.4.", "1.2.4.4"},
        {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
        {"1.2.3.example", "3.example"},
        {" ", "none"},
    };
    for (const auto& [host, site] : rows)
        EXPECT_EQ(Hosts::registrableDomain(host).value_or("none"), site) << host;

    const Row former[] = {
        {"www.alice.github.io", "github.io"},
        {"a.b.example.co.uk", "example.co.uk"},
        {"a.example.ltd.uk", "ltd.uk"},
        {"github.io", "github.io"},
    };
    for (const auto& [host, site] : former)
        EXPECT_EQ(Hosts::formerRegistrableDomain(host).value_or("none"), site) << host;
}

} // namespace
} // namespace Harnwick
