#include "Features/FilterRules/CompactFilterIndex.h"

#include "Features/FilterRules/DomainList.h"
#include "Features/FilterRules/FilterIndexReader.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Harnwick {

using Value = FilterIndex::Value;

/// One host's view of an index.
class CompactFilterIndex::Lookup {
public:
    Lookup(const CompactFilterIndex& index, std::string_view host)
        : index_(index), host_(host), keys_(DomainList::keys(host)) {}

    bool isIn(Run set) const {
        return std::ranges::any_of(keys_, [&](const auto& key) { return index_.has(set, key); });
    }

    bool isFor(std::uint32_t entry) const {
        if (index_.entries_[entry].count == 0)
            return false;
        const auto excludes = index_.excludesOf(entry);
        for (auto number = excludes.first; number < excludes.first + excludes.count; ++number) {
            if (DomainList::matches(index_.text(index_.strings_[number]), host_))
                return false;
        }
        return true;
    }

    StringSet cancelledBy(const Table& exceptions) const {
        StringSet cancelled;
        const auto insert = [&](Run keys) {
            for (auto& key : index_.strings(keys))
                cancelled.insert(std::move(key));
        };
        if (const auto* everywhere = index_.find(exceptions, ""))
            insert(*everywhere);
        cancelled.erase(""); // Only a host's own exception can cancel everything.
        forEach(exceptions, insert);
        return cancelled;
    }

    /// The values whose keys are not in `spent`, which they join: each filter is delivered once.
    std::vector<Value> take(const Table& table, std::string (*keyOf)(const Value&), StringSet& spent) const {
        std::vector<Value> values;
        forEach(table, [&](Run entries) {
            for (auto number = entries.first; number < entries.first + entries.count; ++number) {
                if (!isFor(number))
                    continue;
                auto value = index_.strings(index_.entries_[number]);
                if (spent.insert(keyOf(value)).second)
                    values.push_back(std::move(value));
            }
        });
        return values;
    }

    void addCosmeticFilters(PageFilterBundle& bundle) const {
        auto spent = cancelledBy(index_.hideExceptions_);
        if (!isIn(index_.noGenericHide_)) {
            const auto generic = index_.genericHide_;
            for (auto number = generic.first; number < generic.first + generic.count; ++number) {
                if (!isFor(number))
                    continue;
                const auto selector = index_.text(index_.strings_[index_.entries_[number].first]);
                if (!spent.contains(selector))
                    bundle.generic.emplace_back(selector);
            }
        }
        const auto take = [&](const Table& table) { return this->take(table, FilterIndex::selectorKey, spent); };
        const auto selectorOf = [](const Value& value) { return value.front(); };
        bundle.hide = mapped(take(index_.hide_), selectorOf);
        bundle.styles = filtered(take(index_.styles_), [](const Value& value) { return value.size() == 2; });
        bundle.procedural = mapped(take(index_.procedural_), selectorOf);
    }

private:
    /// Visits the runs filed under the host's keys, the most specific first.
    void forEach(const Table& table, auto visit) const {
        for (const auto& key : keys_) {
            if (const auto* run = index_.find(table, key))
                visit(*run);
        }
    }

    const CompactFilterIndex& index_;
    std::string_view host_;
    std::vector<std::string> keys_;
};

