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

// One decoded request: the command, its arguments with form-decoding done,
// and the decoded X-Text of a POST.
struct Request {
    Command command = Command::Connect;
    std::vector<std::pair<std::string, std::string>> arguments;
    std::optional<std::string> text;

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
// the request had none). Pure: no input can make it read out of bounds, and
// every size is capped by Limits.h.
DecodeResult DecodeRequest(std::string_view method, std::string_view target,
                           const std::string_view* xText);

// Form-style decoding: "+" is a blank, %XX a byte. Fails on a broken escape.
std::optional<std::string> FormDecode(std::string_view encoded);

// "N,TEXT" where TEXT has every byte outside 0x21..0x7E and every "%" written
// as %XX, and N is the decoded length in bytes. Fails unless N matches.
std::optional<std::string> DecodeXText(std::string_view headerValue);

} // namespace ulklibrary
