#include "Platform/ImageText/ImageTextRecognizer.h"

#include <allheaders.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <malloc.h>
#include <tesseract/capi.h>

#include <atomic>
#include <cstdlib>

namespace Harnwick {

namespace {

constexpr auto language = "eng";
// Where Debian's package puts the English data.
constexpr auto systemDataFolder = "/usr/share/tesseract-ocr/5/tessdata";

struct PixbufDeleter {
    void operator()(GdkPixbuf* image) const { g_object_unref(image); }
};
using Picture = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

/// None for bytes that are no picture.
Picture decoded(const Bytes& bytes) {
    if (bytes.empty())
        return nullptr;
    auto* loader = gdk_pixbuf_loader_new();
    const bool isRead = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader, nullptr);
    if (!isRead)
        gdk_pixbuf_loader_close(loader, nullptr);
    auto* image = isRead ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    Picture picture(image ? GDK_PIXBUF(g_object_ref(image)) : nullptr);
    g_object_unref(loader);
    return picture;
}

struct TextDeleter {
    void operator()(char* text) const { TessDeleteText(text); }
};

} // namespace

/// One recogniser, used by one thread at a time. Its model takes some 15 MB, which it gives back when no picture
/// waits.
class ImageTextRecognizer::Engine {
public:
    /// Pictures handed over and not yet done with.
    std::atomic<int> pending = 0;

    ~Engine() { release(); }

    void release() {
        if (!api_)
            return;
        TessBaseAPIEnd(api_);
        TessBaseAPIDelete(api_);
        api_ = nullptr;
        malloc_trim(0);
    }

    std::string recognize(const Bytes& bytes) {
        if (!isAvailable())
            throw Unavailable();
        const auto picture = decoded(bytes);
        if (!picture)
            return {};
        if (!api_)
            load();
        // Nothing of one picture is kept for the next.
        const ScopeExit clear([&] { TessBaseAPIClear(api_); });
        TessBaseAPISetImage(api_, gdk_pixbuf_read_pixels(picture.get()), gdk_pixbuf_get_width(picture.get()),
                            gdk_pixbuf_get_height(picture.get()), gdk_pixbuf_get_n_channels(picture.get()),
                            gdk_pixbuf_get_rowstride(picture.get()));
        // Screens show about 96 pixels to the inch; a PNG rarely says.
        TessBaseAPISetSourceResolution(api_, 96);
        if (TessBaseAPIRecognize(api_, nullptr) != 0)
            throw Failed();
        return lines();
    }

private:
    void load() {
        // Its image library reports what it finds odd in a picture on standard error.
        setMsgSeverity(L_SEVERITY_NONE);
        api_ = TessBaseAPICreate();
        // The recogniser writes its notes to standard error unless told otherwise.
        TessBaseAPISetVariable(api_, "debug_file", "/dev/null");
        if (TessBaseAPIInit2(api_, dataFolder().c_str(), language, tesseract::OEM_LSTM_ONLY) != 0) {
            TessBaseAPIDelete(api_);
            api_ = nullptr;
            throw Unavailable();
        }
        TessBaseAPISetPageSegMode(api_, tesseract::PSM_AUTO);
    }

    std::string lines() {
        std::string text;
        auto* line = TessBaseAPIGetIterator(api_);
        if (!line)
            return text;
        do {
            const std::unique_ptr<char, TextDeleter> found(
                TessResultIteratorGetUTF8Text(line, tesseract::RIL_TEXTLINE));
            std::string_view piece = found ? found.get() : "";
            // Each line comes with a line feed of its own, and a paragraph's last with two.
            while (piece.ends_with('\n'))
                piece.remove_suffix(1);
            if (piece.empty())
                continue;
            if (!text.empty())
                text += '\n';
            text += piece;
        } while (TessResultIteratorNext(line, tesseract::RIL_TEXTLINE));
        TessResultIteratorDelete(line);
        return text;
    }

    TessBaseAPI* api_ = nullptr;
};

ImageTextRecognizer& ImageTextRecognizer::shared() {
    static ImageTextRecognizer recognizer;
    return recognizer;
}

ImageTextRecognizer::ImageTextRecognizer() : engine_(std::make_shared<Engine>()) {}

ImageTextRecognizer::~ImageTextRecognizer() = default;

Path ImageTextRecognizer::dataFolder() {
    const char* folder = std::getenv("TESSDATA_PREFIX");
    return folder && *folder ? Path(folder) : Path(systemDataFolder);
}

bool ImageTextRecognizer::isAvailable() {
    std::error_code error;
    return std::filesystem::is_regular_file(dataFolder() / (std::string(language) + ".traineddata"), error);
}

Task<std::string> ImageTextRecognizer::recognize(Bytes image) {
    /// Ends a picture's turn, also one that was cancelled before it came. The last one releases the model, on the
    /// queue's thread.
    struct Turn {
        explicit Turn(std::shared_ptr<Engine> engine) : engine(std::move(engine)) { ++this->engine->pending; }
        Turn(Turn&& other) noexcept = default;
        ~Turn() {
            if (engine && --engine->pending == 0)
                engine->release();
        }
        std::shared_ptr<Engine> engine;
    };
    return queue_.run([turn = Turn(engine_), image = std::move(image)] { return turn.engine->recognize(image); });
}

} // namespace Harnwick
