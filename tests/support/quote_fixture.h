#pragma once

// What the quotes tests share: helpers that drive the real widgets as a user
// does, scripted servers answering a quote or the list, and the owner of a book
// on the in-process stand-in, signed in through the app's own client.
// Header-only: each quotes test is one file that includes it.

#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"
#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/json.h"
#include "l10n/locale_controller.h"
#include "models/quotes.h"
#include "screens/quotes/budget_payment_panel.h"
#include "screens/quotes/quote_routes.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>
#include <optional>

namespace QuoteFixture {

inline QString labelText(QWidget *root, const QString &name) {
    auto *label = root->findChild<TextLabel *>(name);
    return label ? label->text() : QString();
}

// A stored quote as the stand-in answers it, with whatever a test changes.
inline std::string scriptedQuote(const QJsonObject &changes) {
    QJsonObject q{{"id", 41},          {"name", "Boda"}, {"serviceLabel", "Decoración"}, {"kind", "service"},
                  {"status", "draft"}, {"occurredAt", "2025-03-05"}, {"currency", "PEN"}, {"exchangeRate", 1},
                  {"items", QJsonArray{}}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        q.insert(it.key(), it.value());
    return QJsonDocument(q).toJson(QJsonDocument::Compact).toStdString();
}

// The client talks to a scripted server for as long as it lives.
struct Scripted {
    ScriptServer script;
    QString before;
    Scripted() : before(config::backendBaseUrl()) {
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    QJsonObject lastBody(const char *method, const char *path) const {
        QJsonObject out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == method && s.path == path)
                out = QJsonDocument::fromJson(s.body).object();
        return out;
    }
    int count(const char *method, const char *path) const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.method == method && s.path == path;
        return n;
    }
};

// A quote as the server lists it, with whatever a case changes.
inline QJsonObject listedQuote(qint64 id, const QJsonObject &changes = {}) {
    QJsonObject q{{"id", id},          {"name", QStringLiteral("Quote %1").arg(id)},
                  {"kind", "service"}, {"status", "draft"},
                  {"currency", "PEN"}, {"occurredAt", QStringLiteral("2026-03-%1").arg(10 + id % 18, 2, 10, QChar('0'))},
                  {"items", QJsonArray{}}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        q.insert(it.key(), it.value());
    return q;
}

inline Budget budgetOf(const QJsonObject &json) {
    const JsonDocument doc = JsonDocument::parse(QJsonDocument(json).toJson(QJsonDocument::Compact));
    return Budget::fromJson(JsonReader(doc.root()));
}

inline std::string compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

inline QJsonArray instalments(int count, int paid, bool overdue = false) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject s{{"position", i}, {"amount", 100}, {"dueDate", "2026-04-01"}, {"overdue", overdue && i >= paid}};
        if (i < paid) {
            s.insert("paidAt", "2026-03-20");
            s.insert("paidWith", "Yape");
        }
        out.append(s);
    }
    return out;
}

// The client talks to a scripted server answering the list for as long as it lives.
struct ScriptedList {
    ScriptServer script;
    QString before;
    explicit ScriptedList(const QJsonArray &items = {}, int archived = 0) : before(config::backendBaseUrl()) {
        answer(items, archived);
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    ~ScriptedList() { config::setBackendBaseUrlForTests(before); }
    void answer(const QJsonArray &items, int archived) {
        script.on("GET", "/api/budgets",
                  ScriptServer::reply(200, compact({{"archived", archived}, {"items", items}})));
    }
    int count(const char *method, const char *path) const {
        int n = 0;
        for (const ScriptServer::Seen &s : script.seen())
            n += s.method == method && s.path == path;
        return n;
    }
    QJsonObject lastBody(const char *method, const char *path) const {
        QJsonObject out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == method && s.path == path)
                out = QJsonDocument::fromJson(s.body).object();
        return out;
    }
};

inline void click(QWidget *root, const QString &name) {
    auto *b = root->findChild<QAbstractButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

template <typename T>
T *visibleChild(QWidget *root, const QString &name) {
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

template <typename T>
QList<T *> visibleChildren(QWidget *root, const QString &name) {
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}

// Clicks the plan chip named name on the payment panel.
inline void clickChip(BudgetPaymentPanel *panel, const QString &name) {
    auto *chip = visibleChild<Pill>(panel, name);
    QVERIFY2(chip, qPrintable(name));
    QTest::mouseClick(chip, Qt::LeftButton);
}

} // namespace QuoteFixture

// The owner of a book on the stand-in, signed in as the app signs in; the
// tests derive from it beside QObject and call its steps from their own
// initTestCase, init, cleanup and cleanupTestCase.
class QuoteBook {
protected:
    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_owner;

    ServerFixture::Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const {
        return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
    }
    Budget stored(qint64 id) const {
        const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/budgets/%1").arg(id)).body);
        return Budget::fromJson(JsonReader(doc.root()));
    }

    // The plan tests work in books of their own, so the rules and templates they
    // count are only theirs; the book they last started.
    qint64 m_book = 0;

    ApiService &api() { return AppSession::api(); }

    void freshBook(const QString &name) {
        m_book = m_server->createBook(m_owner.token, name);
        QVERIFY(m_book);
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshIssuesToTrack(x, cb);
                }).has_value());
        api().session().setActiveIssueToTrack(m_book);
    }

    // Signs the owner up and the shared client in, in English and the app's theme.
    void startOwner() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        QVERIFY(AppSession::signInToNewBook(*m_server, m_owner, QStringLiteral("Eventos Rosa"), QStringLiteral("PEN")));
    }
    void stopOwner() { api().session().logout(); }

    // The builder and list tests work in the owner's book; a plan test picks its own.
    void startCase() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        ApiService::instance().session().setActiveIssueToTrack(m_owner.bookId);
    }
    void endCase() {
        Clock::setFixed(std::nullopt);
        QuoteRoutes::set(QuoteRoutes::Target::Chat, {});
        QuoteRoutes::set(QuoteRoutes::Target::ReceiptShare, {});
    }
};
