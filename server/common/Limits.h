#pragma once

#include <cstddef>

// Every size the server accepts from outside, in one place; docs/server.md
// lists the same figures.
namespace ulklibrary::limits {

// Request target (path and query), bytes.
inline constexpr std::size_t kMaxTargetBytes = 8 * 1024;
// Whole header block of one request, bytes. Beast's default of 8 KB is too
// small for the X-Text header of a long note or of many highlights.
inline constexpr std::size_t kMaxHeaderBytes = 256 * 1024;
// Any one field but X-Text (name and value), bytes, trailers included. The
// reader sends only short standard fields besides X-Text.
inline constexpr std::size_t kMaxFieldBytes = 8 * 1024;
// One chunk-size line of a chunked body (the size in hex, its extensions
// and the line end), bytes. Nothing here reads extensions, and the reader
// sends no chunked body; a proxy that chunks one sends a few digits.
inline constexpr std::size_t kMaxChunkLineBytes = 1024;
// All trailer fields of a chunked body together, as sent, bytes: as much
// as one field.
inline constexpr std::size_t kMaxTrailerBytes = kMaxFieldBytes;
// Request body, bytes. The reader's POST body is the fixed 13 bytes
// "\r\nNote Data\r\n"; anything longer is refused.
inline constexpr std::size_t kMaxBodyBytes = 1024;
// Decoded X-Text, bytes as sent: notes and highlight uploads. A client of
// the code page's text is up to three times as long in the server's UTF-8.
inline constexpr std::size_t kMaxTextBytes = 64 * 1024;
// The X-Text header writes a byte as up to three ("%XX"), so a text of the
// largest size fits the header block whatever bytes it holds.
static_assert(kMaxHeaderBytes >= 3 * kMaxTextBytes + kMaxTargetBytes + 16 * 1024);
// Query arguments per request.
inline constexpr std::size_t kMaxArguments = 16;
// Highlight records per page upload.
inline constexpr std::size_t kMaxHighlightRecords = 4096;
// User names and passwords, characters (of their UTF-8).
inline constexpr std::size_t kMaxNameCharacters = 64;
inline constexpr std::size_t kMaxPasswordCharacters = 128;
// Pages per book; pages are numbered 0 to kMaxPages - 1.
inline constexpr int kMaxPages = 10000;
// Index rows answered for one word.
inline constexpr std::size_t kMaxIndexRowsPerWord = 200;

} // namespace ulklibrary::limits
