#pragma once

#include <filesystem>
#include <map>
#include <string>

// A small EPUB that a test builds, changes and writes itself: by default a
// valid EPUB 3 book of two chapters with a navigation document, a nested
// contents entry, links inside and outside the book, and one picture.
namespace ulklibrary::test {

class EpubFixture {
public:
    EpubFixture();

    // Archive entries by name; tests change them freely.
    std::map<std::string, std::string> files;

    // An XHTML document around body.
    static std::string Xhtml(const std::string& body, const std::string& title = "Chapter");
    // The package document for the given manifest items and spine.
    static std::string Package(const std::string& manifest, const std::string& spine,
                               const std::string& spineAttributes = "");
    // Replaces the navigation document by an NCX with the given navPoints.
    void UseNcx(const std::string& navPoints);
    // A PNG file of width x height pixels, red.
    static std::string RedPng(int width, int height);

    // Writes the archive (mimetype first and stored, the rest deflated).
    std::filesystem::path Write(const std::filesystem::path& file) const;
};

} // namespace ulklibrary::test
