#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// A JSON document reduced to what the import readers look at: the members they name, and arrays only while all
/// their elements are objects. It is read as a stream, so a large file never becomes a tree of library values,
/// and nesting deeper than 512 is refused. Nodes lie in document order, each followed by its contents.
class JSONTree {
public:
    enum class Kind : std::uint8_t { null, boolean, number, text, object, array };
    /// The member names that are kept.
    enum class Key : std::uint8_t {
        none,
        roots,
        bookmarkBar,
        other,
        synced,
        children,
        type,
        url,
        name,
        dateAdded,
        history,
        browserHistory,
        root,
        title,
        uri,
        dateAddedMicroseconds,
        timeUsec,
        visitCount,
    };
    using Index = std::uint32_t;
    static constexpr int maximumDepth = 512;

    /// None for malformed JSON, or JSON nested too deeply.
    static std::optional<JSONTree> parse(std::string_view text);

    Index root() const { return 0; }
    Kind kind(Index node) const { return nodes_[node].kind; }
    /// The value of the last member called `key`, or none when it is missing or `object` is no object.
    std::optional<Index> member(Index object, Key key) const;
    std::optional<std::string_view> text(Index object, Key key) const;
    std::optional<double> number(Index object, Key key) const;
    /// An object without kept members counts as empty.
    bool isEmptyObject(Index node) const;
    /// The elements of an array whose elements are all objects, or none.
    std::optional<std::vector<Index>> objects(Index array) const;
    /// The elements of the member, when it is such an array.
    std::optional<std::vector<Index>> objects(Index object, Key key) const;

private:
    struct Node {
        Kind kind = Kind::null;
        Key key = Key::none;
        /// Of an array: some element was not an object, and none is kept.
        bool hasOtherElements = false;
        /// Of a text: it is one of `longTexts_`, and `text.offset` is its index.
        bool isLongText = false;
        /// One past the last node inside this one.
        Index end = 0;
        union {
            double number;
            struct {
                std::uint32_t offset;
                std::uint32_t length;
            } text;
        };
    };
    friend class JSONTreeBuilder;

    /// Grows a block at a time, so that it never moves what it holds nor reserves much more than it needs.
    template <typename T, std::size_t blockSize>
    class Blocks {
    public:
        std::size_t size() const { return size_; }
        T& operator[](std::size_t index) { return blocks_[index / blockSize][index % blockSize]; }
        const T& operator[](std::size_t index) const { return blocks_[index / blockSize][index % blockSize]; }
        /// Room for `count` more in one run, which may begin a new block.
        T* append(std::size_t count) {
            if (size_ % blockSize + count > blockSize || size_ == blocks_.size() * blockSize) {
                size_ = blocks_.size() * blockSize;
                blocks_.push_back(std::make_unique<T[]>(blockSize));
            }
            auto* run = &(*this)[size_];
            size_ += count;
            return run;
        }
        void shrink(std::size_t size) {
            size_ = size;
            blocks_.resize((size + blockSize - 1) / blockSize);
        }

    private:
        std::vector<std::unique_ptr<T[]>> blocks_;
        std::size_t size_ = 0;
    };
    static constexpr std::size_t textBlockSize = 1 << 20;

    std::string_view textOf(const Node& node) const;

    Blocks<Node, 1 << 16> nodes_;
    Blocks<char, textBlockSize> texts_;
    std::vector<std::string> longTexts_;
};

} // namespace Harnwick
