/*
 * Runs one SQL statement on a PostgreSQL connection through libpq and hands its rows back one at a
 * time. Bound values gather in parameters_ until the first Step, which prepares the statement if
 * need be, executes it and keeps the whole result. Later Steps only move row_ through that result,
 * and the column readers all go through Value. Values bound after a Step are not sent until Reset
 * drops the result, and Reset unbinds them too.
 */
#include "PostgresStatement.h"

#include "PostgresDatabase.h"

#include <libpq-fe.h>

namespace ulklibrary {

namespace {

// The type OIDs of PostgreSQL's catalogue that cross this boundary.
constexpr unsigned kBool = 16;
constexpr unsigned kBytea = 17;
constexpr unsigned kInt8 = 20;
constexpr unsigned kInt2 = 21;
constexpr unsigned kInt4 = 23;
constexpr unsigned kText = 25;
constexpr unsigned kVarchar = 1043;

// The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended over the higher
// bits. Bytes 01 02 give 1 * 256 + 2 = 258.
std::uint64_t BigEndian(const char* data, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

} // namespace

// Copies quoted text and comments whole, so a question mark inside them is not counted: "a = ? AND
// b = '?'" becomes "a = $1 AND b = '?'" with count 1. One left unclosed runs to the end of sql.
std::string PostgresStatement::NumberPlaceholders(std::string_view sql, int& count) {
    std::string numbered;
    numbered.reserve(sql.size() + 16);
    count = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted literal or name, doubled quotes inside it included.
            const std::size_t end = sql.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            numbered.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
            numbered.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
            numbered.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '?') {
            numbered += '$';
            numbered += std::to_string(++count);
            ++i;
        } else {
            numbered.push_back(c);
            ++i;
        }
    }
    return numbered;
}

PostgresStatement::PostgresStatement(PostgresDatabase& database, std::string_view sql)
    : database_(database), sql_(NumberPlaceholders(sql, parameterCount_)) {
    parameters_.resize(static_cast<std::size_t>(parameterCount_));
}

PostgresStatement::~PostgresStatement() {
    PQclear(result_);
    // The prepared statement ends with its connection, which ends just after.
}

PostgresStatement::Parameter& PostgresStatement::At(int index) {
    if (index < 1 || index > parameterCount_)
        throw StoreError("cannot bind a value: no parameter " + std::to_string(index));
    return parameters_[static_cast<std::size_t>(index - 1)];
}

// Writes int8 as it travels in binary, most significant byte first: 258 becomes six zero bytes,
// then 01 02. The unsigned copy keeps the two's complement bits, so -1 is eight bytes of FF.
Statement& PostgresStatement::Bind(int index, std::int64_t value) {
    Parameter& parameter = At(index);
    parameter.type = kInt8;
    parameter.value.resize(8);
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 7; i >= 0; --i) {
        parameter.value[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return *this;
}

Statement& PostgresStatement::BindBlob(int index, std::string_view value) {
    Parameter& parameter = At(index);
    parameter.type = kBytea;
    parameter.value.assign(value);
    return *this;
}

Statement& PostgresStatement::BindText(int index, std::string_view value) {
    Parameter& parameter = At(index);
    parameter.type = kText;
    parameter.value.assign(value);
    return *this;
}

void PostgresStatement::Run() {
    std::vector<unsigned> types;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats(parameters_.size(), 1);
    for (const Parameter& parameter : parameters_) {
        types.push_back(parameter.type);
        // Only an unbound parameter goes as NULL; an empty bound string still has a non-null
        // data() and is sent with length 0.
        values.push_back(parameter.type == 0 ? nullptr : parameter.value.data());
        lengths.push_back(static_cast<int>(parameter.value.size()));
    }
    if (name_.empty() || types != preparedTypes_) {
        // A new name each time: the server keeps the old one until the
        // connection ends, and a statement is rarely bound with new types.
        const std::string name = database_.NewStatementName();
        PGresult* prepared = PQprepare(database_.Connection(), name.c_str(), sql_.c_str(),
                                       parameterCount_, types.data());
        database_.Check(prepared, "cannot prepare a statement");
        PQclear(prepared);
        // Set only once Check has passed, so a failed prepare never leaves a name the server does
        // not know.
        name_ = name;
        preparedTypes_ = types;
    }
    PGresult* result = PQexecPrepared(database_.Connection(), name_.c_str(), parameterCount_,
                                      values.data(), lengths.data(), formats.data(), 1);
    database_.Check(result, "database error"); // frees it when it throws
    database_.NoteChanges(result);
    // Kept only after Check: a failed result is already freed there, and the destructor would
    // clear it a second time.
    result_ = result;
}

// The first call executes and stands on row 0; with two rows the calls return true, true, false,
// then false again without executing anew. A statement that yields no rows returns false at once,
// though it has run.
bool PostgresStatement::Step() {
    if (!result_) {
        Run();
        row_ = 0;
    } else if (row_ < PQntuples(result_)) {
        ++row_;
    }
    return row_ < PQntuples(result_);
}

// name_ and preparedTypes_ stay, so the next run with the same types skips the prepare.
void PostgresStatement::Reset() {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    for (Parameter& parameter : parameters_) {
        parameter.type = 0;
        parameter.value.clear();
    }
}

// The pointer belongs to result_ and is good only until Reset or destruction. type is set for NULL
// too, so callers can refuse a wrong column type before looking at the value.
const char* PostgresStatement::Value(int column, int& length, unsigned& type) const {
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_))
        throw StoreError("database error: no row to read");
    if (column < 0 || column >= PQnfields(result_))
        throw StoreError("database error: no column " + std::to_string(column));
    type = PQftype(result_, column);
    if (PQgetisnull(result_, row_, column)) {
        length = 0;
        return nullptr;
    }
    length = PQgetlength(result_, row_, column);
    return PQgetvalue(result_, row_, column);
}

std::int64_t PostgresStatement::Integer(int column) const {
    int length = 0;
    unsigned type = 0;
    const char* data = Value(column, length, type);
    const int expected = type == kInt8   ? 8
                         : type == kInt4 ? 4
                         : type == kInt2 ? 2
                         : type == kBool ? 1
                                         : -1;
    if (expected < 0)
        throw StoreError("database error: column " + std::to_string(column) + " is of type " +
                         std::to_string(type) + ", not an integer");
    if (!data)
        return 0; // as SQLite reads NULL
    if (length != expected)
        throw StoreError("database error: an integer of " + std::to_string(length) + " bytes");
    const std::uint64_t bits = BigEndian(data, length);
    // Narrowing to the column's own signed width restores the sign: an int2 of -1 arrives as FF
    // FF, which is 65535 in bits and becomes -1 only through int16_t.
    switch (type) {
    case kInt2:
        return static_cast<std::int16_t>(bits);
    case kInt4:
        return static_cast<std::int32_t>(bits);
    case kBool:
        return bits != 0 ? 1 : 0;
    default:
        return static_cast<std::int64_t>(bits);
    }
}

std::string PostgresStatement::Bytes(int column) const {
    int length = 0;
    unsigned type = 0;
    const char* data = Value(column, length, type);
    if (type != kBytea && type != kText && type != kVarchar)
        throw StoreError("database error: column " + std::to_string(column) + " is of type " +
                         std::to_string(type) + ", not bytes or text");
    // NULL and an empty value both come back as an empty string; IsNull tells them apart.
    if (!data)
        return {};
    return std::string(data, static_cast<std::size_t>(length));
}

bool PostgresStatement::IsNull(int column) const {
    int length = 0;
    unsigned type = 0;
    return Value(column, length, type) == nullptr;
}

} // namespace ulklibrary
