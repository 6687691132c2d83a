#pragma once

#include "api/api_request.h"
#include "api/line_stream.h"
#include "api/list_answer.h"
#include "api/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

class AccountApi;
class AnswerReader;
class BooksApi;
class DebtsApi;
class LedgerApi;
class MarketApi;
class Preferences;
class ProductsApi;
class QNetworkAccessManager;
class QUrl;
class QuotesApi;
class SalesApi;
class SecretStore;
class Session;
class TaxApi;
class TeamApi;
class TicketsApi;
struct OtpChallenge;
struct VersionManifest;

// A file fetched from the backend into the app's private download folder.
struct DownloadedFile {
    QString path;     // owner-only file, ready to open or copy
    QByteArray bytes; // what was written
};

// The first records of a long list, shown before the whole has arrived
// (ApiService::sendList): `count` records of the answer's list under `key`.
template <typename R>
struct ListHead {
    std::string_view key;
    qsizetype count = 0;
    std::function<void(QList<R>)> show;
};
// Records enough for a screen's first cards, even when it keeps only some.
inline constexpr qsizetype kListHead = 100;

// The app's one door to the backend. The signed-in session it sends with its
// calls is a Session (session()); the calls that begin and refresh it live
// here, and each area's calls in its own class (ledger(), products(), ...),
// declared in the area's header ("api/ledger_api.h"), so a screen includes
// only the calls it makes.
//
// Every call is asynchronous on the UI thread: it takes a context object and
// a callback that gets Result<T> (the value, or the error as a value), and
// returns a CallHandle. The callback never runs once the context is gone, and
// never runs before the call returns. Session effects of a call (a saved
// sign-in, a refreshed book list) happen even when the caller went away, but
// never in a later session: an answer that arrives after a sign-out or a new
// sign-in is dropped unread (no effect, no cache write) and the call fails.
//
// Adding an endpoint is a few lines in its area's <area>_api.cpp file:
//   CallHandle AccountApi::fetchAbout(QObject *ctx, Callback<AboutInfo> cb) {
//       return m_api.send<AboutInfo>(ApiRequest::cachedGet("/api/about"), ctx, std::move(cb),
//                                    [](const ApiAnswer &a) { return AboutInfo::fromJson(a.expect(200)); });
//   }
// The decoder may throw (ApiException through expect(), JsonReadError from a
// record); the pipeline turns whatever it throws into the Result's error. A
// decoder outlives the call's area object only through what it captures: it
// captures values or the ApiService, never the area object's `this`.
class ApiService : public QObject {
    Q_OBJECT
public:
    ApiService(Preferences &prefs, SecretStore &secrets, QObject *parent = nullptr);
    ~ApiService() override;

    // The app's instance, on the shared preferences and secret store.
    static ApiService &instance();

    // Tests only: multiplies every time-out (0.01 turns 20 s into 200 ms).
    static void setTimeScaleForTests(double scale);

    // ---- Offline flag ------------------------------------------------------
    bool offline() const { return m_offline; }
    // The streams own the flag while they run (a line stream's sink).
    void setOffline(bool value);

    // ---- Session -----------------------------------------------------------
    // The session this service's calls sign in to and keep up to date.
    Session &session() const { return *m_session; }
    // Restores the stored session and paints its book's palette; `done` runs
    // once the token has been read from the secret store. With a token, a
    // background refresh of the user starts; its outcome is ignored.
    void loadSession(QObject *ctx, std::function<void()> done);
    // Ends a sign-in or sign-up with the e-mailed code: the session begins.
    CallHandle verifyOtp(const OtpChallenge &challenge, const QString &code, QObject *ctx, Callback<void> cb);
    CallHandle refreshUser(QObject *ctx, Callback<void> cb);
    // A language chosen in the profile from now on: one chosen before the
    // sign-in no longer outranks the account's, nor is it sent again.
    void dropChosenLocale();
    CallHandle refreshIssuesToTrack(QObject *ctx, Callback<void> cb);
    // Never fails: the assistant flag is left as it was on any failure.
    CallHandle refreshAiStatus(QObject *ctx, Callback<void> cb);
    // Never fails: none on any failure. Waits at most 6 seconds and leaves the
    // offline flag alone.
    CallHandle checkVersion(QObject *ctx, Callback<std::optional<VersionManifest>> cb);
    // Asks the backend for its version only to learn whether it answers: any
    // answer clears the offline flag, a network failure or the time-out sets
    // it. Never fails; the result is whether an answer came.
    CallHandle probe(QObject *ctx, Callback<bool> cb);