CompactFilterIndex::CompactFilterIndex(const FilterIndex& index) {
    Builder builder;
    const auto strings = [&](const std::vector<std::string>& values) {
        for (const auto& value : values)
            builder.addString(value);
        return builder.takeStrings();
    };
    const auto entries = [&](const std::vector<FilterIndex::Entry>& list) {
        for (const auto& entry : list) {
            const auto value = strings(entry.value);
            builder.addEntry(value, strings(entry.excludes));
        }
        return builder.takeEntries();
    };
    const auto set = [&](const StringSet& hosts) {
        for (const auto& host : hosts)
            builder.addString(host);
        return builder.takeStrings();
    };
    using enum Builder::Table;
    builder.setGenericHide(entries(index.genericHide));
    for (const auto& [table, filed] :
         {std::pair(hide, &index.hide), std::pair(styles, &index.styles), std::pair(procedural, &index.procedural),
          std::pair(scriptlets, &index.scriptlets)}) {
        for (const auto& [key, list] : *filed)
            builder.file(table, key, entries(list));
    }
    for (const auto& [table, filed] : {std::pair(hideExceptions, &index.hideExceptions),
                                       std::pair(scriptletExceptions, &index.scriptletExceptions)}) {
        for (const auto& [key, keys] : *filed)
            builder.file(table, key, strings(keys));
    }
    builder.setSet(Builder::Set::noGenericHide, set(index.noGenericHide));
    builder.setSet(Builder::Set::noSpecificHide, set(index.noSpecificHide));
    builder.setSet(Builder::Set::allowlisted, set(index.allowlisted));
    builder.setRemoveParams(index.removeParams);
    // The maps of an index have each key once.
    *this = *std::move(builder).finish();
}

std::optional<CompactFilterIndex> CompactFilterIndex::decode(std::string_view json) {
    if (auto index = FilterIndexReader::read(json))
        return index;
    // The quick reader leaves what it does not expect to the general one.
    if (auto index = FilterIndex::decode(json))
        return CompactFilterIndex(*index);
    return std::nullopt;
}

PageFilterBundle CompactFilterIndex::bundle(std::string_view hostName) const {
    const auto name = Text::lowercased(hostName);
    const Lookup host(*this, name);
    PageFilterBundle bundle{.host = name};
    if (name.empty() || host.isIn(allowlisted_))
        return bundle;
    if (!host.isIn(noSpecificHide_))
        host.addCosmeticFilters(bundle);
    if (auto spent = host.cancelledBy(scriptletExceptions_); !spent.contains(""))
        bundle.scriptlets = host.take(scriptlets_, FilterIndex::scriptletKey, spent);
    return bundle;
}

std::string_view CompactFilterIndex::text(const std::string& characters, Piece piece) {
    const auto* at = characters.data() + piece.offset;
    std::size_t size = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        size |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return {at, size};
    }
}

std::vector<std::string> CompactFilterIndex::strings(Run run) const {
    std::vector<std::string> values;
    values.reserve(run.count);
    for (auto number = run.first; number < run.first + run.count; ++number)
        values.emplace_back(text(strings_[number]));
    return values;
}

CompactFilterIndex::Run CompactFilterIndex::excludesOf(std::uint32_t entry) const {
    const auto found = std::ranges::lower_bound(excludes_, entry, {}, [](const auto& pair) { return pair.first; });
    return found != excludes_.end() && found->first == entry ? found->second : Run();
}

const CompactFilterIndex::Run* CompactFilterIndex::find(const Table& table, std::string_view key) const {
    const auto filed = std::ranges::lower_bound(table, key, {}, [&](const Filed& filed) { return text(filed.key); });
    return filed != table.end() && text(filed->key) == key ? &filed->run : nullptr;
}

bool CompactFilterIndex::has(Run set, std::string_view key) const {
    const auto begin = strings_.begin() + set.first;
    return std::ranges::binary_search(begin, begin + set.count, key, {}, [&](Piece piece) { return text(piece); });
}

CompactFilterIndex::Builder::Builder(std::size_t expectedCharacters) {
    index_.characters_.reserve(expectedCharacters);
}

void CompactFilterIndex::Builder::addString(std::string_view text) {
    index_.strings_.push_back(piece(text));
}

std::uint32_t& CompactFilterIndex::Builder::place(std::string_view text) {
    const auto mask = pieces_.size() - 1;
    for (auto number = std::hash<std::string_view>{}(text)&mask;; number = (number + 1) & mask) {
        auto& place = pieces_[number];
        if (place == 0 || index_.text(Piece{place - 1}) == text)
            return place;
    }
}

