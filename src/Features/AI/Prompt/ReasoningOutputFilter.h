#pragma once

#include <string>

namespace Harnwick {

/// Takes the sections between "<think>" and "</think>" out of an answer while it arrives, and its leading white space.
class ReasoningOutputFilter {
public:
    static std::string stripped(std::string_view text);

    /// What can be shown now. Text that may be the beginning of a marker is held back.
    std::string consume(std::string_view piece);
    /// What was still held back.
    std::string finish();

private:
    void take(std::size_t length, std::string& output);

    std::string pending_;
    bool isReasoning_ = false;
    bool hasEmittedVisibleText_ = false;
};

} // namespace Harnwick
