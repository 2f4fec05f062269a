#include "Platform/Device/Logger.h"
#include "support/TestSupport.h"

#include <glib.h>

#include <map>

namespace Harnwick {
namespace {

using Fields = std::map<std::string, std::string>;

std::vector<Fields>* captured = nullptr;

GLogWriterOutput capture(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (!captured)
        return g_log_writer_default(level, fields, count, nullptr);
    Fields& entry = captured->emplace_back();
    for (const auto& field : std::span(fields, count)) {
        if (field.length < 0)
            entry[field.key] = static_cast<const char*>(field.value);
    }
    return G_LOG_WRITER_HANDLED;
}

TEST(Logger, AFailureKeepsItsSentenceAndNamesTheOperationInAFieldOfItsOwn) {
    g_log_set_writer_func(capture, nullptr, nullptr);
    std::vector<Fields> lines;
    captured = &lines;
    constexpr Logger logger("app.harnwick.tests", "privacy");
    logger.failure("filterListDownload");
    captured = nullptr;

    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["MESSAGE"], "[privacy] Operation failed; sensitive error details omitted");
    EXPECT_EQ(lines[0]["HWKX_OPERATION"], "filterListDownload");
    EXPECT_EQ(lines[0]["HARNWICK_CATEGORY"], "privacy");
}

} // namespace
} // namespace Harnwick
