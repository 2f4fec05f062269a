#include "Programs/WebExtension/UserActivation.h"

#include "Platform/GLib/GRef.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Web/WebProcessExtension.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Harnwick::UserActivation {
namespace {

/// As long as an act lets its page open a window, as other browsers have it.
constexpr gint64 lasting = 5 * G_USEC_PER_SEC;

/// The last act of the person in a page, which opening a window spends.
struct Act {
    gint64 at = 0;
    /// Of the frame that it was in and of each document above that frame, which all share it.
    std::vector<std::string> origins;
    /// The last document that had begun by then. A document that began later, such as the page that the act led to,
    /// never shares it.
    std::uint64_t lastDocument = 0;
    bool isSpent = true;
};

std::unordered_map<guint64, Act> acts;
WebKitScriptWorld* clientWorld = nullptr;
/// Counts the documents that have begun in the frames of this process.
std::uint64_t documents = 0;

/// Events that the person's acts bring about, as the page gets them; `activate` and `forget` are ours. Keys that belong
/// to the browser never reach the page. Escape and the modifier keys do, but they are no act of their own: the Control
/// of a shortcut gives the page nothing. Nor do the keys that open the browser's menu of the page, the menu key and
/// Shift+F10, which the page hears before the menu opens. Nor is a key that is held down, and so comes again, until it
/// is let go. The page's act ends as its top document is left, so that it can spend it neither on its way out nor
/// once it is shown again from the back-forward cache.
constexpr const char* watchScript = R"((activate, forget) => {
    const modifiers = new Set(['Escape', 'Control', 'Shift', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper',
                               'CapsLock', 'NumLock', 'ScrollLock', 'Fn', 'FnLock', 'Symbol', 'SymbolLock']);
    const isMenuKey = event => event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
    const held = new Set();
    const note = event => { if (event.isTrusted) activate(); };
    addEventListener('pointerdown', event => { if (event.pointerType === 'mouse') note(event); }, true);
    addEventListener('mousedown', note, true);
    addEventListener('pointerup', event => { if (event.pointerType !== 'mouse') note(event); }, true);
    addEventListener('touchend', note, true);
    addEventListener('keydown', event => {
        if (!event.isTrusted)
            return;
        const isAgain = event.repeat || held.has(event.code);
        held.add(event.code);
        if (!isAgain && !modifiers.has(event.key) && !isMenuKey(event))
            activate();
    }, true);
    addEventListener('keyup', event => { if (event.isTrusted) held.delete(event.code); }, true);
    // A key let go elsewhere.
    addEventListener('blur', event => { if (event.isTrusted && event.target === window) held.clear(); }, true);
    const leave = event => { if (event.isTrusted && window === top) forget(); };
    addEventListener('beforeunload', leave, true);
    addEventListener('pagehide', leave, true);
})";

/// Wraps what a script of the frame can open a window with, taken before any script of the page runs, so that the
/// browser hears whether the frame had the act: `open()`, and `document.open()` with three arguments, which is the
/// same, from `ask`, which spends the act, until `done`; a click, a submission or an event that the page makes up,
/// which may open no window, from `judge`. The page's own changes to built-ins after this cannot reach into them.
constexpr const char* openScript = R"((ask, judge, done) => {
    const apply = Reflect.apply;
    const define = Object.defineProperty;
    const eventType = Object.getOwnPropertyDescriptor(Event.prototype, 'type').get;
    const wrap = (object, name, asks) => {
        const native = object?.[name];
        if (typeof native !== 'function')
            return;
        const wrapped = function () {
            const isAsked = asks(arguments);
            try {
                return apply(native, this, arguments);
            } finally {
                if (isAsked)
                    done();
            }
        };
        define(wrapped, 'name', {value: name});
        object[name] = wrapped;
    };
    // A made-up click follows a link, and a made-up Enter in a field submits its form.
    const mayFollow = event => {
        try {
            const type = apply(eventType, event, []);
            return type === 'click' || type === 'keydown' || type === 'keypress' || type === 'keyup' ||
                   type === 'DOMActivate';
        } catch {
            return false;
        }
    };
    wrap(window, 'open', () => ask());
    wrap(window.Document?.prototype, 'open', given => given.length > 2 && ask());
    wrap(window.HTMLElement?.prototype, 'click', () => judge());
    wrap(window.HTMLFormElement?.prototype, 'submit', () => judge());
    wrap(window.HTMLFormElement?.prototype, 'requestSubmit', () => judge());
    wrap(window.EventTarget?.prototype, 'dispatchEvent', given => mayFollow(given[0]) && judge());
})";

/// A document of a frame, and its page, for as long as they last.
struct FrameReference {
    FrameReference(WebKitWebPage* page, WebKitFrame* frame, std::uint64_t document)
        : pageID(webkit_web_page_get_id(page)), document(document) {
        g_weak_ref_init(&page_, page);
        g_weak_ref_init(&frame_, frame);
    }
    FrameReference(const FrameReference&) = delete;
    FrameReference& operator=(const FrameReference&) = delete;
    ~FrameReference() {
        g_weak_ref_clear(&page_);
        g_weak_ref_clear(&frame_);
    }

    GRef<WebKitWebPage> page() { return adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&page_))); }
    GRef<WebKitFrame> frame() { return adopt(static_cast<WebKitFrame*>(g_weak_ref_get(&frame_))); }

    const guint64 pageID;
    /// Which of the documents that began in this process it is.
    const std::uint64_t document;

private:
    GWeakRef page_;
    GWeakRef frame_;
};

void drop(gpointer reference) {
    delete static_cast<FrameReference*>(reference);
}

std::string textOf(JSCValue* value) {
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
}

