#pragma once

#include <variant>
#include <vector>

// The kinds of field a reply record may hold.
enum ReplyFieldKind : int {
    FieldInteger = 0, // delivered as an int
    FieldString = 1,  // delivered as a pointer into the reply, NUL-terminated in place
    FieldDouble = 2,  // delivered as a double
    // Any other kind: the field is consumed and nothing is delivered for it.
};

// The values of one record, one per delivered field, in field order.
class ReplyRecord {
public:
    using Value = std::variant<int, char*, double>;

    void Clear() { values_.clear(); }
    void Append(Value value) { values_.push_back(value); }
    int Size() const { return static_cast<int>(values_.size()); }

    // The value delivered for the index-th delivered field; the kind must
    // match what the reader was set up with.
    int Integer(int index) const { return std::get<int>(At(index)); }
    char* String(int index) const { return std::get<char*>(At(index)); }
    double Double(int index) const { return std::get<double>(At(index)); }

private:
    const Value& At(int index) const { return values_.at(static_cast<std::size_t>(index)); }

    std::vector<Value> values_;
};

// Splits a server reply made of text records into typed fields. A reply is
// a NUL-terminated 8-bit text; each record ends with CR LF or "@@" (or the
// end of the text); fields are separated by one character.
//
// The reader writes into the reply: a NUL over each separator and over the
// first character of the terminator of each valid record, so string fields
// point into the reply, which must outlive them.
class ReplyRecordReader {
public:
    // No kinds, no fields.
    void Reset();
    // kinds: the kind of each field, in field order; not owned, must outlive
    // the reading. fieldCount: the number of fields of a valid record.
    void Setup(const int* kinds, int fieldCount, char separator);

    // Reads the record at cursor into record. True when it had exactly
    // fieldCount fields; false skips it (record then holds no complete
    // record). Either way cursor moves past the record's terminator, or to
    // null when the record ended at the end of the text. Read a whole reply
    // by calling this while cursor is not null.
    bool ReadRecord(char*& cursor, ReplyRecord& record) const;

private:
    void Deliver(int field, char* text, ReplyRecord& record) const;

    const int* kinds_ = nullptr;
    int fieldCount_ = 0;
    char separator_ = ',';
};

// The standard conversions of a number at the start of a text: leading
// whitespace and a sign allowed, stopping at the first character that cannot
// continue the number, 0 when there is none. They do not depend on the
// locale; an integer out of range gives the nearest int.
int TextToInteger(const char* text);
double TextToDouble(const char* text);
