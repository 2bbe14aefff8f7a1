#pragma once
// PDF object syntax for reading files back: values (null, booleans, numbers, names, strings, arrays,
// dictionaries, references), a lexer over bytes and a parser of one value. Shared by the file reader
// and the content-stream interpreter. Nothing here throws on malformed bytes: bad input gives Null values
// and Error tokens.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::pdf {

// A number read from outside bytes as a whole number in [low, high]: clamped before the conversion, so a
// huge or infinite value never reaches it; not a number gives `low`.
inline long long clampedInteger(double v, long long low, long long high) {
    if (!(v > static_cast<double>(low))) return low;
    if (v >= static_cast<double>(high)) return high;
    return static_cast<long long>(v);
}

struct PdfValue {
    enum class Kind : uint8_t { Null, Boolean, Number, Name, String, Array, Dictionary, Reference };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    int objectNumber = 0;          // Reference
    std::string text;              // Name (without "/", #xx undone), String bytes
    std::vector<PdfValue> items;   // Array; a Dictionary's values
    std::vector<std::string> keys; // Dictionary: the key of each value of items, in file order

    bool isNull() const { return kind == Kind::Null; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isName() const { return kind == Kind::Name; }
    bool isName(std::string_view name) const { return kind == Kind::Name && text == name; }
    bool isString() const { return kind == Kind::String; }
    bool isArray() const { return kind == Kind::Array; }
    bool isDictionary() const { return kind == Kind::Dictionary; }
    bool isReference() const { return kind == Kind::Reference; }
    // The dictionary entry `key`, or a Null value (also for values that are not dictionaries).
    const PdfValue& operator[](std::string_view key) const;
    // The number, or `otherwise` for any other kind.
    double numberOr(double otherwise) const { return kind == Kind::Number ? number : otherwise; }
    // The number as a whole number in [low, high], clamped before it is converted (not a number: low).
    long long integerIn(long long low, long long high, double otherwise = 0) const {
        return clampedInteger(numberOr(otherwise), low, high);
    }

    static const PdfValue& null();
};

struct PdfToken {
    enum class Kind : uint8_t {
        End,
        Error,
        Number,
        Name,
        String,
        ArrayOpen,
        ArrayClose,
        DictionaryOpen,
        DictionaryClose,
        Keyword // an operator or true, false, null, R, obj, stream...
    };
    Kind kind = Kind::End;
    double number = 0;
    bool integer = false;
    std::string text; // Name, String (decoded), Keyword
};

class PdfLexer {
public:
    explicit PdfLexer(std::string_view bytes, size_t at = 0) : bytes_(bytes), at_(at) {}

    PdfToken next();
    // The token next() would give, without taking it.
    const PdfToken& peek();
    size_t position() const { return peeked_ ? peekedAt_ : at_; }
    void seek(size_t at) {
        at_ = at;
        peeked_ = false;
    }
    std::string_view bytes() const { return bytes_; }
    // Skips blanks and comments.
    void skipBlanks();

private:
    PdfToken lex();
    void literalString(PdfToken& t);
    void hexString(PdfToken& t);

    std::string_view bytes_;
    size_t at_ = 0;
    bool peeked_ = false;
    size_t peekedAt_ = 0;
    PdfToken peekedToken_;
};

bool isPdfBlank(char c);
bool isPdfDelimiter(char c);

// Parses one value starting at the lexer's next token. `references`: "n g R" gives a Reference (file
// objects; content streams have none). A keyword other than true, false and null, or a malformed or too
// deeply nested value, gives false with the lexer after what was read.
bool parsePdfValue(PdfLexer& lexer, PdfValue& out, bool references);

} // namespace tuk::pdf
