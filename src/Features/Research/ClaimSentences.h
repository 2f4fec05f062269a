#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Harnwick {

/// The sentences of a page as a reader tells them apart, for the claims that a fact check picks: where a full stop
/// after an abbreviation, an initial or a number may end a sentence or not, the page itself tells, as a reader learns
/// it from the rest of the page. A word that the page also writes in small letters begins a sentence after it, and one
/// that the page writes with a capital within its sentences is a name, which goes on the sentence.
class ClaimSentences {
public:
    /// What the whole text shows of its words, and so of each full stop in it.
    explicit ClaimSentences(std::string_view pageText, std::string_view language = {});

    /// The sentences of one line of the page, with the white space that follows each.
    std::vector<std::string_view> of(std::string_view line) const;

private:
    enum class Decision { ends, goesOn, undecided };
    /// Whether a sentence ends between `before` and `after`, which follow each other in a line.
    Decision decide(std::string_view before, std::string_view after) const;
    bool isName(std::string_view word) const;

    std::string language_;
    /// The words, folded, that the page writes in small letters.
    std::unordered_set<std::string> lowercase_;
    /// The words, folded, that the page writes with a capital after another word of their sentence.
    std::unordered_set<std::string> capitalisedWithin_;
    /// The words that the page writes with a full stop before a word in small letters or a number, as an
    /// abbreviation is written.
    std::unordered_set<std::string> abbreviations_;
};

} // namespace Harnwick
