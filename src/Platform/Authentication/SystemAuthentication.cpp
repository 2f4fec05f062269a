#include "Platform/Authentication/SystemAuthentication.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Harnwick::SystemAuthentication {
namespace {

struct Conversation {
    const std::string& password;
    bool askedForPassword = false;
    std::vector<std::string> messages;
};

void wipe(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void freeReplies(pam_response* replies, int count) {
    for (int index = 0; index < count; ++index) {
        if (auto* reply = replies[index].resp) {
            explicit_bzero(reply, std::strlen(reply));
            std::free(reply);
        }
    }
    std::free(replies);
}

/// Answers the one question we can answer, the hidden one for the password, and keeps what the stack says.
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    auto& conversation = *static_cast<Conversation*>(data);
    if (count <= 0 || !responses)
        return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int index = 0; index < count; ++index) {
        const auto* message = messages[index];
        switch (message->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            conversation.askedForPassword = true;
            replies[index].resp = strdup(conversation.password.c_str());
            if (!replies[index].resp) {
                freeReplies(replies, count);
                return PAM_BUF_ERR;
            }
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            if (message->msg && *message->msg)
                conversation.messages.emplace_back(message->msg);
            break;
        default:
            // A visible question, such as for a user name, has no answer here.
            freeReplies(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

std::string userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->pw_name;
}

bool meansUnavailable(int result) {
    switch (result) {
    case PAM_ABORT:
    case PAM_AUTHINFO_UNAVAIL:
    case PAM_BUF_ERR:
    case PAM_CONV_ERR:
    case PAM_MODULE_UNKNOWN:
    case PAM_OPEN_ERR:
    case PAM_SERVICE_ERR:
    case PAM_SYMBOL_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_USER_UNKNOWN: return true;
    default: return false;
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

Outcome check(std::string password, std::string_view service) {
    Conversation conversation{.password = password};
    const pam_conv callbacks{converse, &conversation};
    pam_handle_t* handle = nullptr;
    const auto user = userName();
    const std::string serviceName(service);
    Outcome outcome;
    if (user.empty() || pam_start(serviceName.c_str(), user.c_str(), &callbacks, &handle) != PAM_SUCCESS) {
        wipe(password);
        return {.isUnavailable = true};
    }
    auto result = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    if (result == PAM_SUCCESS)
        result = pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    outcome.succeeded = result == PAM_SUCCESS;
    // A stack that refuses without asking for the password would refuse any password.
    outcome.isUnavailable = !outcome.succeeded && (meansUnavailable(result) || !conversation.askedForPassword);
    outcome.isWrongPassword = result == PAM_AUTH_ERR && conversation.askedForPassword;
    outcome.message = joined(conversation.messages);
    // The stack's own sentence for a wrong password is its name for the error, not one to show.
    if (!outcome.succeeded && outcome.message.empty() && !outcome.isUnavailable && !outcome.isWrongPassword) {
        if (const char* sentence = pam_strerror(handle, result))
            outcome.message = sentence;
    }
    pam_end(handle, result);
    wipe(password);
    return outcome;
}

} // namespace Harnwick::SystemAuthentication