CompactFilterIndex::Piece CompactFilterIndex::Builder::piece(std::string_view text) {
    // At most half full, so that a search soon comes to a free place.
    if (pieces_.size() < 2 * (distinct_ + 1)) {
        const auto old =
            std::exchange(pieces_, std::vector<std::uint32_t>(std::max<std::size_t>(1024, 2 * pieces_.size())));
        for (const auto offset : old) {
            if (offset != 0)
                place(index_.text(Piece{offset - 1})) = offset;
        }
    }
    auto& place = this->place(text);
    if (place != 0)
        return Piece{place - 1};
    auto& characters = index_.characters_;
    constexpr std::size_t longestLength = 5;
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - longestLength - characters.size())
        throw std::length_error("The filter index is too large.");
    const Piece piece{static_cast<std::uint32_t>(characters.size())};
    auto length = text.size();
    for (; length >= 0x80; length >>= 7)
        characters += static_cast<char>(0x80 | (length & 0x7F));
    characters += static_cast<char>(length);
    characters.append(text);
    place = piece.offset + 1;
    ++distinct_;
    return piece;
}

CompactFilterIndex::Run CompactFilterIndex::Builder::takeStrings() {
    const auto first = stringsTaken_;
    stringsTaken_ = static_cast<std::uint32_t>(index_.strings_.size());
    return {first, stringsTaken_ - first};
}

void CompactFilterIndex::Builder::addEntry(Run value, Run excludes) {
    if (excludes.count > 0)
        index_.excludes_.emplace_back(static_cast<std::uint32_t>(index_.entries_.size()), excludes);
    index_.entries_.push_back(value);
}

CompactFilterIndex::Run CompactFilterIndex::Builder::takeEntries() {
    const auto first = entriesTaken_;
    entriesTaken_ = static_cast<std::uint32_t>(index_.entries_.size());
    return {first, entriesTaken_ - first};
}

void CompactFilterIndex::Builder::file(Table which, std::string_view key, Run run) {
    table(which).push_back({piece(key), run});
}

void CompactFilterIndex::Builder::setSet(Set which, Run strings) {
    sort(strings);
    switch (which) {
    case Set::noGenericHide: index_.noGenericHide_ = strings; return;
    case Set::noSpecificHide: index_.noSpecificHide_ = strings; return;
    case Set::allowlisted: index_.allowlisted_ = strings; return;
    }
}

CompactFilterIndex::Table& CompactFilterIndex::Builder::table(Table which) {
    switch (which) {
    case Table::hide: return index_.hide_;
    case Table::styles: return index_.styles_;
    case Table::procedural: return index_.procedural_;
    case Table::scriptlets: return index_.scriptlets_;
    case Table::hideExceptions: return index_.hideExceptions_;
    case Table::scriptletExceptions: return index_.scriptletExceptions_;
    }
    std::abort();
}

void CompactFilterIndex::Builder::sort(Run strings) {
    const auto begin = index_.strings_.begin() + strings.first;
    std::ranges::sort(begin, begin + strings.count, {}, [&](Piece piece) { return index_.text(piece); });
}

std::optional<CompactFilterIndex> CompactFilterIndex::Builder::finish() && {
    using enum Table;
    // Let go of the table of strings before the fitted copies are made, so that they take its room rather than more.
    std::vector<std::uint32_t>().swap(pieces_);
    for (const auto which : {hide, styles, procedural, scriptlets, hideExceptions, scriptletExceptions}) {
        auto& filed = table(which);
        const auto keyOf = [&](const Filed& filed) { return index_.text(filed.key); };
        std::ranges::sort(filed, {}, keyOf);
        if (std::ranges::adjacent_find(filed, {}, keyOf) != filed.end())
            return std::nullopt;
        filed.shrink_to_fit();
    }
    index_.characters_.shrink_to_fit();
    index_.strings_.shrink_to_fit();
    index_.entries_.shrink_to_fit();
    index_.excludes_.shrink_to_fit();
    return std::move(index_);
}

} // namespace Harnwick
