#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// Reads one JSON text as it arrives in pieces, a value at a time, so that a document much larger than the values
/// that its reader keeps is never held whole. As strict as `parseJSON`: the text must be one value and nothing but
/// white space after it, a byte order mark before it is passed over, nesting deeper than 128 is refused and half a
/// surrogate pair becomes U+FFFD. A caller reads each value that it is offered, or skips it, before asking for the
/// next member or element.
///
///     reader.beginObject();
///     while (const auto key = reader.nextKey())
///         *key == "title" ? title = reader.string() : reader.skip();
///     reader.end();
///
/// Text that is not JSON, or a value of another kind than the one asked for, throws `JSONReader::Error`; what the
/// source of the pieces throws passes through.
class JSONReader {
public:
    enum class Kind { null, boolean, number, string, array, object };

    class Error : public std::runtime_error {
    public:
        Error() : std::runtime_error("The text is not JSON of the expected shape.") {}
    };

    static constexpr int maximumDepth = 128;

    /// `more` gives the next piece of the text, and an empty one at its end. `lengthBound`, when it is known, is the
    /// most that the whole text can hold: it lets a long string have its room at once rather than grow into it.
    explicit JSONReader(std::function<std::string_view()> more, std::size_t lengthBound = 0);

    /// The kind of the value that comes next, which is not read yet.
    Kind peek();
    void beginObject();
    /// The key of the next member of the object begun last, or none after its last member.
    std::optional<std::string> nextKey();
    void beginArray();
    /// Whether the array begun last has another element, which is then read next.
    bool nextElement();
    std::string string();
    /// The number, when it is whole and fits: 1.0 does, 1.5 and 2^63 do not. It is read either way.
    std::optional<std::int64_t> integer();
    void null();
    /// Reads past the next value, of any kind.
    void skip();
    /// Checks that nothing but white space follows what was read.
    void end();

private:
    int nextByte();
    int peekByte();
    void skipSpace();
    void expect(char byte);
    void expectLiteral(std::string_view rest);
    /// Reads the string at hand into `into`, or past it when that is null.
    void readString(std::string* into);
    void readNumber(std::string* into);
    unsigned readHexQuad();
    void readEscape(std::string* into);
    void readMultibyte(unsigned char lead, std::string* into);
    bool refill();

    std::function<std::string_view()> more_;
    std::size_t lengthBound_;
    std::string_view piece_;
    std::size_t position_ = 0;
    std::size_t consumed_ = 0;
    bool isAtEnd_ = false;
    bool hasStarted_ = false;
    /// For each open array or object, whether it has had an element yet.
    std::vector<bool> hasElements_;
};

} // namespace Harnwick
