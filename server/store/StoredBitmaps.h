#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ulklibrary {

class Database;

// The library's bitmaps table: every distinct bitmap file once, keyed by the
// digest of its bytes, which pictures name (small_digest, large_digest). A
// picture shown on many pages, or in many books, is stored once.

// The 32-byte BLAKE2b digest of a bitmap's bytes.
std::string BitmapDigest(std::string_view bytes);

// Stores bytes under their digest unless the table holds them already, in
// the write transaction open on database; returns the digest.
std::string KeepBitmap(Database& database, std::string_view bytes);

// The digests book's pictures name.
std::set<std::string> BitmapsOfBook(Database& database, int book);

// Removes those of digests that no picture names any more, once the
// pictures that named them are gone.
void RemoveUnusedBitmaps(Database& database, const std::set<std::string>& digests);

// The schema step that moves the bitmaps out of the picture rows into their
// own table (see Schema.cpp): reads the rows of pictures_with_bitmaps, a few
// at a time, into pictures and bitmaps, then drops it.
void MoveBitmapsOutOfPictures(Database& database);

} // namespace ulklibrary
