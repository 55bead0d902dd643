#pragma once

#include "tests/server/support/ServerProcess.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

// A library made with `ulklibrary` in a temporary folder, holding the sample
// book (book 1) and one user, served by a `ulklibrary serve` child process
// on a loopback port until it is dropped.
class SampleLibrary {
public:
    static constexpr const char* kUser = "reader";
    // As typed, with a blank, and as the reader sends it.
    static constexpr const char* kTypedPassword = "open sesame";
    static constexpr const char* kSentPassword = "open+sesame";

    // Empty Error() when the library is serving.
    SampleLibrary();
    ~SampleLibrary();
    SampleLibrary(const SampleLibrary&) = delete;
    SampleLibrary& operator=(const SampleLibrary&) = delete;

    const std::string& Error() const { return error_; }
    // "127.0.0.1:port", for SessionState::serverHost.
    std::string HostAndPort() const;

private:
    QTemporaryDir folder_;
    std::unique_ptr<ulklibrary::test::ServerProcess> server_;
    std::string error_;
};
