// Draws the pictures of the sample book into its images folder. The pictures are
// committed, so this runs only when a picture changes; every run writes the same bytes.

#include "SamplePictures.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool endsWith(const std::string& text, const char* suffix) {
    std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: draw_sample_pictures IMAGES_FOLDER\n"
                             "Draws the sample book's pictures (PNG and JPEG) into IMAGES_FOLDER,\n"
                             "normally server/sample/books/carrow-head/images.\n");
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    std::vector<SamplePicture> pictures = coastPictures();
    for (const SamplePicture& picture : wildlifePictures()) {
        pictures.push_back(picture);
    }
    for (const SamplePicture& picture : pictures) {
        const std::string path = (folder / picture.fileName).string();
        Canvas canvas = picture.draw();
        // JPEG quality 85 keeps the grain of the "photographs" without a large file.
        bool written = endsWith(path, ".jpg") ? canvas.writeJpeg(path, 85) : canvas.writePng(path);
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %dx%d\n", path.c_str(), canvas.width(), canvas.height());
    }
    return 0;
}
