#pragma once

#include "LibraryServerProcess.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"

#include <gtest/gtest.h>
#include <string>

// A suite against one real library server serving the sample book, with
// the session connected as its user before each test.
class SampleLibraryTest : public testing::Test {
protected:
    static constexpr std::int32_t kSampleBook = 1;

    static void SetUpTestSuite() {
        library_ = new LibraryServerProcess(QStringLiteral(ULKLIBRARY_PATH),
                                            {QStringLiteral(SAMPLE_BOOK_PATH)});
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(library_->Port(), 0) << library_->Error().toStdString();
        SessionState& session = Session();
        session.serverHost = library_->HostAndPort();
        session.userName = LibraryServerProcess::kUser;
        session.password = LibraryServerProcess::kSentPassword;
        ASSERT_EQ(ConnectToServer(), 0);
        session.connected = true;
    }
    void TearDown() override { DisconnectFromServer(); }

    // A request run directly; text, when given, is posted.
    static int RunRequest(const std::string& url, const std::string& text = {}) {
        ServerRequest request;
        request.url = url;
        if (!text.empty())
            request.SetPostText(text.c_str(), static_cast<std::int32_t>(text.size()));
        return SendServerRequest(&request);
    }
    static std::string GetText(const std::string& url) {
        ServerRequest request;
        request.url = url;
        request.bodyKind = BodyText;
        if (SendServerRequest(&request) != RequestOk)
            return {};
        const auto text = request.TakeTextBody();
        return text ? std::string(text.get()) : std::string();
    }
    // The user's stored note of a picture of the sample book; empty when none.
    static std::string StoredNote(std::int32_t page, std::int32_t index) {
        return GetText(FormatGetNoteUrl(LibraryServerProcess::kUser,
                                        LibraryServerProcess::kSentPassword, kSampleBook, page,
                                        index));
    }
    // Picture notes of a page: none but the given one, which holds text.
    static void SetOnlyNote(std::int32_t page, int pictures, int index, const std::string& text) {
        for (int picture = 1; picture <= pictures; ++picture) {
            ASSERT_EQ(RunRequest(FormatDeleteNoteUrl(LibraryServerProcess::kUser,
                                                     LibraryServerProcess::kSentPassword,
                                                     kSampleBook, page, picture)),
                      RequestOk);
        }
        ASSERT_EQ(RunRequest(FormatAddNoteUrl(LibraryServerProcess::kUser,
                                              LibraryServerProcess::kSentPassword, kSampleBook,
                                              page, index),
                             text),
                  RequestOk);
    }

    static inline LibraryServerProcess* library_ = nullptr;
};
