// Recording entries against the stand-in server: the new-entry screen online
// and offline (through the outbox), the amount rule, receipt reading with its
// confirmation, the category picker and the assistant draft sheet.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "screens/ledger/add_chooser.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/ai_draft_sheet.h"
#include "screens/ledger/amount_text.h"
#include "screens/ledger/category_picker_sheet.h"
#include "core/preferences.h"
#include "shell/outbox.h"
#include "ui/kit/button.h"
#include "ui/navigator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Runs every pending answer and layout.
void settle(int ms = 50) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(ms / 3 + 1);
    }
}

QList<Transaction> entries() {
    auto r = AppSession::await<QList<Transaction>>([](QObject *ctx, Callback<QList<Transaction>> cb) {
        return ApiService::instance().listTransactions(std::nullopt, ctx, std::move(cb));
    });
    return r && r->ok() ? r->value() : QList<Transaction>();
}

QString writePdf(const QString &path, const QStringList &lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&file);
        w.setResolution(72);
        QPainter p(&w);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(11);
        p.setFont(font);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(20, 30 + 18 * i, lines.at(i));
    }
    file.close();
    return path;
}

// A window with a blank page under the screen, so the screen can close with a result.
struct Host {
    Gallery::Window window;
    QWidget *base = new QWidget;
    std::optional<bool> result;
    AddTransactionScreen *screen = nullptr;

    explicit Host(const AddTransactionArgs &args, Outbox *outbox = nullptr) {
        window.show(base);
        screen = new AddTransactionScreen(args, nullptr, outbox);
        window.navigator()->push(screen, base, [this](const QVariant &r) { result = r.isValid() && r.toBool(); });
        settle();
    }
    void typeAmount(const QString &text) {
        auto *amount = screen->findChild<QLineEdit *>(QStringLiteral("amountInput"));
        amount->clear();
        QTest::keyClicks(amount, text);
    }
    void clickSave() {
        QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
    }
};

} // namespace

class EntriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_account;

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        m_account = m_server->signUp();
        QVERIFY(AppSession::signIn(*m_server, m_account.email, m_account.password));
    }

    // The amount rule: a comma or a point as decimal mark, nothing else.
    void amountParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // 0: refused
        QTest::newRow("comma") << "12,5" << 12.5;
        QTest::newRow("point") << " 8.25 " << 8.25;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-3" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("grouped") << "1,234.50" << 0.0;
        QTest::newRow("infinite") << "inf" << 0.0;
        QTest::newRow("exponent huge") << "1e999" << 0.0;
    }
    void amountParsing() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const std::optional<double> got = parseAmountText(text);
        if (expected == 0)
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(-1), expected);
    }

    // A typed expense reaches the server with its comma amount and trimmed description, and the screen closes with true.
    void savesOnline() {
        const int before = entries().size();
        Host host(AddTransactionArgs{});
        host.typeAmount(QStringLiteral("12,5"));
        QTest::keyClicks(host.screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput")), QStringLiteral("  Taxi "));
        host.clickSave();
        QTRY_VERIFY_WITH_TIMEOUT(host.result.has_value(), 10000);
        QVERIFY(*host.result);
        const QList<Transaction> after = entries();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.first().amount, 12.5);
        QCOMPARE(after.first().description.value_or(QString()), QStringLiteral("Taxi"));
    }

    // A refused amount shows the error and saves nothing.
    void badAmountStaysOpen() {
        Host host(AddTransactionArgs{});
        host.typeAmount(QStringLiteral("1,234.50"));
        host.clickSave();
        settle();
        QVERIFY(!host.result);
        auto *error = host.screen->findChild<QWidget *>(QStringLiteral("amountError"));
        QVERIFY(error->isVisible());
    }

    // With the backend unreachable the entry goes into the outbox; a later flush records it once, a second flush adds nothing.
    void offlineSaveIsFlushedOnce() {
        const int before = entries().size();
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(ApiService::instance(), prefs, folder.filePath(QStringLiteral("outbox")));
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:1"));
        {
            AddTransactionArgs args;
            args.type = TxnType::Income;
            Host host(args, &outbox);
            host.typeAmount(QStringLiteral("40"));
            host.clickSave();
            QTRY_VERIFY_WITH_TIMEOUT(host.result.has_value(), 15000);
            QVERIFY(*host.result);
        }
        QCOMPARE(outbox.queue().size(), 1);
        QCOMPARE(outbox.queue().first().type, TxnType::Income);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        bool done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QCOMPARE(outbox.queue().size(), 0);
        done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        const QList<Transaction> after = entries();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.first().amount, 40.0);
    }

    // A category name given by the opener picks the category once loaded, ignoring case and spaces; an id wins.
    void categoryChosenByName() {
        auto made = AppSession::await<Category>([](QObject *ctx, Callback<Category> cb) {
            return ApiService::instance().createCategory(QStringLiteral("Fast food"), ctx, std::move(cb));
        });
        QVERIFY(made && made->ok());
        {
            AddTransactionArgs args;
            args.categoryName = QStringLiteral("  FAST FOOD ");
            Host host(args);
            QTRY_VERIFY(!host.screen->categories().isEmpty());
            QCOMPARE(host.screen->categoryId().value_or(-1), made->value().id);
        }
        {
            AddTransactionArgs args;
            args.categoryName = QStringLiteral("fast food");
            args.categoryId = 987654;
            Host host(args);
            QTRY_VERIFY(!host.screen->categories().isEmpty());
            QCOMPARE(host.screen->categoryId().value_or(-1), 987654);
        }
    }

    // The picker filters by the trimmed query, keeps "No category" on top and returns the tapped row.
    void categoryPicker() {
        const QList<Category> list{{1, QStringLiteral("Fast food")}, {2, QStringLiteral("Seafood")}, {3, QStringLiteral("Fuel")}};
        QCOMPARE(CategoryPickerSheet::matching(list, QStringLiteral("  FOOD ")).size(), 2);
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        std::optional<std::optional<CategoryPick>> got;
        CategoryPickerSheet::pick(base, list, 3, base, [&](std::optional<CategoryPick> p) { got = p; });
        settle();
        auto *sheet = window.navigator()->topRoute();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("categorySearch")), QStringLiteral(" food "));
        settle();
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("categoryRow_3")));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("categoryRowNone")));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("categoryRow_2")), Qt::LeftButton);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->value().id.value_or(-1), 2);
    }

    // A receipt PDF is read into the form; saving asks first, and "Yes, save" records the read amount.
    void receiptReadWithConfirmation() {
        if (!ApiService::instance().aiEnabled()) {
            AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
            });
        }
        if (!ApiService::instance().aiEnabled())
            QSKIP("the offline assistant's readers are not installed");
        QTemporaryDir dir;
        const QString pdf = writePdf(dir.filePath(QStringLiteral("boleta.pdf")),
                                     {QStringLiteral("BODEGA SANTA ROSA"), QStringLiteral("RUC 20601234567"),
                                      QStringLiteral("BOLETA DE VENTA ELECTRONICA"), QStringLiteral("ARROZ 5KG 22.50"),
                                      QStringLiteral("TOTAL S/ 45.90")});
        const int before = entries().size();
        AddTransactionArgs args;
        args.attachmentPath = pdf;
        Host host(args);
        QTRY_VERIFY_WITH_TIMEOUT(host.screen->isUnchecked(), 60000);
        QTRY_VERIFY(!host.screen->isReading());
        QCOMPARE(host.screen->findChild<QLineEdit *>(QStringLiteral("amountInput"))->text(), QStringLiteral("45.90"));
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("checkBanner"))->isVisible());
        host.clickSave();
        settle();
        QVERIFY(!host.result);
        QWidget *dialog = host.window.navigator()->topRoute();
        QVERIFY(dialog != host.screen);
        auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("confirmYes"));
        QVERIFY(yes);
        QTest::mouseClick(yes, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(host.result.has_value(), 15000);
        const QList<Transaction> after = entries();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.first().amount, 45.9);
    }

    // A receipt in USD in a PEN book is converted at the server's rate; saving notes the printed amount in the description.
    void foreignReceiptConverted() {
        if (!ApiService::instance().aiEnabled())
            QSKIP("the offline assistant's readers are not installed");
        auto rate = AppSession::await<std::optional<double>>([](QObject *ctx, Callback<std::optional<double>> cb) {
            return ApiService::instance().exchangeRate(QStringLiteral("USD"), QStringLiteral("PEN"), ctx, std::move(cb));
        });
        QVERIFY(rate && rate->ok() && rate->value());
        QTemporaryDir dir;
        const QString pdf = writePdf(dir.filePath(QStringLiteral("taxi.pdf")),
                                     {QStringLiteral("TAXI SEGURO"), QStringLiteral("RECIBO"), QStringLiteral("TOTAL USD 12.00")});
        AddTransactionArgs args;
        args.attachmentPath = pdf;
        Host host(args);
        auto *card = host.screen->findChild<QWidget *>(QStringLiteral("foreignCard"));
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 60000);
        auto *amount = host.screen->findChild<QLineEdit *>(QStringLiteral("amountInput"));
        QTRY_COMPARE(amount->text(), QString::number(12 * *rate->value(), 'f', 2));
        QVERIFY(host.screen->isUnchecked());
        // Leaving the amount as printed puts back 12.00 and ends the review.
        QTest::mouseClick(host.screen->findChild<QPushButton *>(QStringLiteral("leaveInPill")), Qt::LeftButton);
        QCOMPARE(amount->text(), QStringLiteral("12.00"));
        QVERIFY(!host.screen->isUnchecked());
        QTest::mouseClick(host.screen->findChild<QPushButton *>(QStringLiteral("recordInPill")), Qt::LeftButton);
        host.clickSave();
        QTRY_VERIFY_WITH_TIMEOUT(host.result.has_value(), 15000);
        const Transaction saved = entries().first();
        QVERIFY2(saved.description.value_or(QString()).endsWith(QStringLiteral("(USD 12.00)")) ||
                     saved.description.value_or(QString()) == QStringLiteral("USD 12.00"),
                 qPrintable(saved.description.value_or(QString())));
    }

    // The add chooser's Income row closes the chooser and opens the new-entry screen for an income.
    void chooserOpensIncome() {
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        AddChooser::run(base, {});
        settle();
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addIncome")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AddTransactionScreen *>(window.navigator()->topRoute()));
        QCOMPARE(qobject_cast<AddTransactionScreen *>(window.navigator()->topRoute())->type(), TxnType::Income);
    }

    // Switching the spread on offers 30 days, and the server splits the expense over them.
    void spreadIsSent() {
        const int before = entries().size();
        Host host(AddTransactionArgs{});
        host.typeAmount(QStringLiteral("300"));
        QTest::mouseClick(host.screen->findChild<QWidget *>(QStringLiteral("spreadSwitch")), Qt::LeftButton,
                          {}, QPoint(8, 8));
        QCOMPARE(host.screen->spreadDays().value_or(0), 30);
        QCOMPARE(host.screen->findChild<QLineEdit *>(QStringLiteral("spreadDaysInput"))->text(), QStringLiteral("30"));
        host.clickSave();
        QTRY_VERIFY_WITH_TIMEOUT(host.result.has_value(), 10000);
        QCOMPARE(entries().size(), before + 30);
    }

    // The assistant draft sheet runs the drafting call with the brief and closes with its draft.
    void draftSheetReturnsDraft() {
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        std::optional<std::optional<MovementDraft>> got;
        std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>)> draft =
            [](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<MovementDraft> cb) {
                return ApiService::instance().draftMovement(said, std::nullopt, ctx, std::move(cb));
            };
        AiDraftSheet::show<MovementDraft>(base, draft, QStringLiteral("hint"), QStringLiteral("Say it"), base,
                                          [&](std::optional<MovementDraft> d) { got = d; });
        settle();
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("aiDraftGo")), Qt::LeftButton);
        settle();
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("aiDraftError"))->isVisible()); // empty brief
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("aiDraftBrief")),
                         QStringLiteral("gaste 50 soles en gas"));
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("aiDraftGo")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 30000);
        QVERIFY(got->has_value());
        QCOMPARE(got->value().amount, 50.0);
        QCOMPARE(got->value().kind, QStringLiteral("expense"));
    }
};

QTEST_MAIN(EntriesTest)
#include "tst_entries.moc"
