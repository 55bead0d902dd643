#include "LibraryService.h"

#include "BookSearch.h"
#include "ReplyFormats.h"
#include "TextSearch.h"
#include "server/accounts/Accounts.h"
#include "server/books/IndexBuilder.h"
#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace ulklibrary {

namespace {

Reply Status(unsigned status, std::string_view words) {
    Reply reply;
    reply.status = status;
    reply.body = std::string(words) + "\r\n";
    return reply;
}

Reply Text(std::string body) {
    Reply reply;
    reply.body = std::move(body);
    return reply;
}

Reply BadRequest() {
    return Status(400, "Bad Request");
}
Reply NotFound() {
    return Status(404, "Not Found");
}
Reply Stored() {
    return Status(200, "OK");
}
// The store cannot be reached now; the reader may try again.
Reply Unavailable() {
    return Status(503, "Service Unavailable");
}
// Stands for the reply of a write that is answered once it is committed.
Reply AnsweredLater() {
    return Status(0, "");
}
bool IsAnsweredLater(const Reply& reply) {
    return reply.status == 0;
}

std::optional<int> IntegerArgument(const Request& request, std::string_view name) {
    const std::string* value = request.Argument(name);
    return value ? ParseInteger(*value) : std::nullopt;
}

// Book and Page, and Index when asked; null when one is missing or malformed.
std::optional<std::tuple<int, int, int>> PlaceArguments(const Request& request, bool withIndex) {
    const std::optional<int> book = IntegerArgument(request, "Book");
    const std::optional<int> page = IntegerArgument(request, "Page");
    const std::optional<int> index = withIndex ? IntegerArgument(request, "Index") : 0;
    if (!book || !page || !index)
        return std::nullopt;
    return std::tuple{*book, *page, *index};
}

// Memory for pages and picture bitmaps read once and sent many times.
constexpr std::size_t kReadCacheBytes = 256 * 1024 * 1024;

// Memory for the Windows-1252 form of pages: no more than the pages' own,
// and far less while pages are ASCII, whose bytes both caches share.
constexpr std::size_t kWindows1252PagesBytes = kReadCacheBytes;

// Memory for the candidate pages of recent Finds: tens of thousands of texts.
constexpr std::size_t kFindCandidatesBytes = 16 * 1024 * 1024;

// Page numbers as the bytes a cache keeps, and back.
std::string PagesAsBytes(const std::vector<int>& pages) {
    return std::string(reinterpret_cast<const char*>(pages.data()), pages.size() * sizeof(int));
}

std::vector<int> PagesFromBytes(std::string_view bytes) {
    std::vector<int> pages(bytes.size() / sizeof(int));
    if (!pages.empty())
        std::memcpy(pages.data(), bytes.data(), pages.size() * sizeof(int));
    return pages;
}

// A reply of bytes that a cache shares: sent without a copy.
Reply Shared(KeptBytes bytes, bool bitmap) {
    Reply reply;
    reply.kept = std::move(bytes);
    reply.bitmap = bitmap;
    return reply;
}

// A reply already in the form a client of the code page gets.
Reply InWindows1252(Reply reply) {
    reply.windows1252 = true;
    return reply;
}

// The bytes kept under key; else those read() finds, kept from now on.
template <typename Read>
std::optional<KeptBytes> KeptOrRead(ReadCache& cache, SendFileArena& files,
                                    const ReadCache::Key& key, Read read) {
    if (KeptBytes kept = cache.Find(key))
        return kept;
    std::optional<std::string> bytes = read();
    if (!bytes)
        return std::nullopt;
    KeptBytes kept = files.Keep(std::move(*bytes));
    cache.Insert(key, kept);
    return kept;
}

// A failure logged (the store's messages name no bound value, so no
// password) and answered: 503 while the store cannot be reached, else 500.
Reply FailureReply(Command command, const std::exception& error) {
    std::fprintf(stderr, "error: %s: %s\n", std::string(CommandName(command)).c_str(),
                 error.what());
    return dynamic_cast<const StoreUnavailable*>(&error) ? Unavailable()
                                                         : Status(500, "Internal Server Error");
}

bool HasCredentials(const Request& request) {
    return request.Argument("UserName") || request.Argument("Password");
}

// A search the trigram index answers almost by itself: either case, any part
// of a word, three characters or more. Its candidate pages are the pages that
// match, so it reads the one it finds, or none. Any other search may read
// every page of the book, which is no work for a network thread.
bool IsNarrowSearch(const Request& request) {
    const std::string* text = request.Argument("Text");
    const std::optional<int> matchCase = IntegerArgument(request, "Case");
    const std::optional<int> wholeWord = IntegerArgument(request, "Word");
    return text && matchCase == 0 && wholeWord == 0 && UsesTrigramIndex(*text);
}

bool IsStoreWrite(Command command) {
    return command == Command::SetHighlightedText || command == Command::AddNote ||
           command == Command::ReplaceNote || command == Command::DeleteNote;
}

} // namespace

