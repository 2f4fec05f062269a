#include "Features/FilterRules/ScriptletLibrary.h"

#include "Features/FilterRules/FilterIndex.h"
#include "Features/FilterRules/Resources.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

namespace Harnwick::ScriptletLibrary {
namespace {

StringMap<std::string_view> readNames() {
    StringMap<std::string_view> canonicalNames;
    for (const auto line : Text::lines(Resources::ScriptletNames_txt())) {
        if (line.starts_with('#'))
            continue;
        const auto names = Text::words(line);
        for (const auto name : names)
            canonicalNames.emplace(name, names.front());
    }
    return canonicalNames;
}

/// One function, so that the page sees none of the names that its files share.
std::string assembleRuntime() {
    using namespace Resources;
    return Text::join({"(function veltroseFilterRuntime(configuration) {", "'use strict';", RuntimeSupport_js(),
                       SyntaxScanning_js(), ScriptletArguments_js(), JSONPruner_js(), JSONEditor_js(),
                       RequestInterception_js(), PropertyScriptlets_js(), FunctionScriptlets_js(),
                       NetworkScriptlets_js(), StorageScriptlets_js(), ElementScriptlets_js(), ProceduralFilters_js(),
                       RuntimeEntry_js(), "startRuntime(configuration, veltroseFilterRuntime);", "})"},
                      "\n");
}

} // namespace

std::optional<std::string_view> canonicalName(std::string_view written) {
    static const auto names = readNames();
    const auto name = names.find(Text::withoutSuffix(Text::trim(written, Text::isSpace), ".js"));
    return name == names.end() ? std::nullopt : std::optional(name->second);
}

std::string configurationJSON(const PageFilterBundle& bundle, Report report) {
    return jsonText({
        {"host", bundle.host},
        {"generic", bundle.generic},
        {"hide", bundle.hide},
        {"styles", bundle.styles},
        {"scriptlets", bundle.scriptlets},
        {"procedural", bundle.procedural},
        {"report", report == Report::counts},
    });
}

std::string source(const PageFilterBundle& bundle, Report report) {
    static const auto runtime = assembleRuntime();
    return runtime + '(' + configurationJSON(bundle, report) + ");";
}

} // namespace Harnwick::ScriptletLibrary
