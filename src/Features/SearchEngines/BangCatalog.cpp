#include "Features/SearchEngines/BangCatalog.h"

#include "Features/SearchEngines/Resources.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

enum Position {
    triggerPosition,
    aliasesPosition,
    templatePosition,
    namePosition,
    domainPosition,
    flagsPosition,
    snapDomainPosition
};

/// One value of an entry, as far as the catalog cares.
struct Field {
    enum Kind { other, text, texts } kind = other;
    std::string value;
    std::vector<std::string> values;
};

Bang::Flags flagsOf(const Field& field) {
    if (field.kind != Field::texts)
        return Bang::allFlags;
    return {.openBasePath = contains(field.values, "open_base_path"),
            .openSnapDomain = contains(field.values, "open_snap_domain"),
            .encodePlaceholder = contains(field.values, "url_encode_placeholder"),
            .spaceToPlus = contains(field.values, "url_encode_space_to_plus")};
}

std::optional<std::string> textOf(const std::vector<Field>& entry, std::size_t position) {
    if (position >= entry.size() || entry[position].kind != Field::text)
        return std::nullopt;
    return entry[position].value;
}

/// Reads the list as it streams past, without building the document: the full list is large, and the first bang
/// waits for it.
class Reader final : public nlohmann::json_sax<JSON> {
public:
    BangCatalog::Table table;
    bool failed = false;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }

    bool string(string_t& value) override {
        if (depth_ == 3 && isEntry_)
            entry_.push_back({.kind = Field::text, .value = std::move(value)});
        else if (depth_ == 4 && isEntry_ && entry_.back().kind == Field::texts)
            entry_.back().values.push_back(std::move(value));
        return true;
    }

    bool key(string_t& name) override {
        if (depth_ == 1)
            key_ = std::move(name);
        return true;
    }

    bool start_object(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        failed = true;
        return false;
    }

private:
    // Depth 1 is the document, 2 the list of bangs, 3 an entry's values and 4 what lies inside them.
    bool open(bool isArray) {
        ++depth_;
        if (depth_ == 1)
            isObject_ = !isArray;
        else if (depth_ == 2 && isObject_ && isArray && key_ == "bangs") {
            inBangs_ = true;
            table = {};
        } else if (depth_ == 3 && inBangs_) {
            isEntry_ = isArray;
            entry_.clear();
        } else if (depth_ == 4 && isEntry_)
            entry_.push_back({.kind = isArray ? Field::texts : Field::other});
        else if (depth_ == 5 && isEntry_ && entry_.back().kind == Field::texts)
            entry_.back() = {};
        return true;
    }

    bool close() {
        if (depth_ == 3 && isEntry_)
            add();
        else if (depth_ == 2)
            inBangs_ = false;
        --depth_;
        return true;
    }

    bool scalar() {
        if (depth_ == 3 && isEntry_)
            entry_.emplace_back();
        else if (depth_ == 4 && isEntry_ && entry_.back().kind == Field::texts)
            entry_.back() = {};
        return true;
    }

    void add() {
        isEntry_ = false;
        const auto trigger = textOf(entry_, triggerPosition);
        const auto urlTemplate = textOf(entry_, templatePosition);
        if (entry_.size() <= domainPosition || !trigger || !urlTemplate)
            return;
        const auto index = table.bangs.size();
        table.indexes.try_emplace(*trigger, index);
        if (entry_[aliasesPosition].kind == Field::texts)
            for (auto& alias : entry_[aliasesPosition].values)
                table.indexes.try_emplace(std::move(alias), index);
        table.bangs.push_back({.trigger = *trigger,
                               .name = textOf(entry_, namePosition).value_or(*trigger),
                               .domain = textOf(entry_, domainPosition).value_or(""),
                               .urlTemplate = *urlTemplate,
                               .flags = entry_.size() > flagsPosition ? flagsOf(entry_[flagsPosition]) : Bang::allFlags,
                               .snapDomain = textOf(entry_, snapDomainPosition)});
    }

    int depth_ = 0;
    bool isObject_ = false;
    bool inBangs_ = false;
    bool isEntry_ = false;
    std::string key_;
    std::vector<Field> entry_;
};

} // namespace

const BangCatalog& BangCatalog::shared() {
    static const BangCatalog catalog(Resources::KagiBangs_json());
    return catalog;
}

const Bang* BangCatalog::bang(std::string_view trigger) const {
    const auto& [bangs, indexes] = table();
    const auto index = indexes.find(Text::lowercased(trigger));
    return index == indexes.end() ? nullptr : &bangs[index->second];
}

const BangCatalog::Table& BangCatalog::table() const {
    std::call_once(parsed_, [this] { table_ = parse(json_); });
    return table_;
}

BangCatalog::Table BangCatalog::parse(std::string_view json) {
    Reader reader;
    const bool isWhole = JSON::sax_parse(json.begin(), json.end(), &reader);
    return isWhole && !reader.failed ? std::move(reader.table) : Table();
}

} // namespace Harnwick