LibraryService::LibraryService(LibraryStore& store, Accounts& accounts)
    : store_(store), accounts_(accounts), cache_(kReadCacheBytes),
      windows1252Pages_(kWindows1252PagesBytes), findCandidates_(kFindCandidatesBytes) {}

Work LibraryService::WorkOf(const Request& request) const {
    if (HasCredentials(request)) {
        // A password the cache knows costs no hash: such requests (every
        // request of a logged-in reader) are checked and read right where
        // they arrived, as a page read is; a write still waits for its
        // commit off the network thread. (Should the entry go stale in the
        // moment between here and the check, that one request is checked in
        // full where it runs, still within the accounts' bound on hashes.)
        const std::string* name = request.Argument("UserName");
        const std::string* password = request.Argument("Password");
        if (!name || !password || !accounts_.Remembers(*name, *password))
            return Work::PasswordCheck;
        return IsStoreWrite(request.command) ? Work::Deferred : Work::Quick;
    }
    if (request.command == Command::Find)
        return IsNarrowSearch(request) ? Work::Quick : Work::Blocking;
    return Work::Quick;
}

Reply LibraryService::Handle(const Request& request, std::string_view clientAddress) {
    return Guarded(request, clientAddress, nullptr);
}

void LibraryService::HandleLater(const Request& request, std::string_view clientAddress,
                                 Answer answer) {
    Reply reply = Guarded(request, clientAddress, &answer);
    if (!IsAnsweredLater(reply))
        answer(std::move(reply));
}

Reply LibraryService::Guarded(const Request& request, std::string_view clientAddress,
                              const Answer* later) {
    // Nothing that goes wrong here may take the server down.
    try {
        return Dispatch(request, clientAddress, later);
    } catch (const std::exception& error) {
        return FailureReply(request.command, error);
    }
}

WriteBatcher::Done LibraryService::WriteOutcome(Command command, const Answer& answer) const {
    return [command, answer](std::exception_ptr error, std::uint64_t) {
        if (!error)
            return answer(Stored());
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            return answer(FailureReply(command, failure));
        } catch (...) {
            std::fprintf(stderr, "error: %s: unknown failure\n",
                         std::string(CommandName(command)).c_str());
        }
        answer(Status(500, "Internal Server Error"));
    };
}

std::optional<Reply> LibraryService::Authenticate(const Request& request,
                                                  std::string_view clientAddress,
                                                  std::int64_t& userId) {
    const std::string* name = request.Argument("UserName");
    const std::string* password = request.Argument("Password");
    if (!name || !password)
        return BadRequest();
    const Accounts::Result result = accounts_.Check(*name, *password, clientAddress);
    switch (result.verdict) {
    case Accounts::Verdict::Accepted:
        userId = result.userId;
        return std::nullopt;
    case Accounts::Verdict::Rejected:
        return Status(403, "Forbidden");
    case Accounts::Verdict::Throttled: {
        Reply throttled = Status(429, "Too Many Requests");
        throttled.retryAfterSeconds = static_cast<unsigned>(result.retryAfter.count());
        return throttled;
    }
    case Accounts::Verdict::Busy:
        return Status(503, "Service Unavailable");
    }
    return Status(403, "Forbidden");
}

bool LibraryService::PageExists(int book, int page) {
    if (book == 0 && page == 0)
        return true; // the home page, which has no highlights and no pictures
    const std::optional<int> count = store_.PageCount(book);
    return count && page >= 0 && page < *count;
}

Reply LibraryService::Dispatch(const Request& request, std::string_view clientAddress,
                               const Answer* later) {
    switch (request.command) {
    case Command::Connect:
        return Connect(request, clientAddress);
    case Command::GetContents:
        return GetContents(request);
    case Command::GetPage:
        return GetPage(request);
    case Command::Find:
        return Find(request);
    case Command::GetIndexWord:
        return GetIndexWord(request);
    case Command::GetSmallPicture:
        return GetPicture(request, false);
    case Command::GetLargePicture:
        return GetPicture(request, true);
    default:
        break;
    }

    // The rest belong to a user and name a page, and a picture for notes.
    const bool notes = request.command == Command::GetNote || request.command == Command::AddNote ||
                       request.command == Command::ReplaceNote ||
                       request.command == Command::DeleteNote;
    const auto arguments = PlaceArguments(request, notes);
    if (!arguments)
        return BadRequest();
    const Place place{std::get<0>(*arguments), std::get<1>(*arguments), std::get<2>(*arguments)};
    // The user, the page and what the user keeps there, in one snapshot.
    const LibraryStore::ReadTransaction reads(store_);
    std::int64_t user = 0;
    if (std::optional<Reply> refusal = Authenticate(request, clientAddress, user))
        return *refusal;

    switch (request.command) {
    case Command::GetHighlightedText:
        return GetHighlightedText(user, place);
    case Command::SetHighlightedText:
        return SetHighlightedText(user, place, request, later);
    case Command::GetPictureHeaders:
        return GetPictureHeaders(user, place);
    default:
        return NoteCommand(user, place, request, later);
    }
}