    // ---- The areas' calls (each declared in "api/<area>_api.h") -------------
    AccountApi &account() const { return *m_account; }
    BooksApi &books() const { return *m_books; }
    LedgerApi &ledger() const { return *m_ledger; }
    ProductsApi &products() const { return *m_products; }
    SalesApi &sales() const { return *m_sales; }
    QuotesApi &quotes() const { return *m_quotes; }
    DebtsApi &debts() const { return *m_debts; }
    TaxApi &tax() const { return *m_tax; }
    TeamApi &team() const { return *m_team; }
    TicketsApi &tickets() const { return *m_tickets; }
    MarketApi &market() const { return *m_market; }

    // ---- Addresses and backend files ---------------------------------------
    QUrl absoluteUrl(const QString &path) const;
    QUrl imageUrlAt(const QString &path, std::optional<int> width = std::nullopt) const;
    // Fetches a backend document (a receipt, a sale's document, an
    // attachment) with the session's headers into the private download
    // folder and gives the local path, for the system to open. (The token
    // never goes into an address that a browser would keep.)
    CallHandle downloadDocument(const QString &path, const QString &fileName, QObject *ctx, Callback<QString> cb);

    // ---- Files and streams, for the areas' calls ---------------------------
    // The owner-only folder under the app's cache location where downloads land.
    static QString downloadFolder();
    enum class FileCheck { None, Pdf, PdfByName };
    // Runs `req` and writes a 200 answer's body to `fileName` in the download
    // folder, atomically: a failed or cut-off download leaves no file. With
    // Pdf, a body that does not start with "%PDF-" is refused (a format
    // error); PdfByName applies that to a name ending in ".pdf" or an answer
    // typed application/pdf.
    CallHandle downloadFile(ApiRequest req, const QString &fileName, FileCheck check, QObject *ctx,
                            Callback<DownloadedFile> cb);
    // A server-given file name made safe to hand to the desktop: its last
    // segment, no leading dot, and ".download" added unless it is a common
    // document or picture type (so no script or launcher can be opened).
    static QString openableName(const QString &fileName);
    // Opens a streamed request with the session headers (plus the JSON content
    // type with a body), no time-out and no cache; `sink` reads it line by line.
    // It closes when `ctx` goes away or the handle is dropped. The offline flag
    // is left to the sink.
    StreamHandle openLineStream(const QByteArray &verb, const QString &path, const ApiQuery &query,
                                std::optional<QByteArray> json, QObject *ctx, LineStream::Sink sink);
    // Forgets the cached answers of a deleted book, and the cached book lists
    // and user that still name it, so an offline reload cannot bring it back.
    void forgetCachedBook(qint64 userId, qint64 bookId);

    // ---- The pipeline, for the areas' calls and tests -----------------------
    QUrl uri(const QString &path, const ApiQuery &query = {}) const;
    QString cacheKey(const QUrl &url) const;

    // How a call's answer becomes its value; a throw is the call's error.
    template <typename T>
    using Decoder = std::function<T(const ApiAnswer &)>;
    // How a call turns an error into its result instead of failing.
    template <typename T>
    using Recovery = std::function<Result<T>(CallError)>;

