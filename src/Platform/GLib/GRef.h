#pragma once

#include "Platform/Base/Handle.h"

#include <glib-object.h>

#include <string>
#include <string_view>
#include <utility>

namespace Harnwick {

/// A counted reference to a GObject.
template <typename T>
class GRef {
public:
    GRef() = default;
    /// Adds a reference, or takes the floating one of a new widget.
    explicit GRef(T* object) : object_(object) {
        if (object_)
            g_object_ref_sink(object_);
    }
    GRef(const GRef& other) : GRef(other.object_) {}
    GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GRef& operator=(GRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GRef() {
        if (object_)
            g_object_unref(object_);
    }

    /// Takes over the reference that a function returned to its caller.
    static GRef adopt(T* object) {
        GRef reference;
        reference.object_ = object;
        return reference;
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const GRef&) const = default;

private:
    T* object_ = nullptr;
};

template <typename T>
GRef<T> adopt(T* object) {
    return GRef<T>::adopt(object);
}

using GBytesHandle = Handle<GBytes, g_bytes_unref>;

inline GBytesHandle makeGBytes(std::string_view data) {
    return GBytesHandle(g_bytes_new(data.data(), data.size()));
}

/// Bytes that keep `text` itself, for texts too large to copy.
inline GBytesHandle adoptGBytes(std::string text) {
    auto* owned = new std::string(std::move(text));
    return GBytesHandle(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
}

inline std::string_view viewOf(GBytes* bytes) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return {data, size};
}

/// Copies a string that may be null.
inline std::string copyString(const char* text) {
    return text ? text : "";
}

/// Copies and frees a string that a function returned to its caller.
inline std::string takeString(char* text) {
    return copyString(Handle<char, g_free>(text).get());
}

/// Keeps `value` until `object` is finalised.
template <typename T>
T& keepWith(gpointer object, T value) {
    auto* kept = new T(std::move(value));
    g_object_weak_ref(G_OBJECT(object), [](gpointer data, GObject*) { delete static_cast<T*>(data); }, kept);
    return *kept;
}

} // namespace Harnwick
