/*
 * Turns the method, target and X-Text header of an HTTP request into a Request, or into a status
 * and error text that say why it was refused. DecodeRequest drives the rest: it checks path,
 * command and method against a fixed table, splits the query into arguments, then decodes X-Text
 * for the commands that are posted. Escapes are undone before the client's charset is converted,
 * because an escape stands for a byte in that charset. The first fault ends the decoding, and
 * whatever was parsed up to then is dropped. Nothing here keeps state between calls.
 */
#include "RequestDecoder.h"

#include "server/common/DecimalInteger.h"
#include "server/common/HexDigit.h"
#include "server/common/Limits.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <array>

namespace ulklibrary {

namespace {

constexpr std::string_view kPath = "/ULKLibrary.dll";

// post does double duty: it fixes the method a command is taken by, and whether DecodeRequest
// demands an X-Text header.
struct CommandInfo {
    std::string_view name;
    Command command;
    bool post;
};

// Keep the size equal to the number of rows: with fewer rows the spare entry would have an empty
// name, which a target ending in "?" would match.
constexpr std::array<CommandInfo, 14> kCommands{{
    {"Connect", Command::Connect, false},
    {"GetContents", Command::GetContents, false},
    {"GetPage", Command::GetPage, false},
    {"GetHighlightedText", Command::GetHighlightedText, false},
    {"SetHighlightedText", Command::SetHighlightedText, true},
    {"Find", Command::Find, false},
    {"GetIndexWord", Command::GetIndexWord, false},
    {"GetNote", Command::GetNote, false},
    {"AddNote", Command::AddNote, true},
    {"ReplaceNote", Command::ReplaceNote, true},
    {"DeleteNote", Command::DeleteNote, false},
    {"GetPictureHeaders", Command::GetPictureHeaders, false},
    {"GetSmallPicture", Command::GetSmallPicture, false},
    {"GetLargePicture", Command::GetLargePicture, false},
}};

// Percent-decoding shared by query values and X-Text; plusIsBlank selects
// the form-style reading of "+".
std::optional<std::string> PercentDecode(std::string_view encoded, bool plusIsBlank) {
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            // Both digits must be there: "%4" has i + 2 == size and is refused, "%41" just fits.
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int high = HexDigitValue(encoded[i + 1]);
            const int low = HexDigitValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, "A". "%00" gives a zero byte, which the string holds
            // like any other.
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            decoded.push_back(' ');
        } else {
            decoded.push_back(c);
        }
    }
    return decoded;
}

// The arguments that carry a user's text rather than a number.
bool IsTextArgument(std::string_view name) {
    // A new argument that carries text must be added here, else DecodeRequest stores its bytes
    // without converting or checking them.
    return name == "UserName" || name == "Password" || name == "Text";
}

DecodeResult Failure(DecodeStatus status, std::string error) {
    DecodeResult result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

} // namespace

std::string_view CommandName(Command command) {
    for (const CommandInfo& info : kCommands)
        if (info.command == command)
            return info.name;
    return "?";
}

bool IsPostCommand(Command command) {
    for (const CommandInfo& info : kCommands)
        if (info.command == command)
            return info.post;
    return false;
}

// Names match exactly, case included. The pointer leads into arguments, so it holds only until
// they change or the Request goes; null means absent, while an empty value gives a pointer to an
// empty string.
const std::string* Request::Argument(std::string_view name) const {
    for (const auto& [key, value] : arguments)
        if (key == name)
            return &value;
    return nullptr;
}

