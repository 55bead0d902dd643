#pragma once

#include "server/http/RequestHandler.h"
#include "server/http/SendFileArena.h"
#include "server/store/ReadCache.h"
#include "server/store/WriteBatcher.h"

#include <cstdint>
#include <optional>

namespace ulklibrary {

class Accounts;
class LibraryStore;

// The fourteen commands of the library protocol over the store and the
// accounts. Status codes: 200 done; 404 the protocol's "no" (also a wrong
// user name or password for Connect, and anything that does not exist);
// 403 a wrong user name or password; 400 missing or malformed arguments;
// 429 too many failed logins (its Retry-After says when a check would be
// made); 503 too many password checks at once, or a store that cannot be
// reached now; 500 a store failure.
class LibraryService : public RequestHandler {
public:
    LibraryService(LibraryStore& store, Accounts& accounts);

    Reply Handle(const Request& request, std::string_view clientAddress) override;
    Work WorkOf(const Request& request) const override;
    // The writes of a logged-in reader: checked at once, answered once the
    // commit that holds them is durable.
    void HandleLater(const Request& request, std::string_view clientAddress,
                     Answer answer) override;

private:
    struct Place {
        int book = 0;
        int page = 0;
        int index = 0;
    };

    // With later, a write is queued for its commit and later answers it;
    // its reply here is then AnsweredLater(). Without, it waits for it.
    Reply Dispatch(const Request& request, std::string_view clientAddress, const Answer* later);
    Reply Guarded(const Request& request, std::string_view clientAddress, const Answer* later);
    // What a queued write tells its caller once its commit is done.
    WriteBatcher::Done WriteOutcome(Command command, const Answer& answer) const;
    // The user's id, or the reply that refuses the request.
    std::optional<Reply> Authenticate(const Request& request, std::string_view clientAddress,
                                      std::int64_t& userId);
    bool PageExists(int book, int page);

    Reply Connect(const Request& request, std::string_view clientAddress);
    Reply GetContents(const Request& request);
    Reply GetPage(const Request& request);
    Reply GetHighlightedText(std::int64_t user, const Place& place);
    Reply SetHighlightedText(std::int64_t user, const Place& place, const Request& request,
                             const Answer* later);
    Reply Find(const Request& request);
    Reply GetIndexWord(const Request& request);
    Reply NoteCommand(std::int64_t user, const Place& place, const Request& request,
                      const Answer* later);
    Reply GetPictureHeaders(std::int64_t user, const Place& place);
    Reply GetPicture(const Request& request, bool large);

    LibraryStore& store_;
    Accounts& accounts_;
    SendFileArena sendFiles_; // where long pages and bitmaps are kept
    ReadCache cache_;         // pages and picture bitmaps
    // Pages as a client of the code page gets them, so that a page turn of
    // such a client converts nothing; an ASCII page shares its bytes with
    // cache_'s.
    ReadCache windows1252Pages_;
    ReadCache findCandidates_; // apart, so that Finds never push pages out
};

} // namespace ulklibrary
