// Feeds arbitrary bytes to the bitmap reply reader as a transfer would, in
// pieces whose size the input chooses, and paints whatever it accepts.
#include "net/BitmapBodyReader.h"
#include "net/BitmapReply.h"
#include "net/ServerRequest.h"

#include <QImage>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t pieceSize = 1 + data[0] % 64 * 37;
    std::span<const std::uint8_t> file(data + 1, size - 1);

    ServerRequest request;
    request.bodyKind = BodyBitmap;
    BitmapBodyReader reader(request, [] { return false; });
    bool going = true;
    while (going && !file.empty()) {
        const std::size_t take = std::min(pieceSize, file.size());
        going = reader.Consume(file.first(take));
        file = file.subspan(take);
    }
    if (reader.Finish(going)) {
        const auto* reply = static_cast<const BitmapReply*>(request.body);
        const QImage image = reply->bitmap->ToImage();
        volatile int width = image.width();
        (void)width;
    }
    return 0;
}
