/*
 * Turns form-description text into a tree of DescriptionObject values by recursive descent. Parser
 * walks a string_view by byte position and keeps a line and column counter in step through
 * Advance, so every object, property and value records where it began. ParseDocument accepts
 * exactly one root object; ParseObject reads properties and nested objects, and ParseValue reads
 * integers, strings, identifiers and lists. The first syntax error throws EFormDescriptionError
 * with no attempt to recover, and a depth counter bounds the recursion.
 */
#include "core/form_reader.h"

#include <cctype>

#include "core/object.h"

namespace tk {

namespace {

class Parser {
public:
    Parser(std::string_view text, const std::string& resource) : text_(text), resource_(resource) {}

    DescriptionObject ParseDocument() {
        SkipBlank();
        if (AtEnd()) Fail("the description is empty; it must hold one window object");
        DescriptionObject root = ParseObject();
        SkipBlank();
        if (!AtEnd()) Fail("unexpected text after the window object");
        return root;
    }

private:
    // Fail reports at the current read position; FailAt is for errors better placed where a
    // construct began, such as a block or string that is never closed.
    [[noreturn]] void Fail(const std::string& what) { throw EFormDescriptionError(resource_, line_, column_, what); }
    [[noreturn]] void FailAt(int line, int column, const std::string& what) {
        throw EFormDescriptionError(resource_, line, column, what);
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Returning '\0' at the end lets callers test the next character without checking AtEnd first,
    // since none of the character tests below accept it.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Callers must not be at the end. A newline counts a line and resets the column to 1, so
    // positions come out as line and character column.
    void Advance() {
        unsigned char c = static_cast<unsigned char>(text_[pos_++]);
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            // Continuation bytes of a UTF-8 character do not start a new column.
            ++column_;
        }
    }

    void SkipBlank() {
        while (!AtEnd()) {
            char c = Peek();
            // The comment is consumed up to the newline but not past it; the next pass of the loop
            // then skips the newline as blank.
            if (c == '#') {
                while (!AtEnd() && Peek() != '\n') Advance();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                Advance();
            } else {
                break;
            }
        }
    }

