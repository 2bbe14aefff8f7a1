/*
 * Reads PDF object syntax from a byte string. PdfLexer moves a cursor through the bytes, skipping
 * whitespace and comments, and turns the next run into a token; peek() keeps one token of
 * lookahead, which next() hands back before lexing more. Strings and #-escaped names are decoded
 * while lexed, so token text holds final bytes. parseValue builds a PdfValue tree from tokens,
 * refusing malformed or too deep input, and recognises "n g R" references by reading two tokens
 * ahead and seeking back when they do not fit.
 */
#include "pdf/pdf_objects.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace tuk::pdf {

namespace {

// Arrays and dictionaries nest at most this deep; deeper input is refused, not recursed into.
constexpr int kMaxDepth = 32;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseValue(PdfLexer& lexer, PdfValue& out, bool references, int depth);

} // namespace

bool isPdfBlank(char c) {
    // NUL counts as whitespace in PDF syntax.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isPdfDelimiter(char c) {
    // strchr also finds the string's own terminating NUL, so '\0' is excluded explicitly;
    // otherwise it would count as a delimiter.
    return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0';
}

const PdfValue& PdfValue::null() {
    // A single static null lets lookups return a reference that stays valid whatever the caller
    // does.
    static const PdfValue none;
    return none;
}

const PdfValue& PdfValue::operator[](std::string_view key) const {
    // The search is linear and the first match wins, so a duplicated key yields its first value. A
    // non-dictionary or an absent key yields null().
    if (kind == Kind::Dictionary)
        for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
            if (keys[i] == key) return items[i];
    return null();
}

void PdfLexer::skipBlanks() {
    while (at_ < bytes_.size()) {
        const char c = bytes_[at_];
        if (isPdfBlank(c)) {
            ++at_;
        } else if (c == '%') {
            // A comment runs to the next CR or LF, and the outer loop then skips that line end as
            // a blank.
            while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r')
                ++at_;
        } else {
            break;
        }
    }
}

const PdfToken& PdfLexer::peek() {
    if (!peeked_) {
        skipBlanks();
        peekedAt_ = at_;
        peekedToken_ = lex();
        peeked_ = true;
    }
    return peekedToken_;
}

PdfToken PdfLexer::next() {
    if (peeked_) {
        peeked_ = false;
        // The peeked token is handed over once; the cursor already stands after it.
        return std::move(peekedToken_);
    }
    skipBlanks();
    return lex();
}

