#pragma once

// What a person sees of a window on an X server: keys sent through the server's test extension, as a keyboard sends
// them, and the pixels of the screen read back from the server. A connection of its own, so that a thread can watch
// the screen while the main loop draws.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace Harnwick {

class XScreen {
public:
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    XScreen() : display_(XOpenDisplay(nullptr)) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!display_ || !XTestQueryExtension(display_, &event, &error, &major, &minor))
            throw std::runtime_error("The X server or its test extension is not there.");
    }
    ~XScreen() { XCloseDisplay(display_); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    /// The area of a window's own coordinates on the screen.
    Area onScreen(unsigned long window, Area area) const {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), area.x, area.y, &x, &y, &child);
        return {x, y, area.width, area.height};
    }

    /// Gives the window the keyboard, as a click into it would.
    void focus(unsigned long window) const {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

    /// Presses and releases the key of a character that is on the keyboard without a modifier.
    void type(char character) const {
        const char name[] = {character, 0};
        const auto code = XKeysymToKeycode(display_, XStringToKeysym(name));
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    /// The pixels of the area, as the server holds them.
    std::vector<char> pixels(Area area) const {
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (!image)
            throw std::runtime_error("The screen could not be read.");
        std::vector<char> bytes(image->data,
                                image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * area.height);
        XDestroyImage(image);
        return bytes;
    }

private:
    Display* display_;
};

/// When a key was sent, and when an area of the screen first showed what it showed at the end.
struct KeyToScreen {
    std::chrono::steady_clock::time_point pressed;
    std::optional<std::chrono::steady_clock::time_point> shown;

    std::optional<double> milliseconds() const {
        if (!shown)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(*shown - pressed).count();
    }
};

/// Types a character and watches an area of the screen from another thread until it has not changed for `calm`:
/// from the key to the first moment that the area showed what it shows at the end, if it changed. `runLoop` is called
/// on this thread until the watch ends, which wakes the main context at its end.
template <typename RunLoop>
KeyToScreen untilShown(const XScreen& screen, XScreen::Area area, char key, RunLoop runLoop,
                       std::chrono::milliseconds calm = std::chrono::milliseconds(500)) {
    using Clock = std::chrono::steady_clock;
    struct Sight {
        std::vector<char> pixels;
        Clock::time_point at;
    };
    std::vector<Sight> sights;
    std::atomic<bool> done = false;
    Clock::time_point pressed;
    std::thread watcher([&] {
        sights.push_back({screen.pixels(area), Clock::now()});
        pressed = Clock::now();
        screen.type(key);
        for (;;) {
            auto now = screen.pixels(area);
            // The pixels were there by the time the read ended.
            const auto at = Clock::now();
            if (now != sights.back().pixels)
                sights.push_back({std::move(now), at});
            else if (at - sights.back().at >= calm && at - pressed >= calm)
                break;
            // A pause between reads leaves the processors to the program that draws.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
        g_main_context_wakeup(nullptr);
    });
    while (!done)
        runLoop();
    watcher.join();
    if (sights.size() == 1)
        return {pressed, std::nullopt};
    for (const auto& sight : sights) {
        if (sight.pixels == sights.back().pixels && sight.at >= pressed)
            return {pressed, sight.at};
    }
    return {pressed, std::nullopt};
}

} // namespace Harnwick