Reply LibraryService::Connect(const Request& request, std::string_view clientAddress) {
    std::int64_t user = 0;
    std::optional<Reply> refusal = Authenticate(request, clientAddress, user);
    if (!refusal)
        return Stored();
    // The reader reads 404 as "user or password rejected".
    if (refusal->status == 403)
        return NotFound();
    return *refusal;
}

Reply LibraryService::GetContents(const Request& request) {
    const std::optional<int> book = IntegerArgument(request, "Book");
    if (!book)
        return BadRequest();
    const std::optional<std::vector<ContentsEntry>> contents = store_.Contents(*book);
    if (!contents || contents->empty())
        return NotFound();
    return Text(ContentsReply(*contents));
}

Reply LibraryService::GetPage(const Request& request) {
    const auto arguments = PlaceArguments(request, false);
    if (!arguments)
        return BadRequest();
    const auto [book, page, unused] = *arguments;
    (void)unused;
    if (book == 0 && page == 0)
        return Text(HomePageMarkup(store_.Books()));
    // A kept page costs one short read, of its book's edition; only a page
    // not kept is looked up in its table. (Should a new edition come between
    // the two reads, its page is kept under the old number, which no request
    // asks for once it sees the new one: what is kept is never older than
    // the edition it is kept under.)
    const std::optional<std::int64_t> edition = store_.Edition(book);
    if (!edition)
        return NotFound();
    const ReadCache::Key key{ReadCache::Kind::Page, book, *edition, page, 0, {}};
    const bool codePage = request.charset == ClientCharset::Windows1252;
    if (codePage)
        if (KeptBytes kept = windows1252Pages_.Find(key))
            return InWindows1252(Shared(std::move(kept), false));
    // The place is copied in: clang 14 cannot capture structured bindings.
    std::optional<KeptBytes> bytes =
        KeptOrRead(cache_, sendFiles_, key, [this, book = book, page = page] {
            std::optional<std::string> markup = store_.PageMarkup(book, page);
            // An empty body reads as a failure; an empty page is a blank line.
            if (markup && markup->empty())
                *markup = kNoRecords;
            return markup;
        });
    if (!bytes)
        return NotFound();
    if (!codePage)
        return Shared(std::move(*bytes), false);
    KeptBytes converted = windows1252::IsAscii(bytes->bytes)
                              ? std::move(*bytes)
                              : sendFiles_.Keep(windows1252::FromUtf8Exact(bytes->bytes));
    windows1252Pages_.Insert(key, converted);
    return InWindows1252(Shared(std::move(converted), false));
}

Reply LibraryService::GetHighlightedText(std::int64_t user, const Place& place) {
    if (!PageExists(place.book, place.page))
        return NotFound();
    return Text(HighlightReply(store_.Highlights(user, place.book, place.page)));
}

Reply LibraryService::SetHighlightedText(std::int64_t user, const Place& place,
                                         const Request& request, const Answer* later) {
    const std::optional<std::string> records = NormalizeHighlightUpload(*request.text);
    if (!records)
        return BadRequest();
    // The home page is made on the fly and keeps no highlights.
    if ((place.book == 0 && place.page == 0) || !PageExists(place.book, place.page))
        return NotFound();
    if (later) {
        store_.SetHighlights(user, place.book, place.page, *records,
                             WriteOutcome(request.command, *later));
        return AnsweredLater();
    }
    store_.SetHighlights(user, place.book, place.page, *records);
    return Stored();
}