PdfToken PdfLexer::lex() {
    PdfToken t;
    // At the end of input, a default token is returned.
    if (at_ >= bytes_.size()) return t;
    const char c = bytes_[at_];
    switch (c) {
    case '[':
        ++at_;
        t.kind = PdfToken::Kind::ArrayOpen;
        return t;
    case ']':
        ++at_;
        t.kind = PdfToken::Kind::ArrayClose;
        return t;
    case '(':
        ++at_;
        literalString(t);
        return t;
    case '<':
        // "<<" opens a dictionary, and a single '<' starts a hex string.
        if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '<') {
            at_ += 2;
            t.kind = PdfToken::Kind::DictionaryOpen;
            return t;
        }
        ++at_;
        hexString(t);
        return t;
    case '>':
        // A lone '>' outside a hex string is an error token that consumes one byte.
        if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '>') {
            at_ += 2;
            t.kind = PdfToken::Kind::DictionaryClose;
            return t;
        }
        ++at_;
        t.kind = PdfToken::Kind::Error;
        return t;
    case '/': {
        ++at_;
        t.kind = PdfToken::Kind::Name;
        while (at_ < bytes_.size() && !isPdfBlank(bytes_[at_]) && !isPdfDelimiter(bytes_[at_])) {
            const char n = bytes_[at_++];
            // A '#' followed by two hex digits becomes that byte, so "/A#20B" reads "A B". A '#'
            // without two hex digits is kept as is, so "/A#2 " reads "A#2".
            if (n == '#' && at_ + 1 < bytes_.size() && hexValue(bytes_[at_]) >= 0 &&
                hexValue(bytes_[at_ + 1]) >= 0) {
                t.text += static_cast<char>(hexValue(bytes_[at_]) * 16 + hexValue(bytes_[at_ + 1]));
                at_ += 2;
            } else {
                t.text += n;
            }
        }
        return t;
    }
    case ')':
    // A stray closing parenthesis or a brace becomes an error token that consumes one byte.
    case '{':
    case '}':
        ++at_;
        t.kind = PdfToken::Kind::Error;
        return t;
    default:
        break;
    }
    // The word is never empty: blanks and comments were skipped, and every delimiter that can
    // start a token has a case above.
    const size_t start = at_;
    while (at_ < bytes_.size() && !isPdfBlank(bytes_[at_]) && !isPdfDelimiter(bytes_[at_]))
        ++at_;
    const std::string_view word = bytes_.substr(start, at_ - start);
    const char first = word[0];
    // A sign or a point also starts a number, so "+5", "-3" and ".5" are numbers.
    if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
        std::string_view digits = word;
        if (digits[0] == '+') digits.remove_prefix(1);
        // "-.5" and ".5" are numbers; from_chars wants a digit before the point.
        std::string spelled;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.remove_prefix(1);
        // For example, "-.5" loses its sign, becomes "0.5" and is negated back to -0.5.
        if (!digits.empty() && digits[0] == '.') {
            spelled = "0" + std::string(digits);
            digits = spelled;
        }
        double v = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
        t.kind = PdfToken::Kind::Number;
        // This also catches an empty word such as "-" and a value beyond double's range, both of
        // which read as 0.
        if (ec != std::errc() || end != digits.data() + digits.size())
            v = 0; // "1.2.3" and the like read as 0, as common readers do
        t.number = negative ? -v : v;
        // A number is an integer only when it has no point, so "5" is one and "5.0" is not; only
        // integers can start a reference.
        t.integer = digits.find('.') == std::string_view::npos;
        return t;
    }
    t.kind = PdfToken::Kind::Keyword;
    t.text = word;
    return t;
}

void PdfLexer::literalString(PdfToken& t) {
    t.kind = PdfToken::Kind::String;
    // Nested balanced parentheses stay in the text, and only the one that brings depth to 0 ends
    // the string, so "(a(b)c)" reads "a(b)c".
    int depth = 1;
    while (at_ < bytes_.size()) {
        char c = bytes_[at_++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return;
        } else if (c == '\\') {
            // A backslash as the last byte leaves the string unterminated.
            if (at_ >= bytes_.size()) break;
            c = bytes_[at_++];
            switch (c) {
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            // A backslash before a line end joins the lines, dropping both the backslash and the
            // line end.
            case '\r':
                if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
                continue;
            case '\n':
                continue;
            default:
                // Up to three octal digits are read and masked to a byte, so "\101" is 'A' and
                // "\777" gives 0xFF. Any other escaped byte, such as "\(", stands for itself and
                // does not change the depth.
                if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    for (int k = 0; k < 2 && at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '7';
                         ++k)
                        v = v * 8 + (bytes_[at_++] - '0');
                    c = static_cast<char>(v & 0xFF);
                }
            }
        } else if (c == '\r') {
            // An unescaped CR or CR LF inside the string reads as one LF.
            if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
            c = '\n';
        }
        t.text += c;
    }
    t.kind = PdfToken::Kind::Error; // unterminated
}

