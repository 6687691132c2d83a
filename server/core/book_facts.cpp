#include "core/book_facts.h"

#include "core/api_error.h"

#include <mutex>

namespace standin {

namespace {

std::mutex &bookFactsMutex() {
    static std::mutex m;
    return m;
}

BookFactsReader &bookFactsSlot() {
    static BookFactsReader reader;
    return reader;
}

} // namespace

void setBookFactsReader(BookFactsReader reader) {
    const std::lock_guard guard(bookFactsMutex());
    bookFactsSlot() = std::move(reader);
}

std::optional<BookFacts> findBookFacts(Db &db, qint64 bookId) {
    BookFactsReader reader;
    {
        const std::lock_guard guard(bookFactsMutex());
        reader = bookFactsSlot();
    }
    return reader ? reader(db, bookId) : std::nullopt;
}

BookFacts bookFacts(Db &db, qint64 bookId) {
    auto facts = findBookFacts(db, bookId);
    if (!facts)
        throw ApiError(404, QStringLiteral("not_found"));
    return *std::move(facts);
}

} // namespace standin
