#pragma once

// Where two areas that need each other meet. An area includes another's store
// in one direction only (scripts/check-layers); when the other needs
// something back, the area that knows it hands it over here at start-up and
// the other asks here. Until it is handed over, a hook answers as if there
// were nothing (no thread, no listed shop).

#include <QHash>
#include <QString>

#include <functional>
#include <string>

namespace standin {

class Db;
class ServerContext;
struct Voice;

// The message threads of orders and quotes, kept by the messages area (which
// reads the orders and quotes to name its threads): the orders and the
// quotes show their threads' counts and the thread on their public pages.
namespace threads {

enum class ThreadKind { Order, Quote };

struct Thread {
    ThreadKind kind = ThreadKind::Order;
    qint64 id = 0;
    qint64 bookId = 0; // the shop's or the quote's book
};

// Everything said on a thread, and what the reader's side has not read of
// the other side's messages.
struct ThreadCounts {
    qint64 messages = 0;
    qint64 unread = 0;
    QString lastAt;    // the newest message's instant; empty without one
    qint64 lastId = 0; // the newest message's id: which thread spoke last when two instants are equal
};

struct Keeper {
    std::function<ThreadCounts(Db &, const Thread &, bool readerIsCustomer)> countsOf;
    std::function<QHash<qint64, ThreadCounts>(Db &, ThreadKind, qint64 bookId, bool readerIsCustomer)> countsInBook;
    std::function<void(ServerContext &, const Thread &, bool readerIsCustomer)> markRead;
    std::function<QString(ServerContext &, const Thread &, const Voice &, const QString &threadPath, const QString &formAction)>
        webThreadHtml;
};
void setKeeper(Keeper keeper);

// The keeper's answers (messages/message_store.h says what each means).
ThreadCounts threadCounts(Db &db, const Thread &thread, bool readerIsCustomer);
QHash<qint64, ThreadCounts> bookThreadCounts(Db &db, ThreadKind kind, qint64 bookId, bool readerIsCustomer);
void markThreadRead(ServerContext &ctx, const Thread &thread, bool readerIsCustomer);
QString threadPageHtml(ServerContext &ctx, const Thread &thread, const Voice &say, const QString &threadPath,
                       const QString &formAction);

} // namespace threads

// Whether a book's shop shows in the marketplace, as SQL over a book row
// aliased "b", decided by the marketplace (which builds on the books area):
// every book record answers with it.
struct ListingSql {
    std::string live = "0";       // 1 when the book is listed and its listing has no problem
    std::string problem = "NULL"; // why it is not live, else NULL
};
void setListingSql(ListingSql sql);
ListingSql listingSql();

// The name a book's shop goes by, as SQL over a book row of that alias: the
// business name, else the book's name. The shops, their orders and the
// messages name a shop the same way.
std::string shopNameSql(const char *alias);

} // namespace standin
