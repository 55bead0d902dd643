#include "VisibleText.h"

#include "Windows1252.h"

#include <cctype>
#include <string>

namespace ulklibrary {

namespace {

// The token kinds the visible text depends on.
enum class Token { End, Text, ParagraphBreak, OtherTag };

// Reads markup token by token with the same state machine as the reader's
// tokenizer, so both agree on where text ends and tags begin.
class MarkupScanner {
public:
    explicit MarkupScanner(std::string_view markup) : markup_(markup) {}

    Token Next() {
        buffer_.clear();
        State state = State::Start;
        for (;;) {
            const int c = Read();
            const Class kind = Classify(c);
            switch (state) {
            case State::Start:
                switch (kind) {
                case Class::End:
                    return Token::End;
                case Class::Space:
                    break;
                case Class::Less:
                    Append(c), state = State::TagStart;
                    break;
                default:
                    Append(c), state = State::Text;
                }
                break;
            case State::Text:
                if (kind == Class::End)
                    return Token::Text;
                Append(c);
                state = kind == Class::Space  ? State::TextAfterSpace
                        : kind == Class::Less ? State::TextAfterLess
                                              : State::Text;
                break;
            case State::TextAfterLess:
                if (kind == Class::End)
                    return Token::Text;
                if (kind == Class::Word || kind == Class::Slash) {
                    BackUp();
                    return Token::Text;
                }
                Append(c);
                state = kind == Class::Space  ? State::TextAfterSpace
                        : kind == Class::Less ? State::TextAfterLess
                                              : State::Text;
                break;
            case State::TextAfterSpace:
                if (kind == Class::End)
                    return Token::Text;
                if (kind == Class::Space)
                    break;
                Append(c);
                state = kind == Class::Less ? State::TextAfterLess : State::Text;
                break;
            case State::TagStart:
                switch (kind) {
                case Class::End:
                    return Token::End;
                case Class::Word:
                    Append(c), state = State::OpenTag;
                    break;
                case Class::Space:
                    Append(c), state = State::TextAfterSpace;
                    break;
                case Class::Less:
                    Append(c), state = State::Text;
                    break;
                case Class::Greater:
                    return ClassifyOpenTag();
                case Class::Slash:
                    Append(c), state = State::EndTag;
                    break;
                }
                break;
            case State::OpenTag:
                if (kind == Class::End)
                    return Token::End;
                if (kind == Class::Greater)
                    return ClassifyOpenTag();
                Append(c);
                break;
            case State::EndTag:
                if (kind == Class::End)
                    return Token::End;
                if (kind == Class::Greater)
                    return ClassifyEndTag();
                Append(c);
                break;
            }
        }
    }

    const std::string& TokenText() const { return buffer_; }

private:
    static constexpr std::size_t kMaxTokenText = 512;
    static constexpr int kEndMarker = 0xFFFF;

    enum class State { Start, Text, TextAfterLess, TextAfterSpace, TagStart, OpenTag, EndTag };
    enum class Class { End, Word, Space, Less, Greater, Slash };

    int Read() {
        if (position_ >= markup_.size())
            return kEndMarker;
        return static_cast<unsigned char>(markup_[position_++]);
    }

    static Class Classify(int c) {
        if (c == kEndMarker)
            return Class::End;
        if (c == ' ' || (c >= 9 && c <= 13))
            return Class::Space;
        if (c == '<')
            return Class::Less;
        if (c == '>')
            return Class::Greater;
        if (c == '/')
            return Class::Slash;
        return Class::Word; // letters, digits and everything else alike
    }

    void Append(int c) {
        lastAppendStored_ = buffer_.size() < kMaxTokenText;
        if (lastAppendStored_)
            buffer_.push_back(static_cast<char>(c));
    }

    // Back to the "<" that turned out to start a tag; it leaves the text.
    void BackUp() {
        position_ -= 2;
        // The character after "<" was never appended; the "<" was, if room.
        if (lastAppendStored_ && !buffer_.empty() && buffer_.back() == '<')
            buffer_.pop_back();
    }

    bool NameIs(std::size_t skip, std::string_view name) const {
        const std::string_view text(buffer_);
        if (text.size() - skip != name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[skip + i])) != name[i])
                return false;
        return true;
    }

    Token ClassifyOpenTag() const {
        for (std::string_view name : {"P", "H1", "H2", "H3"})
            if (NameIs(1, name))
                return Token::ParagraphBreak;
        return Token::OtherTag;
    }

    Token ClassifyEndTag() const {
        for (std::string_view name : {"P", "H1", "H2", "H3"})
            if (NameIs(2, name))
                return Token::ParagraphBreak;
        return Token::OtherTag;
    }

    std::string_view markup_;
    std::size_t position_ = 0;
    std::string buffer_;
    bool lastAppendStored_ = false;
};

} // namespace

std::string VisibleText(std::string_view markup) {
    std::string visible;
    visible.reserve(markup.size());
    MarkupScanner scanner(markup);
    bool pendingBlank = false;
    bool paragraph = false;
    const auto appendBlank = [&visible] {
        if (!visible.empty() && visible.back() != ' ')
            visible.push_back(' ');
    };
    for (Token token = scanner.Next(); token != Token::End; token = scanner.Next()) {
        if (token == Token::ParagraphBreak) {
            paragraph = true;
            continue;
        }
        if (token != Token::Text)
            continue;
        const std::string& text = scanner.TokenText();
        if (pendingBlank || paragraph)
            appendBlank();
        for (const char c : text) {
            if (windows1252::IsWhitespace(c))
                appendBlank();
            else
                visible.push_back(c);
        }
        pendingBlank = !paragraph && !text.empty() && text.back() != ' ';
        paragraph = false;
    }
    if (!visible.empty() && visible.back() == ' ')
        visible.pop_back();
    return visible;
}

} // namespace ulklibrary
