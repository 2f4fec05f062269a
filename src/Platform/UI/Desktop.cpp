#include "Platform/UI/Desktop.h"

#include "Platform/Async/Continuation.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Widget.h"

namespace Harnwick::UI::Desktop {
namespace {

GdkClipboard* clipboard() {
    return gdk_display_get_clipboard(gdk_display_get_default());
}

void launch(const URL& url) {
    // Unlike gtk_show_uri, this shows no dialog of its own when no program takes the address.
    const auto context = adopt(gdk_display_get_app_launch_context(gdk_display_get_default()));
    g_app_info_launch_default_for_uri_async(url.string().c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr, nullptr,
                                            nullptr);
}

/// A modal chooser of the desktop's own over the acting window. `prepare` sets what it offers before it shows.
Task<std::optional<Path>> choose(std::string title, GtkFileChooserAction action,
                                 std::function<void(GtkFileChooser*)> prepare) {
    const auto chooser = adopt(gtk_file_chooser_native_new(title.empty() ? nullptr : Text::repaired(title).c_str(),
                                                           actingWindow(), action, nullptr, nullptr));
    auto* dialog = GTK_NATIVE_DIALOG(chooser.get());
    prepare(GTK_FILE_CHOOSER(dialog));
    gtk_native_dialog_set_modal(dialog, TRUE);
    const ScopeExit close([dialog] { gtk_native_dialog_destroy(dialog); });
    const int response = co_await suspend<int>([dialog](const Continuation<int>& done) {
        connect(dialog, "response", [done](int answer) { done.resume(answer); });
        gtk_native_dialog_show(dialog);
    });
    const auto file =
        adopt(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr);
    const char* path = file ? g_file_peek_path(file.get()) : nullptr;
    co_return path ? std::optional<Path>(path) : std::nullopt;
}

} // namespace

void copyText(const std::string& text) {
    gdk_clipboard_set_text(clipboard(), Text::repaired(text).c_str());
}

void copyLink(const URL& url, Duration lifetime) {
    GdkContentProvider* forms[] = {
        gdk_content_provider_new_typed(G_TYPE_STRING, url.string().c_str()),
        gdk_content_provider_new_for_bytes("text/uri-list", makeGBytes(url.string() + "\r\n").get()),
    };
    const auto content = adopt(gdk_content_provider_new_union(forms, std::size(forms)));
    gdk_clipboard_set_content(clipboard(), content.get());
    static Subscription expiry;
    expiry = Timer::once(lifetime, [content] {
        if (gdk_clipboard_get_content(clipboard()) == content.get())
            gdk_clipboard_set_content(clipboard(), nullptr);
    });
}

Task<std::optional<Path>> chooseFileToSave(std::string suggestedName) {
    co_return co_await choose({}, GTK_FILE_CHOOSER_ACTION_SAVE, [&suggestedName](GtkFileChooser* chooser) {
        gtk_file_chooser_set_current_name(chooser, Text::repaired(suggestedName).c_str());
    });
}

Task<std::optional<Path>> chooseFileToOpen(std::string title, std::optional<FileType> type) {
    co_return co_await choose(title, GTK_FILE_CHOOSER_ACTION_OPEN, [&type](GtkFileChooser* chooser) {
        gtk_file_chooser_set_select_multiple(chooser, FALSE);
        if (type) {
            const auto filter = adopt(gtk_file_filter_new());
            gtk_file_filter_set_name(filter.get(), Text::repaired(type->name).c_str());
            gtk_file_filter_add_mime_type(filter.get(), type->contentType.c_str());
            gtk_file_filter_add_suffix(filter.get(), type->extension.c_str());
            gtk_file_chooser_add_filter(chooser, filter.get());
        }
        // A file from elsewhere has most likely been downloaded; without a folder the chooser would show recent
        // files.
        std::error_code ignored;
        const auto downloads = Directories::downloads();
        const auto start = adopt(g_file_new_for_path(
            (std::filesystem::is_directory(downloads, ignored) ? downloads : Directories::home()).c_str()));
        gtk_file_chooser_set_current_folder(chooser, start.get(), nullptr);
    });
}

Task<std::optional<Path>> chooseFolder(std::string title) {
    co_return co_await choose(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                              [](GtkFileChooser* chooser) { gtk_file_chooser_set_select_multiple(chooser, FALSE); });
}

void openExternally(const URL& url) {
    if (!url.isFile())
        launch(url);
    else if (const auto path = url.filePath())
        showInFolder(*path);
}

void showInFolder(const Path& path) {
    std::error_code ignored;
    if (const auto folder = path.parent_path(); std::filesystem::is_directory(folder, ignored))
        launch(URL::fromFilePath(folder));
}

void openFile(const Path& path) {
    const auto file = adopt(g_file_new_for_path(path.c_str()));
    // The type is read from the content, as the program that opens it will read it.
    const auto info = adopt(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                              G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (!type || g_content_type_can_be_executable(type))
        return showInFolder(path);
    launch(URL::fromFilePath(path));
}

void notify(const std::string& id, const std::string& title, const std::string& body) {
    auto* application = g_application_get_default();
    if (!application)
        return;
    const auto notification = adopt(g_notification_new(Text::repaired(title).c_str()));
    g_notification_set_body(notification.get(), Text::repaired(body).c_str());
    g_application_send_notification(application, id.c_str(), notification.get());
}

} // namespace Harnwick::UI::Desktop