/// Evaluated in our world, where the page cannot change what the names mean.
std::string evaluated(WebKitFrame* frame, const char* expression) {
    const auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, clientWorld));
    const auto value = adopt(jsc_context_evaluate(context.get(), expression, -1));
    jsc_context_clear_exception(context.get());
    return textOf(value.get());
}

/// The frame's origin, then those of the documents above it, as `location` gives them to the frame itself.
std::vector<std::string> originsOf(WebKitFrame* frame) {
    const auto text = evaluated(frame, "[location.origin, ...Array.from(location.ancestorOrigins ?? [])].join('\\n')");
    std::vector<std::string> origins;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        origins.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return origins;
}

void activate(FrameReference* reference) {
    if (const auto frame = reference->frame()) {
        acts[reference->pageID] = {.at = g_get_monotonic_time(),
                                   .origins = originsOf(frame.get()),
                                   .lastDocument = documents,
                                   .isSpent = false};
    }
}

void forget(FrameReference* reference) {
    acts.erase(reference->pageID);
}

void tell(WebKitWebPage* page, WebProcessExtension::WindowAsk ask) {
    auto* message =
        webkit_user_message_new(WebProcessExtension::windowAskedMessage,
                                g_variant_new(WebProcessExtension::windowAskedType, static_cast<gint32>(ask)));
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

/// The page's act that the frame shares, if it has one that is unspent and recent.
Act* actOf(FrameReference& reference, WebKitFrame* frame) {
    const auto found = acts.find(reference.pageID);
    if (found == acts.end())
        return nullptr;
    auto& act = found->second;
    const auto origin = evaluated(frame, "location.origin");
    const bool holds = !act.isSpent && g_get_monotonic_time() - act.at <= lasting &&
                       reference.document <= act.lastDocument &&
                       std::ranges::find(act.origins, origin) != act.origins.end();
    return holds ? &act : nullptr;
}

/// For `open()`: whether the frame may have a window now, which spends the act. The browser hears of it before the
/// engine asks, and of nothing when it may not.
gboolean ask(FrameReference* reference) {
    const auto page = reference->page();
    const auto frame = reference->frame();
    auto* act = page && frame ? actOf(*reference, frame.get()) : nullptr;
    if (!act)
        return false;
    act->isSpent = true;
    tell(page.get(), WebProcessExtension::WindowAsk::opening);
    return true;
}

/// For a click, a submission or a made-up event: tells the browser whether a window that the engine opens for it is
/// the person's. The engine may follow it only after the script, as it does a form's submission, on a timer of its own,
/// which comes before the end that this waits for.
gboolean judge(FrameReference* reference) {
    const auto page = reference->page();
    const auto frame = reference->frame();
    if (!page || !frame)
        return false;
    using enum WebProcessExtension::WindowAsk;
    tell(page.get(), actOf(*reference, frame.get()) ? followedByAct : followedWithoutAct);
    auto* weakPage = g_new0(GWeakRef, 1);
    g_weak_ref_init(weakPage, page.get());
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            if (const auto page = adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(data)))))
                tell(page.get(), followed);
            return G_SOURCE_REMOVE;
        },
        weakPage,
        [](gpointer data) {
            g_weak_ref_clear(static_cast<GWeakRef*>(data));
            g_free(data);
        });
    return false;
}

void done(FrameReference* reference) {
    if (const auto page = reference->page())
        tell(page.get(), WebProcessExtension::WindowAsk::opened);
}

GRef<JSCValue> nativeFunction(JSCContext* context, GCallback callback, GType result, WebKitWebPage* page,
                              WebKitFrame* frame, std::uint64_t document = 0) {
    return adopt(
        jsc_value_new_function(context, nullptr, callback, new FrameReference(page, frame, document), drop, result, 0));
}

void call(JSCContext* context, const char* function, std::vector<GRef<JSCValue>> arguments) {
    const auto setup = adopt(jsc_context_evaluate(context, function, -1));
    std::vector<JSCValue*> values;
    for (const auto& argument : arguments)
        values.push_back(argument.get());
    const auto result = adopt(jsc_value_function_callv(setup.get(), values.size(), values.data()));
    jsc_context_clear_exception(context);
}

} // namespace

void watch(WebKitScriptWorld* world) {
    clientWorld = world;
    connect(world, "window-object-cleared", [world](WebKitWebPage* page, WebKitFrame* frame) {
        const auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));
        auto activation = nativeFunction(context.get(), G_CALLBACK(activate), G_TYPE_NONE, page, frame);
        // Also for the scripts that the browser runs for the person.
        jsc_context_set_value(context.get(), WebProcessExtension::activationGlobal, activation.get());
        call(context.get(), watchScript,
             {std::move(activation), nativeFunction(context.get(), G_CALLBACK(forget), G_TYPE_NONE, page, frame)});
    });
    auto* pageWorld = webkit_script_world_get_default();
    connect(pageWorld, "window-object-cleared", [pageWorld](WebKitWebPage* page, WebKitFrame* frame) {
        // A new document of the frame, which no act before has reached.
        const auto document = ++documents;
        const auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, pageWorld));
        call(context.get(), openScript,
             {nativeFunction(context.get(), G_CALLBACK(ask), G_TYPE_BOOLEAN, page, frame, document),
              nativeFunction(context.get(), G_CALLBACK(judge), G_TYPE_BOOLEAN, page, frame, document),
              nativeFunction(context.get(), G_CALLBACK(done), G_TYPE_NONE, page, frame, document)});
    });
}

void serve(WebKitWebPage* page) {
    g_object_weak_ref(
        G_OBJECT(page), [](gpointer identifier, GObject*) { acts.erase(GPOINTER_TO_SIZE(identifier)); },
        GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

} // namespace Harnwick::UserActivation
