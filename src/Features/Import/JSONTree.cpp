#include "Features/Import/JSONTree.h"

#include <nlohmann/json.hpp>

#include <array>

namespace Harnwick {

namespace {

using Key = JSONTree::Key;

Key keyOf(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Key>, 17> keys{{
        {"roots", Key::roots},
        {"bookmark_bar", Key::bookmarkBar},
        {"other", Key::other},
        {"synced", Key::synced},
        {"children", Key::children},
        {"type", Key::type},
        {"url", Key::url},
        {"name", Key::name},
        {"date_added", Key::dateAdded},
        {"history", Key::history},
        {"Browser History", Key::browserHistory},
        {"root", Key::root},
        {"title", Key::title},
        {"uri", Key::uri},
        {"dateAdded", Key::dateAddedMicroseconds},
        {"time_usec", Key::timeUsec},
        {"visit_count", Key::visitCount},
    }};
    for (const auto& [text, key] : keys) {
        if (text == name)
            return key;
    }
    return Key::none;
}

} // namespace

/// Receives the parser's events and keeps what the tree holds. The parser itself does not recurse.
class JSONTreeBuilder {
public:
    using Kind = JSONTree::Kind;
    using Index = JSONTree::Index;

    explicit JSONTreeBuilder(JSONTree& tree) : tree_(tree) {}

    bool null() { return scalar(Kind::null, {}); }
    bool boolean(bool) { return scalar(Kind::boolean, {}); }
    bool number_integer(std::int64_t value) { return number(static_cast<double>(value)); }
    bool number_unsigned(std::uint64_t value) { return number(static_cast<double>(value)); }
    bool number_float(double value, const std::string&) { return number(value); }
    bool string(std::string& value) { return scalar(Kind::text, value); }
    bool binary(nlohmann::json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Kind::object); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Kind::array); }
    bool end_array() { return close(); }

    bool key(std::string& name) {
        if (skipDepth_ == 0)
            pendingKey_ = keyOf(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Open {
        Index node;
        std::size_t textsSize;
        std::size_t longTextsSize;
    };

    /// Whether the value that begins now is kept; an array's element that is no object drops the array's elements.
    bool keeps(Kind kind) {
        if (skipDepth_ > 0)
            return false;
        if (open_.empty())
            return true;
        auto& parent = tree_.nodes_[open_.back().node];
        if (parent.kind == Kind::object)
            return std::exchange(pendingKey_, Key::none) != Key::none;
        if (parent.hasOtherElements)
            return false;
        if (kind != Kind::object || isTopLevelArray()) {
            parent.hasOtherElements = true;
            tree_.nodes_.shrink(open_.back().node + 1);
            tree_.texts_.shrink(open_.back().textsSize);
            tree_.longTexts_.resize(open_.back().longTextsSize);
            return false;
        }
        return true;
    }

    /// A document that is an array is never read, so nothing of it is kept.
    bool isTopLevelArray() const { return open_.size() == 1 && tree_.nodes_[0].kind == Kind::array; }

    Index append(Kind kind) {
        auto& node = *tree_.nodes_.append(1);
        node = {};
        node.kind = kind;
        node.key = open_.empty() || tree_.nodes_[open_.back().node].kind != Kind::object ? Key::none : lastKey_;
        const auto index = static_cast<Index>(tree_.nodes_.size() - 1);
        node.end = index + 1;
        return index;
    }

    bool scalar(Kind kind, std::string_view text) {
        lastKey_ = pendingKey_;
        if (!keeps(kind))
            return true;
        const auto index = append(kind);
        if (kind != Kind::text)
            return true;
        auto& node = tree_.nodes_[index];
        if (text.size() > JSONTree::textBlockSize) {
            node.isLongText = true;
            node.text = {static_cast<std::uint32_t>(tree_.longTexts_.size()), 0};
            tree_.longTexts_.emplace_back(text);
        } else if (!text.empty()) {
            auto* run = tree_.texts_.append(text.size());
            std::ranges::copy(text, run);
            node.text = {static_cast<std::uint32_t>(tree_.texts_.size() - text.size()),
                         static_cast<std::uint32_t>(text.size())};
        }
        return true;
    }

    bool number(double value) {
        lastKey_ = pendingKey_;
        if (!keeps(Kind::number))
            return true;
        tree_.nodes_[append(Kind::number)].number = value;
        return true;
    }

    bool open(Kind kind) {
        if (++depth_ > JSONTree::maximumDepth)
            return false;
        lastKey_ = pendingKey_;
        if (!keeps(kind)) {
            ++skipDepth_;
            return true;
        }
        open_.push_back({append(kind), tree_.texts_.size(), tree_.longTexts_.size()});
        return true;
    }

    bool close() {
        --depth_;
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        tree_.nodes_[open_.back().node].end = static_cast<Index>(tree_.nodes_.size());
        open_.pop_back();
        pendingKey_ = Key::none;
        return true;
    }

    JSONTree& tree_;
    std::vector<Open> open_;
    int depth_ = 0;
    int skipDepth_ = 0;
    Key pendingKey_ = Key::none;
    Key lastKey_ = Key::none;
};

std::optional<JSONTree> JSONTree::parse(std::string_view text) {
    JSONTree tree;
    JSONTreeBuilder builder(tree);
    try {
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder) || tree.nodes_.size() == 0)
            return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return tree;
}

std::optional<JSONTree::Index> JSONTree::member(Index object, Key key) const {
    if (nodes_[object].kind != Kind::object)
        return std::nullopt;
    std::optional<Index> found;
    for (Index child = object + 1; child < nodes_[object].end; child = nodes_[child].end) {
        if (nodes_[child].key == key)
            found = child;
    }
    return found;
}

std::optional<std::string_view> JSONTree::text(Index object, Key key) const {
    const auto value = member(object, key);
    if (!value || nodes_[*value].kind != Kind::text)
        return std::nullopt;
    return textOf(nodes_[*value]);
}

std::string_view JSONTree::textOf(const Node& node) const {
    if (node.isLongText)
        return longTexts_[node.text.offset];
    return node.text.length == 0 ? std::string_view() : std::string_view(&texts_[node.text.offset], node.text.length);
}

std::optional<double> JSONTree::number(Index object, Key key) const {
    const auto value = member(object, key);
    if (!value || nodes_[*value].kind != Kind::number)
        return std::nullopt;
    return nodes_[*value].number;
}

bool JSONTree::isEmptyObject(Index node) const {
    return nodes_[node].kind == Kind::object && nodes_[node].end == node + 1;
}

std::optional<std::vector<JSONTree::Index>> JSONTree::objects(Index array) const {
    if (nodes_[array].kind != Kind::array || nodes_[array].hasOtherElements)
        return std::nullopt;
    std::vector<Index> elements;
    for (Index child = array + 1; child < nodes_[array].end; child = nodes_[child].end)
        elements.push_back(child);
    return elements;
}

std::optional<std::vector<JSONTree::Index>> JSONTree::objects(Index object, Key key) const {
    const auto value = member(object, key);
    return value ? objects(*value) : std::nullopt;
}

} // namespace Harnwick
