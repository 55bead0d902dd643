#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

// Runs the library server's command line (init, import, user add ...) with
// input on its standard input, as a test sets up a library. Empty when the
// tool ended with 0; otherwise the command and what it wrote to stderr.
std::string RunLibraryTool(const QString& executable, const QStringList& arguments,
                           const QByteArray& input = {});

// Makes a library at database with the books imported in order (book 1,
// book 2, ...) and one user with the password as typed. Empty when it is
// made; otherwise the first failure as RunLibraryTool tells it.
std::string MakeLibrary(const QString& executable, const QString& database,
                        const QStringList& books, const QString& user,
                        const QByteArray& typedPassword);