    // The decoder is kept as a Decoder<T>, so the machinery below is made once
    // for each result type, not once for each of the app's many calls.
    template <typename T, typename Decode>
    CallHandle send(ApiRequest req, QObject *ctx, Callback<T> cb, Decode decode) {
        return sendAs<T>(std::move(req), ctx, std::move(cb), Decoder<T>(std::move(decode)), nullptr);
    }
    // `recover` turns an error (a refused status included) into the result,
    // for the calls that give none or a default instead of failing.
    template <typename T, typename Decode, typename Recover>
    CallHandle send(ApiRequest req, QObject *ctx, Callback<T> cb, Decode decode, Recover recover) {
        return sendAs<T>(std::move(req), ctx, std::move(cb), Decoder<T>(std::move(decode)),
                         Recovery<T>(std::move(recover)));
    }
    template <typename T>
    CallHandle sendAs(ApiRequest req, QObject *ctx, Callback<T> cb, Decoder<T> decode, Recovery<T> recover) {
        auto [handle, delivery] = deliveryTo(ctx);
        dispatch(std::move(req), [delivery = std::move(delivery), decode = std::move(decode),
                                  recover = std::move(recover), cb = std::move(cb)](Outcome outcome) mutable {
            Result<T> result = resolve<T>(std::move(outcome), decode);
            if (!result.ok() && recover)
                result = recover(result.error());
            if (delivery.due() && cb)
                cb(std::move(result));
        });
        return std::move(handle);
    }
    // A long list's call: as send(), but its answer is decoded on the thread
    // long answers are read on (AnswerReader), never on the calling one, so
    // that a book's 50,000 records never hold up the screen. The callback
    // runs on the calling thread as send()'s does; a call abandoned (or whose
    // context went) while its answer is read stops being read. The decoder
    // may use nothing of the calling thread's (a record's fromJson, the
    // answer itself).
    template <typename T, typename Decode>
    CallHandle sendList(ApiRequest req, QObject *ctx, Callback<T> cb, Decode decode) {
        return sendListAs<T>(std::move(req), ctx, std::move(cb), Decoder<T>(std::move(decode)));
    }
    // The same, with `head` shown the first records of the answer's list as
    // soon as they are in, when the answer is a long one (or of a length not
    // told: one sent as it is written): before the whole has arrived, never
    // after the callback, never once ctx is gone or the handle abandoned it.
    // The whole answer is read and checked all the same, and its callback
    // then says what it holds, an error included.
    template <typename T, typename R, typename Decode>
    CallHandle sendList(ApiRequest req, QObject *ctx, ListHead<R> head, Callback<T> cb, Decode decode) {
        return sendListAs<T>(std::move(req), ctx, std::move(cb), Decoder<T>(std::move(decode)),
                             headReader(std::move(head)));
    }
    template <typename T>
    CallHandle sendListAs(ApiRequest req, QObject *ctx, Callback<T> cb, Decoder<T> decode,
                          std::function<bool(const QByteArray &)> head = {}) {
        auto [handle, delivery] = deliveryTo(ctx);
        Progress progress;
        if (head)
            progress = [delivery = delivery, head = std::move(head), done = false](const QByteArray &body,
                                                                                   qint64 announced) mutable {
                if (!done && delivery.wanted() && (announced < 0 || announced >= s_headFrom))
                    done = head(body) || body.size() > kHeadWithin;
            };
        dispatch(
            std::move(req),
            [this, delivery = std::move(delivery), decode = std::move(decode),
             cb = std::move(cb)](Outcome outcome) mutable {
                aside<T>(
                    std::move(delivery),
                    [outcome = std::move(outcome), decode = std::move(decode)]() mutable {
                        return resolve<T>(std::move(outcome), decode);
                    },
                    std::move(cb));
            },
            std::move(progress));
        return std::move(handle);
    }
    // Answers announced this long (or not at all) are long ones, whose head is shown.
    static constexpr qint64 kHeadFrom = 1 << 20;
    // Tests only: another length than kHeadFrom.
    static void setHeadFromForTests(qint64 bytes);
    // Works a result out on that thread and gives it to the callback as a
    // call would: later, on the calling thread, never once ctx is gone or the
    // handle abandoned it. What work throws is the result's error.
    template <typename T>
    CallHandle readAside(QObject *ctx, Callback<T> cb, std::function<Result<T>()> work) {
        auto [handle, delivery] = deliveryTo(ctx);
        aside<T>(std::move(delivery), std::move(work), std::move(cb));
        return std::move(handle);
    }
    // Finishes a call without a request (its callback still runs later, never at once).
    template <typename T>
    CallHandle finish(QObject *ctx, Callback<T> cb, Result<T> result) {
        auto [handle, delivery] = deliveryTo(ctx);
        post([delivery = std::move(delivery), cb = std::move(cb), result = std::move(result)]() mutable {
            if (delivery.due() && cb)
                cb(std::move(result));
        });
        return std::move(handle);
    }

signals:
    void offlineChanged(bool offline);

private:
    using Outcome = std::variant<ApiAnswer, CallError>;