void PdfLexer::hexString(PdfToken& t) {
    t.kind = PdfToken::Kind::String;
    int high = -1;
    while (at_ < bytes_.size()) {
        const char c = bytes_[at_++];
        if (c == '>') {
            // An odd final digit is padded with 0, so "<ABC>" gives the bytes 0xAB and 0xC0.
            if (high >= 0) t.text += static_cast<char>(high * 16);
            return;
        }
        if (isPdfBlank(c)) continue;
        const int v = hexValue(c);
        // Any byte that is neither a hex digit nor a blank makes the token an error.
        if (v < 0) break;
        if (high < 0) {
            high = v;
        } else {
            t.text += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    t.kind = PdfToken::Kind::Error;
}

namespace {

bool parseValue(PdfLexer& lexer, PdfValue& out, bool references, int depth) {
    out = PdfValue();
    PdfToken t = lexer.next();
    switch (t.kind) {
    case PdfToken::Kind::Number:
        out.kind = PdfValue::Kind::Number;
        out.number = t.number;
        // Only a non-negative integer below 1e9 can start a reference, so "1 0 R" becomes a
        // reference to 1, while "1.5 0 R" stays a number.
        if (references && t.integer && t.number >= 0 && t.number < 1e9) {
            // "n g R": two more tokens to look at.
            const size_t back = lexer.position();
            const PdfToken generation = lexer.next();
            if (generation.kind == PdfToken::Kind::Number && generation.integer) {
                const PdfToken r = lexer.next();
                if (r.kind == PdfToken::Kind::Keyword && r.text == "R") {
                    out.kind = PdfValue::Kind::Reference;
                    out.objectNumber = static_cast<int>(clampedInteger(t.number, 0, INT_MAX));
                    return true;
                }
            }
            // When the next two tokens are not an integer followed by R, as in "[1 2 3]", the
            // lexer goes back to just after the first number, and those tokens are read again as
            // values.
            lexer.seek(back);
        }
        return true;
    case PdfToken::Kind::Name:
        out.kind = PdfValue::Kind::Name;
        out.text = std::move(t.text);
        return true;
    case PdfToken::Kind::String:
        out.kind = PdfValue::Kind::String;
        out.text = std::move(t.text);
        return true;
    case PdfToken::Kind::ArrayOpen:
        // Depth starts at 0 and each container adds one, so the 33rd nested array or dictionary
        // fails the whole parse.
        if (depth >= kMaxDepth) return false;
        out.kind = PdfValue::Kind::Array;
        for (;;) {
            const PdfToken& n = lexer.peek();
            if (n.kind == PdfToken::Kind::ArrayClose) {
                lexer.next();
                return true;
            }
            // Input that ends before ']' fails rather than yielding a partial array.
            if (n.kind == PdfToken::Kind::End) return false;
            PdfValue item;
            if (!parseValue(lexer, item, references, depth + 1)) return false;
            out.items.push_back(std::move(item));
        }
    case PdfToken::Kind::DictionaryOpen:
        if (depth >= kMaxDepth) return false;
        out.kind = PdfValue::Kind::Dictionary;
        for (;;) {
            PdfToken key = lexer.next();
            if (key.kind == PdfToken::Kind::DictionaryClose) return true;
            // Keys must be names. A missing value, as in "<< /A >>", fails in parseValue, because
            // the closing token is not a value.
            if (key.kind != PdfToken::Kind::Name) return false;
            PdfValue value;
            if (!parseValue(lexer, value, references, depth + 1)) return false;
            // Keys are kept in order, duplicates included, and operator[] returns the first.
            out.keys.push_back(std::move(key.text));
            out.items.push_back(std::move(value));
        }
    case PdfToken::Kind::Keyword:
        if (t.text == "true" || t.text == "false") {
            out.kind = PdfValue::Kind::Boolean;
            out.boolean = t.text == "true";
            return true;
        }
        // "null" succeeds and leaves out as Null; any other keyword, such as "obj" or a stray "R",
        // fails.
        return t.text == "null";
    default:
        // Error tokens, unexpected closers and the end of input all fail here.
        return false;
    }
}

} // namespace

bool parsePdfValue(PdfLexer& lexer, PdfValue& out, bool references) {
    // Top-level entry point, starting the depth count at 0.
    return parseValue(lexer, out, references, 0);
}

} // namespace tuk::pdf