    static bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IsIdentifierPart(char c) {
        // The dot lets dotted property names such as Font.Style read as one identifier; since
        // IsIdentifierStart rejects it, a name cannot begin with one.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }

    // Skips blanks itself, so callers need not; the result is never empty because the first
    // character is checked before the loop.
    std::string ReadIdentifier(const std::string& what) {
        SkipBlank();
        if (!IsIdentifierStart(Peek())) Fail("expected " + what);
        std::string name;
        while (!AtEnd() && IsIdentifierPart(Peek())) {
            name += Peek();
            Advance();
        }
        return name;
    }

    void Expect(char c, const char* what) {
        SkipBlank();
        if (Peek() != c) Fail(std::string("expected ") + what);
        Advance();
    }

    // Descriptions nest a few levels deep; a limit far above that keeps a damaged one
    // from exhausting the stack instead of being reported.
    static constexpr int kMaxDepth = 64;

    // Counts the nesting of objects and of values alike; the destructor restores the count as each
    // level returns or unwinds.
    struct DepthGuard {
        Parser& parser;
        explicit DepthGuard(Parser& p) : parser(p) {
            if (++parser.depth_ > kMaxDepth) parser.Fail("nesting deeper than 64 levels");
        }
        ~DepthGuard() { --parser.depth_; }
    };

    DescriptionObject ParseObject() {
        DepthGuard guard(*this);
        DescriptionObject object;
        // Both callers have already skipped blanks, so this is the position of the class name
        // itself.
        object.Line = line_;
        object.Column = column_;
        object.ClassName = ReadIdentifier("a class name");
        object.Name = ReadIdentifier("an object name after the class name " + object.ClassName);
        Expect('{', "'{' to open the object's block");
        for (;;) {
            SkipBlank();
            if (AtEnd()) FailAt(object.Line, object.Column, "the block of " + object.Name + " is never closed");
            if (Peek() == '}') {
                Advance();
                return object;
            }
            // Saved so that, when the word turns out to be a class name, reading can restart from
            // it; line and column are rewound with it or later positions would drift.
            size_t start = pos_;
            int line = line_, column = column_;
            std::string first = ReadIdentifier("a property name, an object or '}'");
            SkipBlank();
            // The token after the first word decides: '=' makes a property, as in Caption = "x",
            // anything else is read as a nested object such as TPanel Panel1 {.
            if (Peek() == '=') {
                Advance();
                DescriptionProperty property;
                property.Name = first;
                property.Line = line;
                property.Column = column;
                property.Value = ParseValue();
                object.Properties.push_back(std::move(property));
            } else {
                // A nested object: go back to its class name and read it whole.
                pos_ = start;
                line_ = line;
                column_ = column;
                object.Children.push_back(ParseObject());
            }
        }
    }

    DescriptionValue ParseValue() {
        DepthGuard guard(*this);
        SkipBlank();
        DescriptionValue value;
        value.Line = line_;
        value.Column = column_;
        char c = Peek();
        // The first character alone picks the kind: a quote gives a string, '-' or a digit an
        // integer, '[' a list, a letter or '_' an identifier.
        if (c == '"') {
            value.ValueKind = DescriptionValue::Kind::String;
            value.Text = ReadString();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.ValueKind = DescriptionValue::Kind::Integer;
            value.Integer = ReadInteger();
        } else if (c == '[') {
            value.ValueKind = DescriptionValue::Kind::List;
            Advance();
            SkipBlank();
            // An empty list [] is accepted; a trailing comma as in [a,] is not, because after each
            // comma ParseValue demands another value.
            if (Peek() == ']') {
                Advance();
                return value;
            }
            for (;;) {
                value.Items.push_back(ParseValue());
                SkipBlank();
                if (Peek() == ',') {
                    Advance();
                    continue;
                }
                if (Peek() == ']') {
                    Advance();
                    return value;
                }
                Fail("expected ',' or ']' in the list");
            }
        } else if (IsIdentifierStart(c)) {
            value.ValueKind = DescriptionValue::Kind::Identifier;
            value.Text = ReadIdentifier("a value");
        } else {
            Fail("expected a value: a number, a string, a name or a list");
        }
        return value;
    }

    std::string ReadString() {
        int line = line_, column = column_;
        Advance();  // The opening quote.
        std::string result;
        for (;;) {
            // A string must close on the line it opens on; a newline or the end of text is
            // reported at the opening quote.
            if (AtEnd() || Peek() == '\n') FailAt(line, column, "the string is never closed on its line");
            char c = Peek();
            if (c == '"') {
                Advance();
                return result;
            }
            if (c == '\\') {
                Advance();
                char escaped = Peek();
                // A backslash at the end of the text meets the '\0' from Peek and fails here too.
                if (escaped != '"' && escaped != '\\') Fail("unknown escape in a string; only \\\" and \\\\ exist");
                result += escaped;
                Advance();
                continue;
            }
            result += c;
            Advance();
        }
    }

    long long ReadInteger() {
        std::string digits;
        if (Peek() == '-') {
            digits += '-';
            Advance();
        }
        if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("expected digits");
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
            digits += Peek();
            Advance();
            // At most 12 characters, sign included (12 digits, or a minus and 11), keeps the value
            // far inside long long, so stoll below cannot overflow.
            if (digits.size() > 12) Fail("the number is too long");
        }
        // Rejects a token such as 12px as one malformed number instead of reading 12 and failing
        // later on the letters.
        if (IsIdentifierPart(Peek())) Fail("a number must not run into letters");
        return std::stoll(digits);
    }

    std::string_view text_;
    // Held by reference: the caller's resource name must outlive the parser, as it does for the
    // temporary Parser in ParseFormDescription.
    const std::string& resource_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    int depth_ = 0;
};

}  // namespace

DescriptionObject ParseFormDescription(std::string_view text, const std::string& resource) {
    return Parser(text, resource).ParseDocument();
}

}  // namespace tk