    // Whether a finished call's callback runs: not when its handle abandoned
    // it or its context is gone. due() marks the call finished.
    class Delivery {
    public:
        Delivery(std::shared_ptr<CallHandle::State> state, QObject *ctx);
        bool due();
        // Whether due() would still say so; the call stays unfinished.
        bool wanted() const;
        const std::shared_ptr<CallHandle::State> &state() const { return m_state; }

    private:
        std::shared_ptr<CallHandle::State> m_state;
        QPointer<QObject> m_guard;
        bool m_owned;
    };
    static std::pair<CallHandle, Delivery> deliveryTo(QObject *ctx);

    template <typename T>
    static Result<T> resolve(Outcome outcome, const Decoder<T> &decode) {
        if (auto *err = std::get_if<CallError>(&outcome))
            return *err;
        const ApiAnswer &answer = std::get<ApiAnswer>(outcome);
        try {
            if constexpr (std::is_void_v<T>) {
                decode(answer);
                return Result<void>();
            } else {
                return Result<T>(decode(answer));
            }
        } catch (...) {
            return currentError();
        }
    }
    static CallError currentError();
    static CallError sessionEndedError();

    // work() on the reader thread (nothing when the call is no longer
    // wanted by then), then its result to cb as delivery allows.
    template <typename T>
    void aside(Delivery delivery, std::function<Result<T>()> work, Callback<T> cb) {
        if (!delivery.wanted()) {
            delivery.due();
            return;
        }
        auto result = std::make_shared<std::optional<Result<T>>>();
        std::shared_ptr<CallHandle::State> state = delivery.state();
        runAside(
            state,
            [state, result, work = std::move(work)] {
                if (state->abandoned)
                    return;
                try {
                    result->emplace(work());
                } catch (...) {
                    result->emplace(currentError());
                }
            },
            [delivery = std::move(delivery), result, cb = std::move(cb)]() mutable {
                if (delivery.due() && cb && *result)
                    cb(std::move(**result));
            });
    }
    void runAside(const std::shared_ptr<CallHandle::State> &state, std::function<void()> work,
                  std::function<void()> then);

    // What has arrived of a 200 answer so far, and the length it announced
    // (-1 when none), as it comes.
    using Progress = std::function<void(const QByteArray &body, qint64 announced)>;
    void dispatch(ApiRequest req, std::function<void(Outcome)> done, Progress progress = {});
    // kHeadFrom, or what a test set; the head is looked for within the first
    // kHeadWithin bytes.
    static qint64 s_headFrom;
    static constexpr qsizetype kHeadWithin = 8 << 20;
    // Whether the head is in the text so far (and then shown to head.show).
    template <typename R>
    static std::function<bool(const QByteArray &)> headReader(ListHead<R> head) {
        return [head = std::move(head)](const QByteArray &body) {
            const std::optional<JsonListText> list = JsonListText::head(body, head.key, head.count);
            if (!list)
                return false;
            QList<R> records;
            try {
                appendRecords(records, *list, head.key, 0, list->size());
            } catch (const JsonReadError &) {
                return true; // the whole reading says what is wrong
            }
            head.show(std::move(records));
            return true;
        };
    }
    void post(std::function<void()> fn);
    std::chrono::milliseconds scaled(std::chrono::milliseconds t) const;
    std::optional<QString> readCache(const QString &key) const;
    void writeCache(const QString &key, const QString &text);

    // Tells the account the language chosen before the sign-in, until it has it.
    void sendChosenLocale();

    Preferences &m_prefs;
    QNetworkAccessManager *m_net;
    Session *m_session;
    bool m_offline = false;
    std::unique_ptr<AccountApi> m_account;
    std::unique_ptr<BooksApi> m_books;
    std::unique_ptr<LedgerApi> m_ledger;
    std::unique_ptr<ProductsApi> m_products;
    std::unique_ptr<SalesApi> m_sales;
    std::unique_ptr<QuotesApi> m_quotes;
    std::unique_ptr<DebtsApi> m_debts;
    std::unique_ptr<TaxApi> m_tax;
    std::unique_ptr<TeamApi> m_team;
    std::unique_ptr<TicketsApi> m_tickets;
    std::unique_ptr<MarketApi> m_market;
    AnswerReader *m_reader;
    CallHandle m_localeSend;
};
