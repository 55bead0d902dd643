/*
 * Keeps each distinct bitmap once, under a hash of its bytes, for as long as a picture names it.
 * KeepBitmap returns the digest that the caller writes into a picture's small_digest or
 * large_digest. Removal depends on order: BitmapsOfBook has to collect the digests while the
 * book's picture rows still exist, and RemoveUnusedBitmaps has to run after they are deleted.
 * MoveBitmapsOutOfPictures fills both tables from the older rows through KeepBitmap.
 */
#include "StoredBitmaps.h"

#include "Database.h"
#include "LibraryTable.h"
#include "TableRows.h"

#include <sodium.h>

namespace ulklibrary {

std::string BitmapDigest(std::string_view bytes) {
    std::string digest(crypto_generichash_BYTES, '\0');
    // No key is given, so the digest depends on the bytes alone. Another hash or length would no
    // longer match the digests already stored, and the same bitmap would be kept twice.
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    return digest;
}

std::string KeepBitmap(Database& database, std::string_view bytes) {
    std::string digest = BitmapDigest(bytes);
    {
        // Only digests are compared, not the bytes. The block lets go of the select before the
        // insert is prepared.
        auto held = database.Prepare("SELECT 1 FROM bitmaps WHERE digest = ?");
        held->BindBlob(1, digest);
        if (held->Step())
            return digest;
    }
    auto insert = database.Prepare("INSERT INTO bitmaps(digest, data) VALUES(?, ?)");
    insert->BindBlob(1, digest).BindBlob(2, bytes);
    insert->Step();
    return digest;
}

std::set<std::string> BitmapsOfBook(Database& database, int book) {
    auto query = database.Prepare("SELECT small_digest, large_digest FROM pictures WHERE book = ?");
    query->Bind(1, book);
    // A set, because pictures can share a bitmap and one picture can name the same bitmap for both
    // sizes.
    std::set<std::string> digests;
    while (query->Step()) {
        digests.insert(query->Bytes(0));
        digests.insert(query->Bytes(1));
    }
    return digests;
}

void RemoveUnusedBitmaps(Database& database, const std::set<std::string>& digests) {
    for (const std::string& digest : digests) {
        // The digest is bound once for each placeholder. A bitmap stays while one picture names it
        // in either column: if books 1 and 2 share it and book 1's pictures are gone, book 2's row
        // keeps it.
        auto remove =
            database.Prepare("DELETE FROM bitmaps WHERE digest = ? AND NOT EXISTS "
                             "(SELECT 1 FROM pictures WHERE small_digest = ?) AND NOT EXISTS "
                             "(SELECT 1 FROM pictures WHERE large_digest = ?)");
        remove->BindBlob(1, digest).BindBlob(2, digest).BindBlob(3, digest);
        remove->Step();
    }
}

void MoveBitmapsOutOfPictures(Database& database) {
    constexpr ColumnType kInteger = ColumnType::Integer;
    constexpr ColumnType kBytes = ColumnType::Bytes;
    // The picture rows of schema 3, two bitmap files each: a few at a time.
    static const LibraryTable kOldPictures{"pictures_with_bitmaps",
                                           {{"book", kInteger},
                                            {"page", kInteger},
                                            {"number", kInteger},
                                            {"caption", kBytes},
                                            {"type", ColumnType::Text},
                                            {"small_width", kInteger},
                                            {"small_height", kInteger},
                                            {"large_width", kInteger},
                                            {"large_height", kInteger},
                                            {"small_bitmap", kBytes},
                                            {"large_bitmap", kBytes}},
                                           3,
                                           16};
    {
        // The block ends rows before the DROP TABLE below, as SQLite refuses to drop a table that
        // an unfinished select is reading.
        TableRows rows(database, kOldPictures);
        while (rows.Next()) {
            const std::vector<ColumnValue>& values = rows.Values();
            // 9 and 10 are the places of small_bitmap and large_bitmap in kOldPictures; reordering
            // that list means changing these numbers too.
            const std::string small = KeepBitmap(database, values[9].bytes);
            const std::string large = KeepBitmap(database, values[10].bytes);
            auto insert = database.Prepare(
                "INSERT INTO pictures(book, page, number, caption, type, small_width, "
                "small_height, large_width, large_height, small_digest, large_digest) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // The first nine columns are the same in both tables and go to parameters 1 to 9:
            // caption, column 3, is bound as parameter 4. The digests then take 10 and 11 in place
            // of the bitmaps.
            for (int column = 0; column < 9; ++column)
                BindColumnValue(*insert, column + 1, kOldPictures.columns[column].type,
                                values[column]);
            insert->BindBlob(10, small).BindBlob(11, large);
            insert->Step();
        }
    }
    database.Execute("DROP TABLE pictures_with_bitmaps");
}

} // namespace ulklibrary
