#include "Platform/URL/Host.h"
#include "Platform/URL/URL.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(URL, HostIsTheOneThatTheEngineContacts) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTTPS://Example.COM:443/a?b#c", "example.com"},
        {"https://good.example\\@evil.example/", "good.example"},
        {"https://a@b:c@evil.example", "evil.example"},
        {"https://good.example#@evil.example", "good.example"},
        {"https:/\\/example.com", "example.com"},
        {"http:example.com.", "example.com."},
        {"http://B%C3%BCcher。example", "xn--bcher-kva.example"},
        {"http://0x7f.1", "127.0.0.1"},
        {"http://2130706433./", "127.0.0.1"},
        {"http://0300.0250.0.1", "192.168.0.1"},
        {"http://[0:0::1]:80", "::1"},
        {"http://[::ffff:10.0.0.1]", "::ffff:a00:1"},
        {"file:///etc/hosts", ""},
        {"mailto:a@example.com", ""},
    };
    for (const auto& [text, host] : cases) {
        const URL url(text);
        EXPECT_EQ(url.host(), host) << text;
        EXPECT_EQ(url.string(), text);
    }
}

TEST(URL, ShowsAHostInUnicodeOnlyWhereItCannotPassForAnother) {
    const std::pair<const char*, const char*> cases[] = {
        // A Cyrillic "е" among Latin letters, and a whole name in Cyrillic or Greek that reads as plain letters.
        {"https://www.d\u0435als.example/steal?c=s3cret", "https://www.xn--dals-v4d.example/steal?c=s3cret"},
        {"https://\u0430\u0440\u0440\u04cf\u0435.example/", "https://xn--80ak6aa92e.example/"},
        {"https://\u03bf\u03bf\u03bf.example/", "https://xn--0xaaa.example/"},
        {"https://abc\u03b1.example/", "https://xn--abc-qxc.example/"},
        {"https://\u0261oogle.example/", "https://xn--oogle-qmc.example/"},
        // Names that a language writes.
        {"https://B\u00fccher.example/x", "https://bücher.example/x"},
        {"https://xn--bcher-kva.example/", "https://bücher.example/"},
        {"https://\u044f\u043d\u0434\u0435\u043a\u0441.example/", "https://яндекс.example/"},
        {"https://\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.example/", "https://ελληνικά.example/"},
        {"https://\u65e5\u672c\u8a9e\u304b\u306a\u30ab\u30ca.example/", "https://日本語かなカナ.example/"},
        {"https://tokyo\u65e5\u672c.example/", "https://tokyo日本.example/"},
        {"https://\ud55c\uad6d.example/", "https://한국.example/"},
        // What is plain stays exactly as written; a broken label is shown as it is.
        {"https://WWW.Example.com/A", "https://WWW.Example.com/A"},
        {"https://xn--zz.example/", "https://xn--zz.example/"},
        {"mailto:b\u00fccher@example.com", "mailto:b\u00fccher@example.com"},
    };
    for (const auto& [text, shown] : cases) {
        const auto url = URL::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->forDisplay(), shown) << text;
    }
}

TEST(URL, ShowsWhatWouldBeInvisibleOrReorderTheAddressEscaped) {
    const std::pair<const char*, const char*> cases[] = {
        // Overrides, embeddings, isolates and marks, which turn what follows them around.
        {"https://evil.example/?\u202Eterc3s=c?https://www.deals.example",
         "https://evil.example/?%E2%80%AEterc3s=c?https://www.deals.example"},
        {"https://evil.example/a\u200F/b\u200E", "https://evil.example/a%E2%80%8F/b%E2%80%8E"},
        {"https://evil.example/\u2067x\u2069?\u061C", "https://evil.example/%E2%81%A7x%E2%81%A9?%D8%9C"},
        {"https://evil.example/#\u202Bnote\u202C", "https://evil.example/#%E2%80%ABnote%E2%80%AC"},
        {"https://evil.example/\u2066a\u2068b\u202A\u202D",
         "https://evil.example/%E2%81%A6a%E2%81%A8b%E2%80%AA%E2%80%AD"},
        // What shows as nothing, or as a space.
        {"https://evil.example/pay\u200Bpal\u00AD\uFEFF", "https://evil.example/pay%E2%80%8Bpal%C2%AD%EF%BB%BF"},
        {"https://evil.example/\u3164", "https://evil.example/%E3%85%A4"},
        {"https://evil.example/a\u00A0b\u3000c\u2028d", "https://evil.example/a%C2%A0b%E3%80%80c%E2%80%A8d"},
        {"https://evil.example/\U000E0041\uFE0F", "https://evil.example/%F3%A0%81%81%EF%B8%8F"},
        // With a host that is shown in Unicode, and letters that show as themselves.
        {"https://b\u00fccher.example/\u202E\u05D0", "https://bücher.example/%E2%80%AE\u05D0"},
        {"https://evil.example/caf\u00e9", "https://evil.example/caf\u00e9"},
    };
    for (const auto& [text, shown] : cases) {
        const auto url = URL::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->forDisplay(), shown) << text;
    }
}

