#include "Views/Shared/MarkdownText.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(MarkdownText, BlockMarkersBecomeTypography) {
    EXPECT_EQ(displayMarkdown("## Title\u00A0\n#  \n > > said\n>\n\t- one\n* two\n"),
              "**Title**\n\n“said”\n\n• one\n• two\n");
    const auto* untouched = "###\n#tag\n  -dash\n+ plus\n1. item\na > b";
    EXPECT_EQ(displayMarkdown(untouched), untouched);
}

} // namespace
} // namespace Harnwick
