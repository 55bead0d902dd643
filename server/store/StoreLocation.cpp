/*
 * Sorts a library argument into a file path or a PostgreSQL connection string, and renders either
 * one for messages. Parse goes by the scheme prefix alone and does not check the rest. Describe
 * has libpq take the connection string apart and puts back just the user, host, port and database
 * name.
 */
#include "StoreLocation.h"

#include <libpq-fe.h>

namespace ulklibrary {

StoreLocation::StoreLocation(std::filesystem::path file) : file_(std::move(file)) {}

StoreLocation StoreLocation::Parse(std::string_view argument) {
    for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (argument.substr(0, scheme.size()) == scheme) {
            StoreLocation location;
            location.postgres_ = true;
            location.connection_ = std::string(argument);
            return location;
        }
    }
    return StoreLocation(std::filesystem::path(argument));
}

std::string StoreLocation::Describe() const {
    if (!postgres_)
        return file_.string();
    // Rebuilt from the parts that name the database, so that no password,
    // wherever the string hid it, reaches a message or a log.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection_.c_str(), &error);
    if (!options) {
        // libpq's reason may quote the connection string, so it is freed unread and a fixed text
        // stands in.
        PQfreemem(error);
        return "postgresql://(unreadable connection string)";
    }
    std::string user, host, port, database;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        // The array lists the parameters libpq knows; one the string does not set has a null val.
        if (!option->val)
            continue;
        const std::string_view keyword = option->keyword;
        if (keyword == "user")
            user = option->val;
        else if (keyword == "host")
            host = option->val;
        else if (keyword == "port")
            port = option->val;
        else if (keyword == "dbname")
            database = option->val;
    }
    PQconninfoFree(options);
    std::string described = "postgresql://";
    if (!user.empty())
        described += user + "@";
    described += host;
    if (!port.empty())
        described += ":" + port;
    if (!database.empty())
        described += "/" + database;
    return described;
}

} // namespace ulklibrary
