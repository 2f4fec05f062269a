#pragma once

#include <string>
#include <string_view>

/// The password of the user who runs the program, checked by the system's authentication stack.
namespace Harnwick::SystemAuthentication {

/// The stack the program installs; it holds the system's common authentication and account rules.
constexpr std::string_view defaultService = "harnwick";

struct Outcome {
    bool succeeded = false;
    /// The stack cannot check a password here: no such service, a module missing, or a refusal before it asked.
    bool isUnavailable = false;
    /// The stack checked the password and it was not the user's.
    bool isWrongPassword = false;
    /// What the stack said to show, or else its own sentence for the failure. Never markup.
    std::string message;
};

/// Asks the stack once. It blocks, also through the delay that follows a failure, so call it off the main thread.
/// The password is wiped before this returns.
Outcome check(std::string password, std::string_view service = defaultService);

} // namespace Harnwick::SystemAuthentication
