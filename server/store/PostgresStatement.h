#pragma once

#include "Database.h"

#include <vector>

struct pg_result;

namespace ulklibrary {

class PostgresDatabase;

// A statement on one PostgreSQL connection: its "?" placeholders become $1,
// $2, ... and it is prepared on the server at its first run, with the types
// of the values bound then. Values travel in binary (int8, bytea, text), and
// so do results, read by their type: an integer column as int2, int4, int8
// or bool, a bytes column as bytea or text. Any other type is a StoreError,
// never a value guessed at.
class PostgresStatement : public Statement {
public:
    PostgresStatement(PostgresDatabase& database, std::string_view sql);
    ~PostgresStatement() override;

    Statement& Bind(int index, std::int64_t value) override;
    using Statement::Bind;
    Statement& BindBlob(int index, std::string_view value) override;
    Statement& BindText(int index, std::string_view value) override;

    bool Step() override;
    void Reset() override;

    std::int64_t Integer(int column) const override;
    std::string Bytes(int column) const override;
    bool IsNull(int column) const override;

    // sql with each "?" outside quoted text and comments made $1, $2, ...;
    // count is set to the number of them.
    static std::string NumberPlaceholders(std::string_view sql, int& count);

private:
    struct Parameter {
        unsigned type = 0; // an OID; 0 while unbound, which sends NULL
        std::string value;
    };

    Parameter& At(int index);
    void Run();
    // The value at column of the current row, after checking both exist.
    const char* Value(int column, int& length, unsigned& type) const;

    PostgresDatabase& database_;
    int parameterCount_ = 0; // before sql_, which sets it
    const std::string sql_;
    std::vector<Parameter> parameters_;
    std::string name_;                    // on the server, once prepared
    std::vector<unsigned> preparedTypes_; // the types it was prepared with
    pg_result* result_ = nullptr;
    int row_ = -1; // -1 before the first Step
};

} // namespace ulklibrary