TEST(URL, RefusesWhatTheEngineWould) {
    for (const auto* text :
         {"", "example.com", "/a:b", "https://", "https://a b/", "https://a:65536", "https://a:-1", "https://a%2Fb",
          "http://1.2.3.256", "http://a.1", "http://[::1", "https://a/\n", "https://a/\xFF"})
        EXPECT_FALSE(URL::parse(text)) << text;
}

TEST(URL, ResolvesReferences) {
    const URL base("https://a.example/b/c/d?q#f");
    const std::pair<const char*, const char*> cases[] = {
        {"e", "https://a.example/b/c/e"},
        {"../../../e/.", "https://a.example/e/"},
        {"?x", "https://a.example/b/c/d?x"},
        {"#g", "https://a.example/b/c/d?q#g"},
        {" /e\n?../f", "https://a.example/e?../f"},
        {"//z.example/", "https://z.example/"},
        {"mailto:x", "mailto:x"},
    };
    for (const auto& [reference, expected] : cases)
        EXPECT_EQ(base.resolve(reference).value().string(), expected);
    EXPECT_EQ(base.resolve("/\\z.example").value().host(), "z.example");
}

TEST(URL, ChangesTouchNothingElse) {
    const URL url("http://u@A.example:8/%7e?a=%2B+&b&c=#F");
    EXPECT_EQ(url.withScheme("https").withPort(std::nullopt).withoutUserInfo().string(),
              "https://A.example/%7e?a=%2B+&b&c=#F");
    EXPECT_EQ(url.withQuery(std::nullopt).withPath("p").string(), "http://u@A.example:8/p#F");
    EXPECT_EQ(url.withHost("x/y"), std::nullopt);
    EXPECT_EQ(url.queryItems(), (std::vector<QueryItem>{{"a", "++"}, {"b"}, {"c", ""}}));
}

TEST(URL, FilePathsCannotClimbByEscapes) {
    EXPECT_EQ(URL::fromFilePath("/tmp/a b#.txt").filePath(), "/tmp/a b#.txt");
    EXPECT_EQ(URL("file:///tmp/%2e%2E/a%2F..%2Fetc").filePath(), "/etc");
    EXPECT_EQ(URL("file://server/tmp").filePath(), std::nullopt);
}

TEST(IPAddress, TellsPublicFromLocal) {
    for (const auto* local : {"127.0.0.1", "10.0.0.1", "172.31.0.1", "169.254.1.1", "100.64.0.1", "192.0.2.1",
                              "198.19.0.1", "::1", "fd00::1", "::ffff:192.168.0.1"})
        EXPECT_FALSE(IPAddress::parse(local).value().isPublic()) << local;
    for (const auto* open : {"8.8.8.8", "172.32.0.1", "2606:4700::1"})
        EXPECT_TRUE(IPAddress::parse(open).value().isPublic()) << open;
}

TEST(IPAddress, NamesItsKindAndWritesItselfAsTheEngineDoes) {
    struct Case {
        const char* text;
        const char* written;
        bool isLoopback, isPrivate, isLinkLocal;
    };
    for (const auto& each :
         {Case{"127.0.0.1", "127.0.0.1", true, false, false}, Case{"::ffff:10.0.0.7", "10.0.0.7", false, true, false},
          Case{"192.168.1.20", "192.168.1.20", false, true, false}, Case{"fd12::1", "fd12::1", false, true, false},
          Case{"169.254.0.9", "169.254.0.9", false, false, true}, Case{"FE80::1", "fe80::1", false, false, true},
          Case{"::1", "::1", true, false, false}, Case{"100.64.0.1", "100.64.0.1", false, false, false}}) {
        const auto address = IPAddress::parse(each.text).value();
        EXPECT_EQ(address.text(), each.written);
        EXPECT_EQ(address.isLoopback(), each.isLoopback) << each.text;
        EXPECT_EQ(address.isPrivate(), each.isPrivate) << each.text;
        EXPECT_EQ(address.isLinkLocal(), each.isLinkLocal) << each.text;
    }
}

} // namespace
} // namespace Harnwick
