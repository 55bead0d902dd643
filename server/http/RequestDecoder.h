#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ulklibrary {

// The fourteen commands of the library protocol.
enum class Command {
    Connect,
    GetContents,
    GetPage,
    GetHighlightedText,
    SetHighlightedText,
    Find,
    GetIndexWord,
    GetNote,
    AddNote,
    ReplaceNote,
    DeleteNote,
    GetPictureHeaders,
    GetSmallPicture,
    GetLargePicture,
};

std::string_view CommandName(Command command);
// True for the commands that carry their text in the X-Text header.
bool IsPostCommand(Command command);

// What a client writes its texts in and reads its text replies in: the
// code page of every client that does not ask (Accept-Charset) for UTF-8.
enum class ClientCharset { Windows1252, Utf8 };

// One decoded request: the command, its arguments with form-decoding done,
// and the decoded X-Text of a POST. The text arguments (UserName, Password,
// Text) and the X-Text are UTF-8 whatever the client wrote them in.
struct Request {
    Command command = Command::Connect;
    std::vector<std::pair<std::string, std::string>> arguments;
    std::optional<std::string> text;
    ClientCharset charset = ClientCharset::Windows1252;

    const std::string* Argument(std::string_view name) const;
};

enum class DecodeStatus {
    Ok,
    NotFound,         // not under /ULKLibrary.dll, or an unknown command
    BadRequest,       // malformed, oversized or inconsistent
    MethodNotAllowed, // a POST command sent as GET or the reverse
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::BadRequest;
    Request request;   // for MethodNotAllowed, only its command is set
    std::string error; // plain words for the log; never holds a value
};

// Decodes one request from its method, target and X-Text header (null when
// the request had none), sent by a client that writes its texts in charset.
// Pure: no input can make it read out of bounds, and every size is capped by
// Limits.h.
DecodeResult DecodeRequest(std::string_view method, std::string_view target,
                           const std::string_view* xText,
                           ClientCharset charset = ClientCharset::Windows1252);

// A text argument or X-Text as the client wrote it (decoded bytes), as
// UTF-8: a Windows-1252 client's bytes each as its character, a UTF-8
// client's as they are; nothing when the latter are not UTF-8.
std::optional<std::string> TextFromClient(std::string bytes, ClientCharset charset);

// Form-style decoding: "+" is a blank, %XX a byte. Fails on a broken escape.
std::optional<std::string> FormDecode(std::string_view encoded);

// "N,TEXT" where TEXT has every byte outside 0x21..0x7E and every "%" written
// as %XX, and N is the decoded length in bytes. Fails unless N matches. The
// bytes as sent, in the client's charset.
std::optional<std::string> DecodeXText(std::string_view headerValue);

} // namespace ulklibrary
