/*
 * Gives one SQL script per database dialect that rebuilds the pictures table with the bitmap bytes
 * inside each row, removes the bitmaps table and sets the recorded schema version to 3. The
 * function merely returns the text; the caller runs it on a library that has both tables.
 */
#pragma once

#include "server/store/Database.h"

#include <string>

namespace ulklibrary::test {

// SQL that takes a library of this build back to schema 3, as the builds
// before the bitmaps table wrote it: each picture row holding its two bitmap
// files itself.
inline std::string BackToSchema3(SqlDialect dialect) {
    // The order matters: the rows are copied while bitmaps still exists, and the old pictures
    // table is dropped before the new one takes its name. Two pictures sharing a digest each get a
    // copy of the bytes. A digest without a bitmap makes the subquery NULL, which the NOT NULL
    // columns refuse.
    if (dialect == SqlDialect::Sqlite)
        return R"sql(
        CREATE TABLE pictures_of_schema_3(
            book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
            page INTEGER NOT NULL,
            number INTEGER NOT NULL,
            caption BLOB NOT NULL,
            type TEXT NOT NULL,
            small_width INTEGER NOT NULL,
            small_height INTEGER NOT NULL,
            large_width INTEGER NOT NULL,
            large_height INTEGER NOT NULL,
            small_bitmap BLOB NOT NULL,
            large_bitmap BLOB NOT NULL,
            PRIMARY KEY(book, page, number)) WITHOUT ROWID;
        INSERT INTO pictures_of_schema_3 SELECT book, page, number, caption, type, small_width,
            small_height, large_width, large_height,
            (SELECT data FROM bitmaps WHERE digest = small_digest),
            (SELECT data FROM bitmaps WHERE digest = large_digest) FROM pictures;
        DROP TABLE pictures;
        DROP TABLE bitmaps;
        ALTER TABLE pictures_of_schema_3 RENAME TO pictures;
        PRAGMA user_version = 3;
        )sql";
    return R"sql(
    CREATE TABLE pictures_of_schema_3(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        number BIGINT NOT NULL,
        caption BYTEA NOT NULL,
        type TEXT NOT NULL,
        small_width BIGINT NOT NULL,
        small_height BIGINT NOT NULL,
        large_width BIGINT NOT NULL,
        large_height BIGINT NOT NULL,
        small_bitmap BYTEA NOT NULL,
        large_bitmap BYTEA NOT NULL,
        PRIMARY KEY(book, page, number));
    INSERT INTO pictures_of_schema_3 SELECT book, page, number, caption, type, small_width,
        small_height, large_width, large_height,
        (SELECT data FROM bitmaps WHERE digest = small_digest),
        (SELECT data FROM bitmaps WHERE digest = large_digest) FROM pictures;
    DROP TABLE pictures;
    DROP TABLE bitmaps;
    ALTER TABLE pictures_of_schema_3 RENAME TO pictures;
    ALTER INDEX pictures_of_schema_3_pkey RENAME TO pictures_pkey;
    UPDATE schema_version SET version = 3;
    )sql";
}

} // namespace ulklibrary::test