// Takes bytes whose escapes are already undone and gives UTF-8, or nothing when bytes declared as
// UTF-8 are not valid.
std::optional<std::string> TextFromClient(std::string bytes, ClientCharset charset) {
    if (charset == ClientCharset::Windows1252)
        return windows1252::ToUtf8Exact(bytes);
    if (!utf8::IsValid(bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> FormDecode(std::string_view encoded) {
    return PercentDecode(encoded, true);
}

// Expects a decimal byte count, a comma and the escaped text: "4,a%20bc" gives "a bc". The first
// comma ends the count, so later ones belong to the text, and "0," is a valid empty text. The
// result is still in the client's charset.
std::optional<std::string> DecodeXText(std::string_view headerValue) {
    const std::size_t comma = headerValue.find(',');
    // One to nine digits, so the count stays below 1,000,000,000 and the sum below cannot
    // overflow.
    if (comma == std::string_view::npos || comma == 0 || comma > 9)
        return std::nullopt;
    std::size_t declared = 0;
    for (std::size_t i = 0; i < comma; ++i) {
        const char c = headerValue[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        declared = declared * 10 + static_cast<std::size_t>(c - '0');
    }
    if (declared > limits::kMaxTextBytes)
        return std::nullopt;
    const std::string_view encoded = headerValue.substr(comma + 1);
    for (const char c : encoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E)
            return std::nullopt; // the sender escapes these; a raw one is not ours
    }
    // "+" stays a plus here, unlike in query values. The count is of decoded bytes before charset
    // conversion: a Windows-1252 "é" sent as "%E9" counts as 1, though it takes 2 bytes in UTF-8.
    std::optional<std::string> text = PercentDecode(encoded, false);
    if (!text || text->size() != declared)
        return std::nullopt;
    return text;
}

// A target has the form path?command?name=value&name=value, with a second "?" where others would
// have "&". xText is null when the request has no such header.
DecodeResult DecodeRequest(std::string_view method, std::string_view target,
                           const std::string_view* xText, ClientCharset charset) {
    if (target.size() > limits::kMaxTargetBytes)
        return Failure(DecodeStatus::BadRequest, "request target too long");
    const std::size_t firstMark = target.find('?');
    // Without a "?" firstMark is npos and substr yields the whole target, so the bare path passes
    // here and is refused next for lacking a command.
    if (target.substr(0, firstMark) != kPath)
        return Failure(DecodeStatus::NotFound, "not a library path");
    if (firstMark == std::string_view::npos)
        return Failure(DecodeStatus::NotFound, "no command");

    const std::string_view rest = target.substr(firstMark + 1);
    const std::size_t secondMark = rest.find('?');
    const std::string_view name = rest.substr(0, secondMark);
    const CommandInfo* info = nullptr;
    for (const CommandInfo& candidate : kCommands)
        if (candidate.name == name)
            info = &candidate;
    if (!info)
        return Failure(DecodeStatus::NotFound, "unknown command");

    const bool isPost = method == "POST";
    // Methods other than GET and POST, HEAD included, are refused for every command; GET and POST
    // must agree with the table.
    if ((!isPost && method != "GET") || isPost != info->post) {
        // The command is kept, so that the answer can name its method.
        DecodeResult refused = Failure(DecodeStatus::MethodNotAllowed, "wrong method");
        refused.request.command = info->command;
        return refused;
    }

    DecodeResult result;
    result.request.command = info->command;
    result.request.charset = charset;
    if (secondMark != std::string_view::npos) {
        std::string_view query = rest.substr(secondMark + 1);
        while (!query.empty()) {
            const std::size_t ampersand = query.find('&');
            const std::string_view pair = query.substr(0, ampersand);
            // Without a further "&" the query becomes empty, which ends the loop after this pair.
            query = ampersand == std::string_view::npos ? std::string_view()
                                                        : query.substr(ampersand + 1);
            // Stray separators are skipped and do not count towards the limit: "A=1&&B=2" has two
            // arguments.
            if (pair.empty())
                continue;
            if (result.request.arguments.size() == limits::kMaxArguments)
                return Failure(DecodeStatus::BadRequest, "too many arguments");
            // The first "=" splits the pair, so "A=b=c" gives A the value "b=c" and "A=" gives it
            // an empty one.
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos || equals == 0)
                return Failure(DecodeStatus::BadRequest, "argument without a name");
            std::optional<std::string> key = FormDecode(pair.substr(0, equals));
            std::optional<std::string> value = FormDecode(pair.substr(equals + 1));
            if (!key || !value)
                return Failure(DecodeStatus::BadRequest, "broken percent-escape");
            // Compared after decoding, so "A=1&%41=2" is caught as a repeat. This keeps names
            // unique, and Argument's first match is therefore the sole one.
            if (result.request.Argument(*key))
                return Failure(DecodeStatus::BadRequest, "repeated argument");
            if (IsTextArgument(*key)) {
                value = TextFromClient(std::move(*value), charset);
                if (!value)
                    return Failure(DecodeStatus::BadRequest, "text argument not UTF-8");
            }
            result.request.arguments.emplace_back(std::move(*key), std::move(*value));
        }
    }

    // A GET command skips this: an X-Text sent with it is ignored, even a malformed one, and text
    // stays unset.
    if (info->post) {
        if (!xText)
            return Failure(DecodeStatus::BadRequest, "POST without X-Text");
        std::optional<std::string> sent = DecodeXText(*xText);
        if (!sent)
            return Failure(DecodeStatus::BadRequest, "malformed X-Text");
        result.request.text = TextFromClient(std::move(*sent), charset);
        if (!result.request.text)
            return Failure(DecodeStatus::BadRequest, "X-Text not UTF-8");
    }
    result.status = DecodeStatus::Ok;
    return result;
}

} // namespace ulklibrary
