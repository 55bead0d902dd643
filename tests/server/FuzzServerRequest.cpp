// Feeds arbitrary bytes to the request path of the server: the HTTP parser
// with the server's limits, then the decoder, then the upload readers.
#include "HttpRequestParser.h"
#include "ReplyFormats.h"
#include "RequestDecoder.h"
#include "TextSearch.h"
#include "VisibleText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ulklibrary::ParsedHttpRequest parsed = ulklibrary::ParseHttpRequest(bytes);
    if (parsed.outcome == ulklibrary::ParsedHttpRequest::Outcome::Complete) {
        const std::string_view xText =
            parsed.parts.xText ? std::string_view(*parsed.parts.xText) : std::string_view();
        const ulklibrary::DecodeResult decoded = ulklibrary::DecodeRequest(
            parsed.parts.method, parsed.parts.target, parsed.parts.xText ? &xText : nullptr);
        if (decoded.status == ulklibrary::DecodeStatus::Ok && decoded.request.text)
            (void)ulklibrary::NormalizeHighlightUpload(*decoded.request.text);
    }
    // The same bytes as the values the decoder hands on.
    (void)ulklibrary::DecodeXText(bytes);
    (void)ulklibrary::FormDecode(bytes);
    (void)ulklibrary::NormalizeHighlightUpload(bytes);
    (void)ulklibrary::VisibleText(bytes);
    (void)ulklibrary::ContainsText(bytes, bytes.substr(0, size / 3), false, true);
    return 0;
}
