/*
 * Checks the conversion of note text between the control's Unicode with plain line feeds and the
 * single-byte code page with CR LF that is stored, including characters it lacks.
 */
#include "notes/NoteText.h"

#include <gtest/gtest.h>

TEST(NoteText, LineBreaksTravelAsCrLfAndCodePageBytesRoundTrip) {
    const std::string stored = "caf\xE9 \x80 10\r\nsecond";
    const QString text = NoteTextFromBytes(stored);
    EXPECT_EQ(text, QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC 10\nsecond"));
    EXPECT_EQ(NoteTextToBytes(text), stored);
}

TEST(NoteText, ACharacterOutsideTheCodePageBecomesAQuestionMark) {
    EXPECT_EQ(NoteTextToBytes(QString::fromUtf8("a\xE4\xB8\xAD"
                                                "b")),
              "a?b");
}