Reply LibraryService::Find(const Request& request) {
    const auto arguments = PlaceArguments(request, false);
    const std::string* text = request.Argument("Text");
    const std::optional<int> range = IntegerArgument(request, "Range");
    const std::optional<int> matchCase = IntegerArgument(request, "Case");
    const std::optional<int> wholeWord = IntegerArgument(request, "Word");
    if (!arguments || !text || !range || !matchCase || !wholeWord || *range < -1 || *range > 3)
        return BadRequest();
    FindQuery query;
    query.book = std::get<0>(*arguments);
    query.page = std::get<1>(*arguments);
    query.text = *text;
    // -1 is what the reader sends when no range button is checked.
    query.range = *range <= 0 ? FindRange::EntireBook : static_cast<FindRange>(*range);
    query.matchCase = *matchCase != 0;
    query.wholeWord = *wholeWord != 0;
    const LibraryStore::ReadTransaction reads(store_);
    // A reader's "find next" asks again with the same text from the next
    // page, and the trigram query is most of a Find's cost, so its answer is
    // kept under the book's edition, which no new edition shares.
    const std::optional<std::int64_t> edition = store_.Edition(query.book);
    if (!edition)
        return NotFound();
    const auto candidates = [&](int book, const std::string& text) {
        const ReadCache::Key key{ReadCache::Kind::FindCandidates, book, *edition, 0, 0, text};
        if (const KeptBytes kept = findCandidates_.Find(key))
            return PagesFromBytes(kept.bytes);
        std::vector<int> pages = store_.CandidatePages(book, text);
        findCandidates_.Insert(key, KeptBytes::Of(PagesAsBytes(pages)));
        return pages;
    };
    const std::optional<int> page = FindNextPage(store_, query, candidates);
    if (!page)
        return NotFound();
    return Text(std::to_string(*page) + "\r\n");
}

Reply LibraryService::GetIndexWord(const Request& request) {
    const std::optional<int> book = IntegerArgument(request, "Book");
    const std::string* text = request.Argument("Text");
    if (!book || !text)
        return BadRequest();
    std::string word(*text);
    const auto notBlank = [](char c) { return !windows1252::IsWhitespace(c); };
    word.erase(word.begin(), std::find_if(word.begin(), word.end(), notBlank));
    word.erase(std::find_if(word.rbegin(), word.rend(), notBlank).base(), word.end());
    if (word.empty())
        return NotFound();
    const std::vector<IndexRow> rows =
        store_.IndexRows(*book, IndexWordKey(word), limits::kMaxIndexRowsPerWord);
    if (rows.empty())
        return NotFound();
    return Text(IndexReply(rows));
}

Reply LibraryService::NoteCommand(std::int64_t user, const Place& place, const Request& request,
                                  const Answer* later) {
    const bool writes =
        request.command == Command::AddNote || request.command == Command::ReplaceNote;
    if (writes && (request.text->empty() || request.text->find('\0') != std::string::npos))
        return BadRequest();
    if (!store_.PictureExists(place.book, place.page, place.index))
        return NotFound();
    switch (request.command) {
    case Command::GetNote: {
        std::optional<std::string> note = store_.Note(user, place.book, place.page, place.index);
        return note ? Text(std::move(*note)) : NotFound();
    }
    case Command::AddNote:
    case Command::ReplaceNote:
        // Both store the text the user wrote: an add over a note made in
        // another session, or a replace of a note deleted meanwhile, would
        // otherwise fail every save and the text could never be kept.
        if (later) {
            store_.StoreNote(user, place.book, place.page, place.index, *request.text,
                             WriteOutcome(request.command, *later));
            return AnsweredLater();
        }
        store_.StoreNote(user, place.book, place.page, place.index, *request.text);
        return Stored();
    default: // DeleteNote: done once no note is left, whether or not there was one
        if (later) {
            store_.DeleteNote(user, place.book, place.page, place.index,
                              WriteOutcome(request.command, *later));
            return AnsweredLater();
        }
        store_.DeleteNote(user, place.book, place.page, place.index);
        return Stored();
    }
}

Reply LibraryService::GetPictureHeaders(std::int64_t user, const Place& place) {
    if (!PageExists(place.book, place.page))
        return NotFound();
    const std::vector<int> noted = store_.NotedPictures(user, place.book, place.page);
    std::string reply;
    for (const LibraryStore::PictureHeader& header :
         store_.PictureHeaders(place.book, place.page)) {
        const bool hasNote = std::binary_search(noted.begin(), noted.end(), header.picture.number);
        reply += PictureHeaderLine(header.picture, header.largeSize, hasNote);
    }
    return Text(reply.empty() ? std::string(kNoRecords) : reply);
}

Reply LibraryService::GetPicture(const Request& request, bool large) {
    const auto arguments = PlaceArguments(request, true);
    if (!arguments)
        return BadRequest();
    const auto [book, page, index] = *arguments;
    // Checked on every request: a book removed or replaced by another process
    // or node must stop answering with the bitmaps kept of it.
    const std::optional<std::int64_t> edition = store_.Edition(book);
    if (!edition)
        return NotFound();
    const ReadCache::Kind kind =
        large ? ReadCache::Kind::LargePicture : ReadCache::Kind::SmallPicture;
    const ReadCache::Key key{kind, book, *edition, page, index, {}};
    std::optional<KeptBytes> bitmap =
        KeptOrRead(cache_, sendFiles_, key, [this, book = book, page = page, index = index, large] {
            return store_.PictureBitmap(book, page, index, large);
        });
    return bitmap ? Shared(std::move(*bitmap), true) : NotFound();
}

} // namespace ulklibrary
