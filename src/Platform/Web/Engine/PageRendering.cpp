#include "Platform/Web/Engine/PageRendering.h"

#include "Platform/Async/Background.h"
#include "Platform/Base/UUID.h"
#include "Platform/GLib/GAsync.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Web/Engine/Folders.h"

namespace Harnwick::PageRendering {

namespace {

GRef<GdkPixbuf> pixelsOf(GdkTexture* texture) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return adopt(gdk_pixbuf_get_from_texture(texture));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

GRef<GdkPixbuf> fitted(GRef<GdkPixbuf> image, int maximumWidth) {
    const int width = gdk_pixbuf_get_width(image.get());
    if (width <= maximumWidth)
        return image;
    const int height = std::max(1, gdk_pixbuf_get_height(image.get()) * maximumWidth / width);
    return adopt(gdk_pixbuf_scale_simple(image.get(), maximumWidth, height, GDK_INTERP_BILINEAR));
}

/// Empty when the image cannot be written.
Bytes encoded(const GRef<GdkPixbuf>& image, const char* format, const char* option, const std::string& value) {
    char* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(image.get(), &data, &size, format, nullptr, option, value.c_str(), nullptr);
    return toBytes({Handle<char, g_free>(data).get(), size});
}

Task<> printToFile(WebKitWebView* view, std::filesystem::path file) {
    const auto settings = adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), g_dgettext("gtk40", "Print to File"));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, URL::fromFilePath(file).string().c_str());

    const auto operation = adopt(webkit_print_operation_new(view));
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    Subscription failed;
    Subscription finished;
    co_await suspend([&](const Continuation<>& done) {
        failed = subscribe(operation.get(), "failed", [done](GError* error) { done.fail(GLibError(*error)); });
        finished = subscribe(operation.get(), "finished", [done] { done.resume(); });
        webkit_print_operation_print(operation.get());
    });
}

} // namespace

std::optional<Bytes> iconPNG(WebKitWebView* view) {
    constexpr int widestIcon = 64;
    auto* icon = webkit_web_view_get_favicon(view);
    if (!icon)
        return std::nullopt;
    return encoded(fitted(pixelsOf(icon), widestIcon), "png", "compression", "6");
}

namespace {

/// What the view shows, rendered by the engine at its own pixel size.
Task<GRef<GdkTexture>> snapshot(GRef<WebKitWebView> view) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_web_view_get_snapshot(view.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                     call.cancellable, call.callback, call.data);
    });
    co_return adopt(checked(webkit_web_view_get_snapshot_finish, view.get(), result.get()));
}

} // namespace

Task<Bytes> snapshotJPEG(GRef<WebKitWebView> view, int maximumWidth, double quality) {
    auto texture = co_await snapshot(std::move(view));
    // Reading the pixels out of the texture costs as much as the rest, so it too stays off the main thread, which
    // is taking a picture of the tab that the user is leaving. The texture holds the pixels in memory and is never
    // changed.
    co_return co_await background([texture = std::move(texture), maximumWidth, quality] {
        const auto picture = fitted(pixelsOf(texture.get()), maximumWidth);
        return encoded(picture, "jpeg", "quality", std::to_string(std::lround(quality * 100)));
    });
}

bool isOneColour(GdkPixbuf* image) {
    constexpr int tolerance = 6;
    const int width = gdk_pixbuf_get_width(image);
    const int height = gdk_pixbuf_get_height(image);
    const int channels = std::min(gdk_pixbuf_get_n_channels(image), 3);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const int step = gdk_pixbuf_get_n_channels(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* pixel = pixels + y * stride + x * step;
            for (int channel = 0; channel < channels; ++channel)
                if (std::abs(pixel[channel] - pixels[channel]) > tolerance)
                    return false;
        }
    }
    return true;
}

Task<std::optional<Bytes>> previewJPEG(GRef<WebKitWebView> view, int maximumWidth, double quality) {
    auto texture = co_await snapshot(std::move(view));
    co_return co_await background([texture = std::move(texture), maximumWidth, quality]() -> std::optional<Bytes> {
        const auto picture = fitted(pixelsOf(texture.get()), maximumWidth);
        if (isOneColour(picture.get()))
            return std::nullopt;
        return encoded(picture, "jpeg", "quality", std::to_string(std::lround(quality * 100)));
    });
}

Task<Bytes> snapshotPNG(GRef<WebKitWebView> view) {
    auto texture = co_await snapshot(std::move(view));
    co_return co_await background([texture = std::move(texture)] {
        // The least compression: the picture is read once, at once, and never stored.
        return encoded(pixelsOf(texture.get()), "png", "compression", "1");
    });
}

Task<Bytes> createPDF(GRef<WebKitWebView> view) {
    const auto path = EngineFolders::scratch() / (UUID::generate().string() + ".pdf");
    const auto file = adopt(g_file_new_for_path(path.c_str()));
    const ScopeExit removeFile([&] { g_file_delete(file.get(), nullptr, nullptr); });
    co_await printToFile(view.get(), path);
    const GBytesHandle contents(checked(g_file_load_bytes, file.get(), nullptr, nullptr));
    co_return toBytes(viewOf(contents.get()));
}

void showPrintDialog(WebKitWebView* view, const std::string& jobName) {
    const auto settings = adopt(gtk_print_settings_new());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, jobName.c_str());
    // The dialog runs a loop of its own, which must not begin in the middle of the caller's work.
    MainLoop::post([view = GRef(view), settings] {
        auto* root = gtk_widget_get_root(GTK_WIDGET(view.get()));
        if (!root)
            return;
        const auto operation = adopt(webkit_print_operation_new(view.get()));
        webkit_print_operation_set_print_settings(operation.get(), settings.get());
        webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(root));
    });
}

} // namespace Harnwick::PageRendering
