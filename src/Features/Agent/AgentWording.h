#pragma once

#include "Features/Agent/AgentRunner.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the person sees of a task, in their words: the tools' names, arguments and the texts written for the model
/// stay in the log's details, and a screen shows these instead.
namespace Harnwick::AgentWording {

/// The text, or its first `characters` followed by "…"; what a label measures stays short whatever a model wrote.
std::string shortened(std::string_view text, std::size_t characters);

/// A host set into a sentence. One with right-to-left letters is isolated from the words around it, and each of its
/// labels from the next, so that its labels read in the name's order and nothing around it is turned.
std::string hostInText(std::string_view host);

/// The question of an approval card, and the sentences under it, each naming in words the site that the action goes
/// to: then, for a site that the task has yet to use, the whole address that would reach it, and what that means.
/// What a page or a model wrote in them is shown as `withHiddenShown` does.
struct Question {
    std::string title;
    std::vector<std::string> sentences;
    std::optional<std::string> address;
    std::vector<std::string> cautions;

    bool operator==(const Question&) const = default;
};
Question approval(const AgentRunner::Approval& approval);

/// The row of a step in the task's activity.
std::string stepTitle(const AgentRunner::Step& step);

/// A row of the activity log: what the tool of `action` did with the arguments of `detail`, or, for a refused
/// navigation, the address.
std::string logLine(std::string_view action, std::string_view detail);

/// A text of the task's log as a screen shows it: the addresses in it with what would be invisible in them escaped, as
/// `URL::forDisplay` does, and anywhere else the characters that would turn the text around them.
std::string withHiddenShown(std::string_view text);

/// A tool's output as the person reads it: the hints meant for the model left out, and a refusal with the setting
/// that allows the action where there is one.
std::string forPerson(std::string_view output);

} // namespace Harnwick::AgentWording
