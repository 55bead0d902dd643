/*
 * Cuts a reply into records and fields in place, converting each field by the kinds given to
 * Setup. ReadRecord delivers fields as it meets their separators, so a wrong field count shows
 * only at the terminator, where the values already delivered are dropped. The cursor alone carries
 * the place from one call to the next.
 */
#include "ReplyRecordReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsTerminator(const char* p) {
    return (p[0] == '\r' && p[1] == '\n') || (p[0] == '@' && p[1] == '@');
}

// The "C" locale, so that a decimal point is always ".", whatever locale the
// application set for its users.
locale_t NumericLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

int TextToInteger(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    // Where long is wider than int a plain cast could change the value; clamped, "3000000000"
    // gives 2147483647.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

double TextToDouble(const char* text) {
    return strtod_l(text, nullptr, NumericLocale());
}

void ReplyRecordReader::Reset() {
    kinds_ = nullptr;
    fieldCount_ = 0;
}

void ReplyRecordReader::Setup(const int* kinds, int fieldCount, char separator) {
    kinds_ = kinds;
    fieldCount_ = fieldCount;
    separator_ = separator;
}

void ReplyRecordReader::Deliver(int field, char* text, ReplyRecord& record) const {
    if (kinds_ == nullptr)
        return;
    switch (kinds_[field]) {
    case FieldInteger:
        record.Append(TextToInteger(text));
        break;
    case FieldString:
        record.Append(text);
        break;
    case FieldDouble:
        record.Append(TextToDouble(text));
        break;
    default:
        break;
    }
}

bool ReplyRecordReader::ReadRecord(char*& cursor, ReplyRecord& record) const {
    record.Clear();
    if (cursor == nullptr)
        return false;
    int field = 0;
    char* fieldStart = cursor;
    // Terminators are tested before the separator, so a separator of CR or
    // "@" still lets CR LF and "@@" end records.
    for (char* p = cursor;; ++p) {
        if (*p == '\0' || IsTerminator(p)) {
            const bool atEnd = *p == '\0';
            // Both terminators are two characters long. A reply that ends with one leaves the
            // cursor on the final NUL rather than null, so one more call reads an empty record.
            cursor = atEnd ? nullptr : p + 2;
            if (field != fieldCount_ - 1) {
                record.Clear();
                return false;
            }
            *p = '\0';
            Deliver(field, fieldStart, record);
            return true;
        }
        if (*p == separator_) {
            *p = '\0';
            // Surplus fields are still counted, so that the record is rejected, but kinds_ has no
            // entry to deliver them by.
            if (field < fieldCount_)
                Deliver(field, fieldStart, record);
            ++field;
            fieldStart = p + 1;
            cursor = fieldStart;
        }
    }
}
