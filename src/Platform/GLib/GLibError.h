#pragma once

#include "Platform/Base/Handle.h"

#include <glib.h>

#include <stdexcept>

namespace Harnwick {

/// A `GError` as an exception.
class GLibError : public std::runtime_error {
public:
    explicit GLibError(const GError& error)
        : std::runtime_error(error.message), domain_(error.domain), code_(error.code) {}

    GQuark domain() const { return domain_; }
    int code() const { return code_; }
    bool is(GQuark domain, int code) const { return domain_ == domain && code_ == code; }

private:
    GQuark domain_;
    int code_;
};

/// Calls a function whose last parameter is a `GError**` and throws the error that it sets.
template <typename Function, typename... Arguments>
auto checked(Function function, Arguments... arguments) {
    GError* error = nullptr;
    auto result = function(arguments..., &error);
    if (const Handle<GError, g_error_free> owned{error})
        throw GLibError(*owned);
    return result;
}

} // namespace Harnwick
