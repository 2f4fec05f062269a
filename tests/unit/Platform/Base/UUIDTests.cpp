#include "Platform/Base/UUID.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unordered_set>

namespace Harnwick {
namespace {

TEST(UUID, GeneratesDistinctVersionFourIdentifiersThatReadBack) {
    std::unordered_set<UUID> seen;
    for (int index = 0; index < 20'000; ++index) {
        const auto id = UUID::generate();
        ASSERT_TRUE(seen.insert(id).second);
        const auto text = id.string();
        ASSERT_EQ(text[14], '4');
        ASSERT_NE(std::string_view("89AB").find(text[19]), std::string_view::npos);
        ASSERT_EQ(UUID::parse(text), id);
    }
}

TEST(UUID, AForkedChildNeverRepeatsItsParentsNextIdentifier) {
    (void)UUID::generate(); // The parent's pool now holds unused bytes.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto id = UUID::generate();
        _exit(write(pipeEnds[1], id.bytes().data(), id.bytes().size()) == 16 ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string childBytes(16, '\0');
    ASSERT_EQ(read(pipeEnds[0], childBytes.data(), childBytes.size()), 16);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_NE(UUID::generate().bytes(), childBytes);
}

TEST(UUID, ParsingRefusesMalformedText) {
    for (const auto* text : {"", "0123456789ABCDEF0123456789ABCDEF0123", "01234567-89AB-CDEF-0123-456789ABCDEG",
                             "01234567-89AB-CDEF-0123+456789ABCDEF", "01234567-89AB-CDEF-0123-456789ABCDE"})
        EXPECT_FALSE(UUID::parse(text)) << text;
    EXPECT_EQ(UUID::parse("01234567-89ab-cdef-0123-456789abcdef")->string(), "01234567-89AB-CDEF-0123-456789ABCDEF");
}

} // namespace
} // namespace Harnwick
