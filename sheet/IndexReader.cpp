/*
 * Splits index text into rows of word, page and, where present, chapter and context, moving one
 * position forward through the text. Fields are separated by TABs and rows normally end at a LF.
 * ReadIndexText first limits the bytes, then collects rows until the reader ends or the row limit
 * is passed.
 */
#include "IndexReader.h"

#include "ReplyLimits.h"

namespace {

constexpr auto npos = std::string_view::npos;

std::string_view Between(std::string_view text, std::size_t start, std::size_t end) {
    return end == npos ? text.substr(start) : text.substr(start, end - start);
}

} // namespace

IndexReader::IndexReader(std::string_view text)
    : text_(text.substr(0, text.find('\0'))), numbers_(text_) {}

// Remembers a failed search: the position only moves forward, so no LF can turn up later. Without
// this, each row of a long text lacking LFs would scan to its end again.
std::size_t IndexReader::FindLineEnd(std::size_t from) {
    if (noLineEndLeft_) {
        return npos;
    }
    const std::size_t lineEnd = text_.find('\n', from);
    noLineEndLeft_ = lineEnd == npos;
    return lineEnd;
}

void IndexReader::EndRowAt(std::size_t separator) {
    position_ = separator + 1;
}

void IndexReader::EndText() {
    ended_ = true;
}

bool IndexReader::ReadIndexRow(IndexRow& row) {
    if (ended_) {
        return false;
    }
    // The caller may pass the same row again, and a short row returns before these fields are set,
    // so old values would remain.
    row.chapter.clear();
    row.context.clear();

    const std::size_t wordTab = text_.find('\t', position_);
    if (wordTab == npos) {
        EndText();
        return false;
    }
    row.word.assign(Between(text_, position_, wordTab));
    row.page = numbers_.ReadAt(wordTab + 1);

    const std::size_t afterPage = text_.find_first_of("\t\n", wordTab + 1);
    // The text ends within the page field; the row still counts, and the next call returns false.
    if (afterPage == npos) {
        EndText();
        return true;
    }
    if (text_[afterPage] == '\n') {
        EndRowAt(afterPage);
        return true;
    }

    const std::size_t chapterStart = afterPage + 1;
    const std::size_t afterChapter = text_.find_first_of("\t\n", chapterStart);
    row.chapter.assign(Between(text_, chapterStart, afterChapter));
    if (afterChapter == npos) {
        EndText();
        return true;
    }
    if (text_[afterChapter] == '\n') {
        EndRowAt(afterChapter);
        return true;
    }

    // The context runs to the line's end and may hold TABs; only a text
    // without any further LF ends it at a TAB.
    const std::size_t contextStart = afterChapter + 1;
    // With no LF left, "ant TAB 3 TAB I TAB x TAB bee TAB 5" gives ant the context x, and the next
    // row starts at bee.
    std::size_t afterContext = FindLineEnd(contextStart);
    if (afterContext == npos) {
        afterContext = text_.find('\t', contextStart);
    }
    row.context.assign(Between(text_, contextStart, afterContext));
    if (afterContext == npos) {
        EndText();
    } else {
        EndRowAt(afterContext);
    }
    return true;
}

IndexText ReadIndexText(std::string_view text, bool replyCut) {
    const ReplyPart part =
        ReplyWithinBytes(text, kIndexReplyLimits.bytes * kDeliveredBytesPerReceivedByte, replyCut);
    IndexText read;
    read.cut = part.cut;
    IndexReader reader(part.text);
    IndexRow row;
    while (reader.ReadIndexRow(row)) {
        if (read.rows.size() == kIndexReplyLimits.rows) {
            read.cut = true;
            break;
        }
        read.rows.push_back(row);
    }
    return read;
}
