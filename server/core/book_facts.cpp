/*
 * Looks up a book through the reader held in a slot; the optional form reports absence as a value
 * and the other builds on it to throw.
 */
#include "core/book_facts.h"

#include "core/api_error.h"
#include "core/hook_slot.h"

namespace standin {

namespace {

HookSlot<BookFactsReader> &bookFactsSlot() {
    static HookSlot<BookFactsReader> slot;
    return slot;
}

} // namespace

void setBookFactsReader(BookFactsReader reader) { bookFactsSlot().set(std::move(reader)); }

std::optional<BookFacts> findBookFacts(Db &db, qint64 bookId) {
    const BookFactsReader reader = bookFactsSlot().get();
    return reader ? reader(db, bookId) : std::nullopt;
}

BookFacts bookFacts(Db &db, qint64 bookId) {
    auto facts = findBookFacts(db, bookId);
    // An unset reader and an unknown book look alike here: both end in the 404.
    if (!facts)
        throw ApiError(404, QStringLiteral("not_found"));
    return *std::move(facts);
}

} // namespace standin
