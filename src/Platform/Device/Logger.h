#pragma once

#include <string_view>

namespace Harnwick {

/// Writes to the system log, from any thread. Messages never hold an address, page text or an error's own
/// words. Those of the info level show with G_MESSAGES_DEBUG=all.
class Logger {
public:
    /// What failed, as one word of ours, such as "filterListDownload": never a text from outside. Made from a
    /// literal as the program is compiled, so that a call reads `failure("filterListDownload")`.
    class Operation {
    public:
        consteval Operation(const char* word) : word_(word) {
            for (const char* letter = word; *letter; ++letter) {
                if (!((*letter >= 'a' && *letter <= 'z') || (*letter >= 'A' && *letter <= 'Z')))
                    lettersOnly();
            }
        }

        const char* word() const { return word_; }

    private:
        /// Not constant, so that a word with anything but letters in it does not compile.
        static void lettersOnly() {}

        const char* word_;
    };

    constexpr Logger(const char* subsystem, const char* category) : subsystem_(subsystem), category_(category) {}

    void info(std::string_view message) const;
    void error(std::string_view message) const;
    /// For a fault of the installation, which the program works around but a packager must mend.
    void warning(std::string_view message) const;
    /// The one line for a failure whose details must not be written down. The operation goes into the log's field
    /// HWKX_OPERATION, beside the line.
    void failure(Operation) const;

private:
    const char* subsystem_;
    const char* category_;
};

} // namespace Harnwick
