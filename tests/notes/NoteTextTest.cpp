/*
 * Checks that note text survives the trip between the server's bytes and a QString, with CRLF on
 * the wire and a lone line feed in the text.
 */
#include "notes/NoteText.h"

#include <gtest/gtest.h>

TEST(NoteText, LineBreaksTravelAsCrLfAndUtf8RoundTrips) {
    const std::string stored = "caf\xC3\xA9 \xE2\x82\xAC \xE7\x8E\x8B 10\r\nsecond";
    const QString text = NoteTextFromBytes(stored);
    EXPECT_EQ(text, QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE7\x8E\x8B 10\nsecond"));
    EXPECT_EQ(NoteTextToBytes(text), stored);
}

TEST(NoteText, EveryCharacterIsKept) {
    // The literal is split because "b" is a hex digit and would extend the escape before it.
    EXPECT_EQ(NoteTextToBytes(QString::fromUtf8("a\xE4\xB8\xAD"
                                                "b\xF0\x9F\x98\x80")),
              "a\xE4\xB8\xAD"
              "b\xF0\x9F\x98\x80");
}
