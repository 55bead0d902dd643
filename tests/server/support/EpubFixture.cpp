/*
 * Builds a small EPUB as a map from entry names to bytes, and turns that map into a zip archive on
 * request. The constructor fills the map with a complete book, drawing on the Xhtml, Package and
 * RedPng helpers; a test may then alter entries, or call UseNcx, before Write reads the map. The
 * picture is made byte by byte, with the checksums computed here, so libzip is the sole library
 * involved. Nothing checks that the entries still agree with each other, which lets a test write a
 * damaged book too.
 */
#include "EpubFixture.h"

#include <memory>
#include <stdexcept>
#include <vector>
#include <zip.h>

namespace ulklibrary::test {

namespace {

// Appends the most significant byte first, as PNG and zlib checksums need: 30 becomes 00 00 00 1E.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The CRC of PNG chunks.
std::uint32_t Crc(const std::string& bytes) {
    // Starting from all ones and inverting at the end are both part of this CRC; for no bytes at
    // all the two cancel out and give 0.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // One bit per round, lowest first. 0u - (crc & 1) is all ones when the low bit is set and
        // 0 otherwise, so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Adler-32 for the zlib stream.
std::uint32_t Adler(const std::string& bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : bytes) {
        // Reducing after each byte keeps both sums below 65521, so they cannot overflow and each
        // fits its 16-bit half of the result. For the single byte 97, a and b both end at 98,
        // giving 0x00620062.
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Appends one chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers the type as well, so an empty IEND still has a CRC that is not zero.
void Chunk(std::string& png, const std::string& type, const std::string& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    png += type + data;
    PutBigEndian(png, Crc(type + data));
}

} // namespace

EpubFixture::EpubFixture() {
    files["mimetype"] = "application/epub+zip";
    files["META-INF/container.xml"] =
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
        "<rootfile full-path=\"OEBPS/content.opf\" "
        "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
    // Each href is relative to the package document's own folder, so "text/ch1.xhtml" means the
    // entry OEBPS/text/ch1.xhtml. Renaming an entry in the map means changing the manifest, the
    // contents and the links along with it.
    files["OEBPS/content.opf"] =
        Package("<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                "properties=\"nav\"/>"
                "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"c2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"red\" href=\"images/red.png\" media-type=\"image/png\"/>",
                "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>");
    files["OEBPS/nav.xhtml"] =
        Xhtml("<nav epub:type=\"toc\"><ol>"
              "<li><a href=\"text/ch1.xhtml\">Chapter One</a>"
              "<ol><li><a href=\"text/ch1.xhtml#section\">A section</a></li></ol></li>"
              "<li><a href=\"text/ch2.xhtml\">Chapter Two</a></li></ol></nav>",
              "Contents");
    // The text mixes an inline tag, an entity and multi-byte UTF-8 characters. The string is split
    // after \x9C because a hex escape takes in all hex digits that follow, and the "c" of "curly"
    // is one.
    files["OEBPS/text/ch1.xhtml"] = Xhtml(
        "<h1>Chapter One</h1>\n<p>The <b>quick</b> brown fox &amp; \xE2\x80\x9C"
        "curly\xE2\x80\x9D quotes\xE2\x80\xA6</p>\n"
        "<h2 id=\"section\">A section</h2>\n"
        "<p>See <a href=\"ch2.xhtml#end\">the end</a> or <a href=\"https://example.org/\">the "
        "web</a>.</p>\n"
        "<figure><img src=\"../images/red.png\" alt=\"ignored\"/>"
        "<figcaption>A red, box</figcaption></figure>");
    files["OEBPS/text/ch2.xhtml"] =
        Xhtml("<h1>Chapter Two</h1>\n<p>Middle.</p>\n<p id=\"end\">The end.</p>");
    files["OEBPS/images/red.png"] = RedPng(30, 20);
}

// Title and body are pasted in as they are, so the caller escapes "&" and "<" in text.
std::string EpubFixture::Xhtml(const std::string& body, const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>" +
           title + "</title></head><body>" + body + "</body></html>";
}

// spineAttributes lands directly behind "<spine", so a value that isn't empty must bring its own
// leading blank, as " toc=\"ncx\"" does.
std::string EpubFixture::Package(const std::string& manifest, const std::string& spine,
                                 const std::string& spineAttributes) {
    return "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
           "version=\"3.0\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>The Fixture Book</dc:title><dc:creator>Ann Writer</dc:creator>"
           "</metadata><manifest>" +
           manifest + "</manifest><spine" + spineAttributes + ">" + spine + "</spine></package>";
}

// Writes the whole package document anew, so changes a test made to it earlier are lost: call this
// first. The new manifest leaves out the picture, although its entry and the first chapter's
// reference to it stay.
void EpubFixture::UseNcx(const std::string& navPoints) {
    files.erase("OEBPS/nav.xhtml");
    files["OEBPS/toc.ncx"] = "<?xml version=\"1.0\"?>\n<ncx "
                             "xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                             "<navMap>" +
                             navPoints + "</navMap></ncx>";
    files["OEBPS/content.opf"] =
        Package("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"c2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>",
                "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>", " toc=\"ncx\"");
}

std::string EpubFixture::RedPng(int width, int height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    Chunk(png, "IHDR", header);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each row is one filter byte and three bytes per pixel: the 30 x 20 picture has 20 * (1 +
        // 90) = 1820 raw bytes.
        raw.push_back('\0'); // no filter
        for (int x = 0; x < width; ++x)
            raw += std::string("\xFF\x00\x00", 3);
    }
    // A zlib stream of stored blocks: no compressor needed.
    std::string zlib = "\x78\x01";
    // A stored block holds at most 65535 bytes, as its length field has 16 bits. The test for at
    // == 0 lets empty data through once, because the stream needs a final block even then.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length >= raw.size();
        zlib.push_back(last ? '\x01' : '\x00');
        // The length goes low byte first, then its complement in the same order: 1820 is 0x071C,
        // written 1C 07 E3 F8.
        zlib.push_back(static_cast<char>(length & 0xFF));
        zlib.push_back(static_cast<char>(length >> 8));
        zlib.push_back(static_cast<char>(~length & 0xFF));
        zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
        zlib.append(raw, at, length);
        if (last)
            break;
    }
    // The checksum is of the uncompressed rows, not of the blocks around them, and is big-endian
    // unlike the block lengths.
    PutBigEndian(zlib, Adler(raw));
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", "");
    return png;
}

std::filesystem::path EpubFixture::Write(const std::filesystem::path& file) const {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot write " + file.string());
    std::vector<std::string> order;
    // The map sorts capitals before small letters, so META-INF and OEBPS would come ahead of
    // mimetype without this separate list. A test that erased the mimetype entry gets an archive
    // without one.
    if (files.count("mimetype"))
        order.push_back("mimetype");
    for (const auto& [name, bytes] : files)
        if (name != "mimetype")
            order.push_back(name);
    for (const std::string& name : order) {
        // This must stay a reference into the map: with a last argument of 0, libzip neither
        // copies nor frees the buffer, and reads it as late as zip_close.
        const std::string& bytes = files.at(name);
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A successful zip_file_add takes over the source; after a failure it still belongs to
        // this function and is freed here.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
        if (name == "mimetype")
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The data is compressed and written here, so most write errors show up at this point. A
    // failed zip_close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

} // namespace ulklibrary::test
