#include "Platform/ImageText/ImageTextRecognizer.h"
#include "support/TestSupport.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>

namespace Harnwick {
namespace {

/// Black lines of large type on white, as a PNG.
Bytes pictureOf(const std::vector<std::string>& lines) {
    constexpr int lineHeight = 60;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, lineHeight * int(lines.size() + 1));
    auto* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_select_font_face(cairo, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, 32);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        cairo_move_to(cairo, 30, lineHeight * double(index + 1));
        cairo_show_text(cairo, lines[index].c_str());
    }
    cairo_destroy(cairo);
    Bytes png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* target, const unsigned char* data, unsigned int length) {
            auto& bytes = *static_cast<Bytes*>(target);
            bytes.insert(bytes.end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

Bytes asJPEG(const Bytes& png) {
    auto* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    char* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(gdk_pixbuf_loader_get_pixbuf(loader), &data, &size, "jpeg", nullptr, "quality", "90",
                              nullptr);
    Bytes jpeg(data, data + size);
    g_free(data);
    g_object_unref(loader);
    return jpeg;
}

/// The fonts that the pictures were drawn with stay in caches to the end otherwise, which the leak check reports.
class FontCaches : public testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

const auto* const fontCaches = testing::AddGlobalTestEnvironment(new FontCaches);

class ImageTextRecognizerTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ImageTextRecognizer::isAvailable())
            GTEST_SKIP() << "The English data of text recognition is not installed.";
    }

    ImageTextRecognizer recognizer;
};

TEST_F(ImageTextRecognizerTest, ReadsEachLineInOrderFromAPNGAndAJPEG) {
    const auto png = pictureOf({"Revenue", "2021 2022", "1,200 -3.5 +7"});
    EXPECT_EQ(wait(recognizer.recognize(png)), "Revenue\n2021 2022\n1,200 -3.5 +7");
    EXPECT_EQ(wait(recognizer.recognize(asJPEG(png))), "Revenue\n2021 2022\n1,200 -3.5 +7");
}

TEST_F(ImageTextRecognizerTest, FindsNothingInABlankPictureOrInBytesThatAreNoPicture) {
    EXPECT_EQ(wait(recognizer.recognize(pictureOf({}))), "");
    EXPECT_EQ(wait(recognizer.recognize(toBytes("not a picture"))), "");
    EXPECT_EQ(wait(recognizer.recognize({})), "");
}

TEST_F(ImageTextRecognizerTest, SaysSoWhileTheEnglishDataIsMissingAndReadsOnceItIsBack) {
    const auto png = pictureOf({"Harbour"});
    EXPECT_EQ(wait(recognizer.recognize(png)), "Harbour");
    const char* given = std::getenv("TESSDATA_PREFIX");
    const std::optional<std::string> earlier = given ? std::optional<std::string>(given) : std::nullopt;
    setenv("TESSDATA_PREFIX", (testing::TempDir() + "no-such-data").c_str(), 1);
    EXPECT_FALSE(ImageTextRecognizer::isAvailable());
    EXPECT_THROW(
        {
            try {
                wait(recognizer.recognize(png));
            } catch (const ImageTextRecognizer::Unavailable& error) {
                EXPECT_STREQ(error.what(), "Text recognition needs its English data, which is not installed. Install "
                                           "the package tesseract-ocr-eng, then try again.");
                throw;
            }
        },
        ImageTextRecognizer::Unavailable);
    if (earlier)
        setenv("TESSDATA_PREFIX", earlier->c_str(), 1);
    else
        unsetenv("TESSDATA_PREFIX");
    EXPECT_EQ(wait(recognizer.recognize(png)), "Harbour");
}

} // namespace
} // namespace Harnwick
