// The colours-and-sizes page: combinations and their order, values told apart
// ignoring case, counts that come back, the question before counts are lost,
// the own-price reading, what a save sends, and a failed save, against the
// stand-in server and a scripted one.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/refusal_words.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/snack_bars.h"
#include "support/typed_money_cases.h"
#include "support/window_input.h"

#include "api/config.h"
#include "api/products_api.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/products/product_editor.h"
#include "screens/products/product_variants_screen.h"
#include "ui/app_frame.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/text_field.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Folds each row into one string such as "Red · M=3", so a single list comparison checks the order
// of the rows, their names and their counts together.
QStringList labels(const QList<ProductVariant> &rows) {
    QStringList out;
    for (const ProductVariant &v : rows)
        out << v.label() + QLatin1Char('=') + QString::number(v.stockQty);
    return out;
}

// Every row is built at 20, the sale price polo() and stored() also use. The count goes in
// afterwards, since newCombination takes none.
ProductVariant variant(const QString &colour, const QString &size, qint64 stock) {
    ProductVariant v = ProductVariant::newCombination(colour, size, 20_money);
    v.stockQty = stock;
    return v;
}

// A press through the window, where the widget shows, so focus moves as for a real one.
void clickThrough(QWidget *w) {
    // The press goes to the native window at the widget's mapped centre, not to the widget itself,
    // so the window decides what lies there. The top-level must have been shown before, because
    // windowHandle() is null until the native window exists.
    QWidget *top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

// The product most cases start from. Its counts add up to 0 + 3 + 1 + 2 = 6, the base for the sums
// in the summaries below. The id 5 is the one in the scripted servers' "/api/products/5/variants"
// paths, so changing it here means changing it there. Red · S at 0 and Red · M at 3 let a removal
// of Red drop one row with units and one without.
Product polo() {
    Product p;
    p.id = 5;
    p.name = QStringLiteral("Polo");
    p.salePrice = 20_money;
    p.variants = {variant("Red", "S", 0), variant("Red", "M", 3), variant("Blue", "S", 1), variant("Blue", "M", 2)};
    return p;
}

} // namespace

// One server, one account and one signed-in session serve all the cases, so a case that changes
// the language or the base URL has to put it back. Qt Test runs private slots that return void and
// take no arguments, in declaration order. That is why stored() and fetched() can sit among the
// slots without being run as cases.
class TestVariants : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_fx;
    // Kept after sign-in because its token also authorises the direct calls through m_fx, which
    // prepare or change data on the server without going through the page.
    ServerFixture::Account m_account;
    // 0 until stored() first needs a book. After that the same one is reused, both by the direct
    // calls and as the session's active one.
    qint64 m_book = 0;

    ApiService &api() { return AppSession::api(); }

private slots:
    // The order matters: isolation comes before any session work, the server must run before the
    // sign-up, and the account must exist before the sign-in. English is set last because the
    // literal texts compared below are English unless a case picks another language. A failed
    // check here keeps the cases from running.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_fx = std::make_unique<ServerFixture>();
        QVERIFY(m_fx->isRunning());
        m_account = m_fx->signUp(QStringLiteral("Tallas"));
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        LocaleController::instance().setCode(QStringLiteral("en"));
    }
    void cleanupTestCase() { api().session().logout(); }

    // A product stored on the stand-in with these rows, as the app fetches it.
    Product stored(const QString &name, const QList<ProductVariant> &rows) {
        // Runs on the first call only. The book is created behind the app's back, so the app
        // refreshes its own list before the book is made the active one.
        if (!m_book) {
            m_book = m_fx->createBook(m_account.token, QStringLiteral("Ropa"));
            if (!AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                     return api().refreshIssuesToTrack(x, cb);
                 }).has_value())
                return {};
            api().session().setActiveIssueToTrack(m_book);
        }
        // The product starts with no stock of its own, so the total read back later comes from the
        // rows sent next. Its sale price of 20 is what a row without an own price is sold at.
        const auto made = m_fx->call("POST", QStringLiteral("/api/products"),
                                     {{"name", name}, {"salePrice", 20}, {"costPrice", 5}, {"stockQty", 0}},
                                     m_account.token, m_book);
        const qint64 id = made.json.value(QStringLiteral("id")).toInteger();
        QJsonArray sent;
        for (const ProductVariant &v : rows)
            sent.append(v.toJson());
        // The rows go in by a second request, in list order. Anything but 200 yields an empty
        // Product, which callers detect by its id.
        if (m_fx->call("PUT", QStringLiteral("/api/products/%1/variants").arg(id), {{"variants", sent}},
                       m_account.token, m_book)
                .status != 200)
            return {};
        return fetched(id);
    }
    Product fetched(qint64 id) {
        // Reads through the app's own products API rather than m_fx, so the result has passed the
        // same parsing the page relies on. The whole list is fetched and searched by id. No
        // answer, a failed one or an unknown id all give an empty Product.
        const auto got = AppSession::await<QList<Product>>(
            [this](QObject *x, Callback<QList<Product>> cb) { return api().products().fetchProducts({}, x, cb); });
        if (got && got->ok())
            for (const Product &p : got->value())
                if (p.id == id)
                    return p;
        return {};
    }

    // Colour is the outer loop; a new size slots into every colour, at 0 and
    // without its own price; one axis alone names rows by that value.
    void combinationsInOrder() {
        ProductVariantsScreen screen(api(), polo());
        QCOMPARE(screen.colours(), (QStringList{"Red", "Blue"}));
        QCOMPARE(screen.sizes(), (QStringList{"S", "M"}));
        // The first argument of addValue and removeValue picks the axis: true is colour, false is
        // size.
        screen.addValue(false, QStringLiteral("L"));
        // Two colours by three sizes give six rows, with L third inside each colour. Index 2 is
        // therefore Red · L, the row looked at next.
        QCOMPARE(labels(screen.rowsToSend()),
                 (QStringList{"Red · S=0", "Red · M=3", "Red · L=0", "Blue · S=1", "Blue · M=2", "Blue · L=0"}));
        QCOMPARE(screen.rowsToSend().at(2).ownPrice, std::nullopt);
        QCOMPARE(screen.rowsToSend().at(2).size, std::optional<QString>(QStringLiteral("L")));

        Product plain = polo();
        plain.variants.clear();
        ProductVariantsScreen sizesOnly(api(), plain);
        // isVisibleTo asks whether the hint would show if the screen did. The screen is never
        // shown in this case, so isVisible would be false whatever the page decided.
        QVERIFY(sizesOnly.findChild<QWidget *>(QStringLiteral("variantsHint"))->isVisibleTo(&sizesOnly));
        sizesOnly.addValue(false, QStringLiteral("XL"));
        QCOMPARE(sizesOnly.rowsToSend().size(), 1);
        // The missing axis is an absent value, not an empty string, and the row's name is then the
        // size alone with no separator.
        QCOMPARE(sizesOnly.rowsToSend().first().colour, std::nullopt);
        QCOMPARE(sizesOnly.findChild<QLabel *>(QStringLiteral("variantName"))->text(), QStringLiteral("XL"));
        QCOMPARE(sizesOnly.findChild<QLabel *>(QStringLiteral("variantsSummary"))->text(),
                 QStringLiteral("1 combination · 0 in stock"));
        QCOMPARE(ProductVariantsScreen::combinationCount(1), QStringLiteral("1 combination"));
        QCOMPARE(ProductVariantsScreen::combinationCount(0), QStringLiteral("0 combinations"));
    }

    // Values are told apart ignoring case but keep their letters; a removed
    // colour's rows come back with their counts when it is added again, in
    // the letters typed last, and the summary counts only the combinations on view.
    void valuesIgnoreCase() {
        ProductVariantsScreen screen(api(), polo());
        // "red" matches the existing Red and the blank text trims to nothing, so neither adds a
        // colour and the first spelling stays.
        screen.addValue(true, QStringLiteral("red"));
        screen.addValue(true, QStringLiteral("   "));
        QCOMPARE(screen.colours(), (QStringList{"Red", "Blue"}));
        screen.addValue(true, QStringLiteral("  Green "));
        QCOMPARE(screen.colours(), (QStringList{"Red", "Blue", "Green"}));
        screen.removeValue(true, QStringLiteral("Red"));
        auto *summary = screen.findChild<QLabel *>(QStringLiteral("variantsSummary"));
        // Without Red, Blue and Green by S and M leave 4 combinations, holding 1 + 2 + 0 + 0 = 3.
        // The removed rows' 3 units are kept by the page but not counted.
        QCOMPARE(summary->text(), QStringLiteral("4 combinations · 3 in stock"));
        screen.addValue(true, QStringLiteral("RED"));
        // A colour added again joins at the end, so the rows run Blue, Green, RED and the
        // returning pair sits after the first four. Its 0 and 3 units bring the total back to 6.
        QCOMPARE(labels(screen.rowsToSend()).mid(4), (QStringList{"RED · S=0", "RED · M=3"}));
        QCOMPARE(summary->text(), QStringLiteral("6 combinations · 6 in stock"));
    }

    // One value in two spellings is one value. A colour removed and typed
    // again in other letters renames the rows it brings back, so the stand-in
    // stores one spelling; a product already stored with two opens with the
    // first row's, counts each unit once, and saves again.
    void oneValueInTwoSpellings() {
        const auto summaryOf = [](ProductVariantsScreen *screen) {
            return screen->findChild<QLabel *>(QStringLiteral("variantsSummary"))->text();
        };
        // Adds each bool as 0 or 1. Only fields visible within the screen count, so a field hidden
        // with its row is left out.
        const auto shownCounts = [](ProductVariantsScreen *screen) {
            int shown = 0;
            for (QLineEdit *count : screen->findChildren<QLineEdit *>(QStringLiteral("variantCount")))
                shown += count->isVisibleTo(screen);
            return shown;
        };
        const auto colours = [](const Product &p) {
            QStringList out;
            for (const ProductVariant &v : p.variants)
                out << v.colour.value_or(QString());
            return out;
        };
        Gallery::Window window;
        window.show(new QWidget);
        // The outer optional tells whether the page has called back at all, the inner one what it
        // handed over: the saved product, or nothing when the page was left without saving.
        std::optional<std::optional<Product>> result;
        // The reset comes first so that saved() waits for this page's answer and can't take the
        // previous page's for it. The page is on top of the navigator as soon as open returns.
        const auto open = [&](const Product &product) {
            result.reset();
            ProductVariantsScreen::open(api(), window.navigator()->topRoute(), product, window.frame(),
                                        [&result](std::optional<Product> p) { result = p; });
            return qobject_cast<ProductVariantsScreen *>(window.navigator()->topRoute());
        };
        // Waits up to 10 seconds for the callback and gives nullopt on a timeout, leaving the
        // check to the caller. It answers no question, so it suits only changes that lose no
        // units; with a dropped count the page would stop at the dialog.
        const auto saved = [&](ProductVariantsScreen *screen) -> std::optional<Product> {
            screen->save();
            if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
                return std::nullopt;
            return *result;
        };

        const Product shirt = stored(QStringLiteral("Camisa"),
                                     {variant("Rojo", "S", 3), variant("Rojo", "M", 4), variant("Azul", "S", 5)});
        QVERIFY(shirt.id);
        ProductVariantsScreen *screen = open(shirt);
        QVERIFY(screen);
        screen->removeValue(true, QStringLiteral("Rojo"));
        screen->addValue(true, QStringLiteral("  ROJO "));
        screen->addValue(false, QStringLiteral("L"));
        std::optional<Product> back = saved(screen);
        QVERIFY(back.has_value());
        // Removing Rojo left Azul first, and the colour typed again went to the end. With L added,
        // two colours by three sizes make six rows, and the returning counts keep the total at 3 +
        // 4 + 5 = 12. No units were lost, so the save asked nothing.
        QCOMPARE(colours(*back), (QStringList{"Azul", "Azul", "Azul", "ROJO", "ROJO", "ROJO"}));
        QCOMPARE(back->stockQty, 12);
        // Opened from a fresh fetch rather than from the product just handed back, so this checks
        // what the server stored.
        screen = open(fetched(shirt.id));
        QCOMPARE(screen->colours(), (QStringList{"Azul", "ROJO"}));
        QCOMPARE(summaryOf(screen), QStringLiteral("6 combinations · 12 in stock"));

        // As an earlier save left it: the returning rows spelled as stored, a new one as typed.
        const Product polo = stored(QStringLiteral("Polo rojo"), {variant("Rojo", "S", 3), variant("Rojo", "M", 4),
                                                                  variant("ROJO", "L", 0), variant("Azul", "S", 5)});
        // First makes sure the server kept both spellings as sent. Without that, the checks on
        // opening such a product would prove nothing.
        QCOMPARE(colours(polo), (QStringList{"Rojo", "Rojo", "ROJO", "Azul"}));
        QCOMPARE(polo.stockQty, 12);
        screen = open(polo);
        QCOMPARE(screen->colours(), (QStringList{"Rojo", "Azul"}));
        QCOMPARE(screen->sizes(), (QStringList{"S", "M", "L"}));
        QCOMPARE(summaryOf(screen), QStringLiteral("6 combinations · 12 in stock"));
        QCOMPARE(shownCounts(screen), 6);
        back = saved(screen);
        QVERIFY(back.has_value());
        // The ROJO · L row has joined the Rojo ones, and Azul has gained M and L at 0. That turns
        // four stored rows into six without changing the 12 units.
        QCOMPARE(colours(*back), (QStringList{"Rojo", "Rojo", "Rojo", "Azul", "Azul", "Azul"}));
        QCOMPARE(back->stockQty, 12);
    }

    void ownPriceReading_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("price"); // 0: cleared
        QTest::newRow("comma") << QStringLiteral("12,5") << 12.5;
        QTest::newRow("point and spaces") << QStringLiteral(" 8.25 ") << 8.25;
        QTest::newRow("zero") << QStringLiteral("0") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
        QTest::newRow("negative") << QStringLiteral("-3") << 0.0;
    }
    void ownPriceReading() {
        QFETCH(QString, typed);
        QFETCH(double, price);
        ProductVariantsScreen screen(api(), polo());
        const ProductVariantsScreen::Combo redM{QStringLiteral("Red"), QStringLiteral("M")};
        // A price of 30 is set first so that the rows expecting 0 show a price really being
        // cleared, not one that was never there. With "-3", for instance, 30 goes away and the
        // absent price reads as 0 below. The stock of 3 must survive either way.
        screen.setOwnPrice(redM, QStringLiteral("30"));
        screen.setOwnPrice(redM, typed);
        QCOMPARE(screen.rowFor(redM).ownPrice.value_or(Cents()), price);
        QCOMPARE(screen.rowFor(redM).stockQty, 3);
    }

    // The own-price question reads money by the one rule: an amount becomes
    // the row's price, text that is no amount keeps the question open with
    // its error and the row as it was.
    void ownPriceField_data() { typedMoneyRows(); }
    // A negative cents value marks typed text that is no amount. Here the dialog refuses such
    // text, while setOwnPrice called directly, as in the case above, clears the price.
    void ownPriceField() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        Gallery::Window window;
        window.show(new QWidget);
        ProductVariantsScreen::open(api(), window.navigator()->topRoute(), polo(), window.frame(), {});
        auto *screen = qobject_cast<ProductVariantsScreen *>(window.navigator()->topRoute());
        QVERIFY(screen);
        // findChild returns the first price button it meets, taken to be that of the Red · S row;
        // the checks on that combination below depend on it.
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("variantPrice")), Qt::LeftButton);
        QWidget *dialog = window.navigator()->topRoute();
        QCOMPARE(dialog->objectName(), QStringLiteral("promptDialog"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("promptField"));
        field->clear();
        QTest::keyClicks(field, typed);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("promptConfirm")), Qt::LeftButton);
        const ProductVariantsScreen::Combo first{QStringLiteral("Red"), QStringLiteral("S")};
        if (cents < 0) {
            // The dialog must still be the top route, and the error must sit on the field wrapping
            // the line edit. The object name "promptFieldField" is that wrapper, "promptField" the
            // edit inside it.
            QCOMPARE(window.navigator()->topRoute(), dialog);
            QCOMPARE(dialog->findChild<TextField *>(QStringLiteral("promptFieldField"))->error(),
                     AppLocalizations::current().unreadableAmount());
            QCOMPARE(screen->rowFor(first).ownPrice, std::nullopt);
            return;
        }
        QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(screen));
        // The fallback is negative, so a row left without an own price fails here even when the
        // expected amount is 0.
        QCOMPARE(screen->rowFor(first).ownPrice.value_or(Cents(-100)).hundredths(), cents);
    }

    // Stepping and typing counts: "−" stops at 0, an emptied field stores 0;
    // a typed count redraws the summary and the row's "−" as a step does.
    void countsStepAndType() {
        ProductVariantsScreen screen(api(), polo());
        screen.show();
        const ProductVariantsScreen::Combo redS{QStringLiteral("Red"), QStringLiteral("S")};
        // Rows are found by a lower-case key, colour then size: Red and S give "variant_red|s".
        // This follows the rule that values differing only in case are one value.
        QWidget *row = screen.findChild<QWidget *>(QStringLiteral("variant_red|s"));
        QVERIFY(!row->findChild<QAbstractButton *>(QStringLiteral("variantMinus"))->isEnabled());
        QTest::mouseClick(row->findChild<QAbstractButton *>(QStringLiteral("variantPlus")), Qt::LeftButton);
        QCOMPARE(screen.rowFor(redS).stockQty, 1);
        // A step may replace the row's widgets and leave the old ones waiting for deletion.
        // Running the pending deletes first makes the lookup below find the current row, and the
        // old row pointer must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        row = screen.findChild<QWidget *>(QStringLiteral("variant_red|s"));
        auto *count = row->findChild<QLineEdit *>(QStringLiteral("variantCount"));
        QCOMPARE(count->text(), QStringLiteral("1"));
        auto *summary = screen.findChild<QLabel *>(QStringLiteral("variantsSummary"));
        QCOMPARE(summary->text(), QStringLiteral("4 combinations · 7 in stock"));
        count->selectAll();
        QTest::keyClick(count, Qt::Key_Backspace);
        // An empty field counts as 0, so "−" goes off at once although no digit is shown.
        QVERIFY(!row->findChild<QAbstractButton *>(QStringLiteral("variantMinus"))->isEnabled());
        QTest::keyClicks(count, QStringLiteral("7"));
        QCOMPARE(screen.rowFor(redS).stockQty, 7);
        // Red · S at 7 plus 3 + 1 + 2 gives 13. Unlike a step, typing is expected to keep the
        // row's widgets, since the same row and count pointers are used from here to the end.
        QCOMPARE(summary->text(), QStringLiteral("4 combinations · 13 in stock"));
        QVERIFY(row->findChild<QAbstractButton *>(QStringLiteral("variantMinus"))->isEnabled());
        count->selectAll();
        QTest::keyClick(count, Qt::Key_Backspace);
        QCOMPARE(screen.rowFor(redS).stockQty, 0);
        QCOMPARE(summary->text(), QStringLiteral("4 combinations · 6 in stock"));
        QVERIFY(!row->findChild<QAbstractButton *>(QStringLiteral("variantMinus"))->isEnabled());
        QCOMPARE(count->text(), QString()); // not refilled while typed in
        screen.addValue(false, QStringLiteral("L"));
        // Adding a size redraws the list from outside the field, and that is when the empty text
        // is replaced by the stored 0.
        QCOMPARE(count->text(), QStringLiteral("0"));
    }

    // Removing a colour whose rows hold units asks first with their number;
    // Cancel sends nothing. Saved over HTTP, a combination keeps its id and
    // the page closes with the product the server returns.
    void dropQuestionThenSave() {
        const std::optional<Product> product = stored(QStringLiteral("Polo"), polo().variants);
        // stored() returns a plain Product, so the optional is filled even after a failure and the
        // id is the check that counts.
        QVERIFY(product->id);
        const qint64 blueM = product->variants.at(3).id.value_or(0);
        QVERIFY(blueM);

        Gallery::Window window;
        window.show(new QWidget);
        std::optional<std::optional<Product>> result;
        ProductVariantsScreen::open(api(), window.navigator()->topRoute(), *product, window.frame(),
                                    [&result](std::optional<Product> p) { result = p; });
        auto *screen = qobject_cast<ProductVariantsScreen *>(window.navigator()->topRoute());
        QVERIFY(screen);
        window.save(QStringLiteral("product_variants"), {QStringLiteral("Colours and sizes"), QStringLiteral("Red · M")});
        screen->removeValue(true, QStringLiteral("Red"));
        // Two rows go with Red, but only Red · M holds units, so the number is 1 and the question
        // below opens with it. It counts combinations, not the 3 units in them.
        QCOMPARE(screen->droppedWithStock(), 1);
        screen->save();
        QWidget *dialog = window.navigator()->topRoute();
        QVERIFY(dialog != screen);
        QVERIFY(dialog->findChildren<QLabel *>().size() > 1);
        bool asked = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            asked |= l->text().startsWith(QStringLiteral("1 of the combinations you are removing"));
        QVERIFY(asked);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmNo")), Qt::LeftButton);
        // Cancel takes back the save, not the removal: Red stays gone, so the next save has to ask
        // the same question again.
        QTRY_COMPARE(window.navigator()->topRoute(), screen);
        QVERIFY(!screen->isSaving());
        QCOMPARE(screen->colours(), QStringList{"Blue"});

        screen->setOwnPrice({QStringLiteral("Blue"), QStringLiteral("S")}, QStringLiteral("25"));
        // The title bar's Save, in reach however long the list.
        auto *barSave = screen->appBar()->findChild<QAbstractButton *>(QStringLiteral("variantsBarSave"));
        QVERIFY(barSave && barSave->isVisible() && barSave->isEnabled());
        QCOMPARE(barSave->text(), QStringLiteral("Save"));
        clickThrough(barSave);
        QTRY_VERIFY(window.navigator()->topRoute() != screen);
        QTest::mouseClick(window.navigator()->topRoute()->findChild<QAbstractButton *>(QStringLiteral("confirmYes")),
                          Qt::LeftButton);
        // Saving starts within the click on "confirmYes", before any answer can close the page.
        // The bar's Save must be off by then, so a second press can't send the rows twice.
        QVERIFY(screen->isSaving());
        QVERIFY(!barSave->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QVERIFY(result->has_value());
        const Product saved = **result;
        QCOMPARE(saved.variants.size(), 2);
        // Blue · S and Blue · M remain, in that order. Blue · M still has the id it was stored
        // with, so the save updated the combination instead of replacing it by a new one.
        QCOMPARE(saved.variants.at(1).id, std::optional<qint64>(blueM));
        QCOMPARE(saved.variants.at(0).ownPrice, std::optional<double>(25));
        // The row's salePrice is the price in force: its own 25 where one is set, otherwise the
        // product's 20. The ownPrice field tells the two apart.
        QCOMPARE(saved.variants.at(0).salePrice, 25.0_money);
        QCOMPARE(saved.variants.at(1).ownPrice, std::nullopt);
        QCOMPARE(saved.variants.at(1).salePrice, 20.0_money);
        QCOMPARE(saved.stockQty, 3);
    }

    // Saved from the product's editor, the page closes and says so in a snack
    // bar that leaves the editor's Save clear, on a large window and a phone.
    void savedSnackClearOfTheEditorsSave_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("said");
        QTest::newRow("en, 1200x800") << "en" << QSize(1200, 800) << "Colours and sizes saved";
        QTest::newRow("es, 1200x800") << "es" << QSize(1200, 800) << "Colores y tallas guardados";
        QTest::newRow("en, phone") << "en" << Gallery::kPhone << "Colours and sizes saved";
    }
    void savedSnackClearOfTheEditorsSave() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, said);
        LocaleController::instance().setCode(language);
        // A failed check returns from the function at once, so the language is put back by a guard
        // and not by a last line that might be skipped.
        const auto english = qScopeGuard([] { LocaleController::instance().setCode(QStringLiteral("en")); });
        // The data tag goes into the name, so each data row works on a product of its own in the
        // shared book.
        const std::optional<Product> product = stored(QStringLiteral("Polo %1").arg(QTest::currentDataTag()),
                                                      polo().variants);
        QVERIFY(product && product->id);
        Gallery::Window window(size);
        window.show(new QWidget);
        ProductEditor::open(api(), api().session(), window.navigator()->topRoute(), *product, std::nullopt,
                            window.frame(), {});
        auto *editor = qobject_cast<ProductEditor *>(window.navigator()->topRoute());
        QVERIFY(editor);
        // The click further down goes to a place on the window, so the editor needs its final
        // geometry first, and the row has to be scrolled into view.
        letLayoutsRun();
        auto *row = editor->findChild<QWidget *>(QStringLiteral("variantsRow"));
        WindowInput::bringIntoView(row);
        WindowInput::click(row);
        auto *screen = qobject_cast<ProductVariantsScreen *>(window.navigator()->topRoute());
        QVERIFY(screen);
        // A new size only adds rows at 0 and takes no units away, so this save meets no question
        // and the page can close by itself.
        screen->addValue(false, QStringLiteral("L"));
        WindowInput::click(screen->appBar()->findChild<QWidget *>(QStringLiteral("variantsBarSave")));
        // The editor is on top again only once the save has been answered and the page has closed.
        // The screen pointer must not be used from here on.
        QTRY_VERIFY_WITH_TIMEOUT(window.navigator()->topRoute() == editor, 10000);
        QVERIFY(WindowInput::settle());
        QCOMPARE(window.toastText(), said);
        QVERIFY(SnackBars::onView(window.frame()));
        QCOMPARE(SnackBars::covered({editor->findChild<QWidget *>(QStringLiteral("saveProduct"))}), QStringList());
        Gallery::verify(window.save(
            QStringLiteral("product_variants_saved_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()), {said}));
    }

    // What a save sends (no ids; "salePrice" only on own-priced rows), and a
    // refused save: the server's message in red, every value left in place.
    void failedSaveKeepsValues() {
        // A scripted server gives a fixed refusal and keeps the last request, so one save shows
        // both what was sent and how a failure is handled.
        ScriptServer script;
        script.on("PUT", "/api/products/5/variants",
                  ScriptServer::reply(422, R"({"error":"Too many combinations"})"));
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        Product p = polo();
        // One row gets an id so that the check for a missing "id" in the body means something;
        // with no ids in the product it would pass trivially.
        p.variants[1].id = 41;
        ProductVariantsScreen screen(api(), p);
        screen.setOwnPrice({QStringLiteral("Blue"), QStringLiteral("S")}, QStringLiteral("12,5"));
        QSignalSpy failed(&screen, &ProductVariantsScreen::saveFailed);
        screen.save();
        QVERIFY(failed.wait(10000));
        // Put back before the comparisons, which leave the function when they fail and would
        // otherwise let the following cases talk to this script.
        config::setBackendBaseUrlForTests(before);
        QCOMPARE(screen.error().value_or(QStringLiteral("<none>")), QStringLiteral("Too many combinations"));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("variantsError"))->text(),
                 QStringLiteral("Too many combinations"));
        QVERIFY(!screen.isSaving());
        QCOMPARE(labels(screen.rowsToSend()), (QStringList{"Red · S=0", "Red · M=3", "Blue · S=1", "Blue · M=2"}));
        const QJsonArray body = QJsonDocument::fromJson(script.last().body).object().value("variants").toArray();
        QCOMPARE(body.size(), 4);
        for (int i = 0; i < body.size(); ++i) {
            const QJsonObject row = body.at(i).toObject();
            QVERIFY(!row.contains(QStringLiteral("id")));
            // Index 2 is Blue · S, the one row given an own price. The other rows must leave
            // "salePrice" out altogether, not send the product's 20 in its place.
            QCOMPARE(row.contains(QStringLiteral("salePrice")), i == 2);
        }
        QCOMPARE(body.at(2).toObject().value("salePrice").toDouble(), 12.5);
    }

    // A refusal over Save that the server words at two lines comes in the room
    // its line kept from the start: Save and the fields stay where the
    // pointer left them.
    void scriptedRefusalMovesNothing() {
        ScriptServer script;
        const QString refusal = QStringLiteral(
            "Each combination needs its own colour or size: two of the rows you are saving name the same colour "
            "and size, so their counts would be mixed up. Rename one and save again.");
        // The answer carries both a code and a message. The page must show the message, which is
        // long enough to wrap.
        script.on(
            "PUT", "/api/products/5/variants",
            ScriptServer::reply(
                400, QJsonDocument(QJsonObject{{"error", "invalid_field"}, {"message", refusal}}).toJson().toStdString()));
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        const auto back = qScopeGuard([&] { config::setBackendBaseUrlForTests(before); });
        Gallery::Window window(QSize(1200, 800));
        window.show(new QWidget);
        auto *screen = new ProductVariantsScreen(api(), polo());
        window.navigator()->push(screen);
        letLayoutsRun();
        auto *save = screen->findChild<QWidget *>(QStringLiteral("variantsSave"));
        WindowInput::bringIntoView(save);
        letLayoutsRun();
        // The widgets watched are the Save pressed, the colour chips and each count field. Their
        // places are taken after the scroll to Save, since scrolling itself would move them.
        QList<QWidget *> still{save, screen->findChild<QWidget *>(QStringLiteral("colourChips"))};
        still << screen->findChildren<QWidget *>(QStringLiteral("variantCount"));
        QList<QRect> places;
        for (QWidget *w : std::as_const(still))
            places << WindowInput::placeOf(w);
        QSignalSpy failed(screen, &ProductVariantsScreen::saveFailed);
        WindowInput::click(save);
        QVERIFY(failed.wait(10000));
        letLayoutsRun();
        auto *line = screen->findChild<QLabel *>(QStringLiteral("variantsError"));
        QCOMPARE(line->text(), refusal);
        // Confirms that the refusal really wraps to two lines at this width. On one line, the
        // places below could hold still without the reserved room being put to use.
        QCOMPARE(heightOn(line, refusal), heightOn(line, QStringLiteral("M\nM"))); // two lines
        for (qsizetype i = 0; i < still.size(); ++i)
            QCOMPARE(WindowInput::placeOf(still[i]), places[i]);
    }

    // Saving the colours and sizes of a product another member deleted
    // meanwhile reads as a sentence in the user's language, never as the
    // server's code.
    void deletedMeanwhileReadsASentence_data() { deletedMeanwhileRows(); }
    void deletedMeanwhileReadsASentence() {
        QFETCH(QString, language);
        QFETCH(QString, sentence);
        // Sets the language on the account at the server, while LocaleController sets the app's.
        // Both are changed together and both are put back by the guard, so the sentence doesn't
        // depend on which side words it.
        auto speak = [this](const QString &code) {
            return m_fx->call("PATCH", QStringLiteral("/api/profile"), {{"locale", code}}, m_account.token).status;
        };
        QCOMPARE(speak(language), 200);
        LocaleController::instance().setCode(language);
        const auto back = qScopeGuard([&] {
            speak(QStringLiteral("en"));
            LocaleController::instance().setCode(QStringLiteral("en"));
        });
        const Product product = stored(QStringLiteral("Casaca ") + language, {variant("Negro", "M", 2)});
        QVERIFY(product.id > 0);
        ProductVariantsScreen screen(api(), product);
        // Deleted by a direct call after the screen was built, so the page still holds the product
        // and learns that it is gone only from the answer to its save.
        QCOMPARE(
            m_fx->call("DELETE", QStringLiteral("/api/products/%1").arg(product.id), {}, m_account.token, m_book).status,
            204);
        QSignalSpy failed(&screen, &ProductVariantsScreen::saveFailed);
        screen.save();
        QVERIFY(failed.wait(10000));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("variantsError"))->text(), sentence);
    }

    // Leaving with a count stepped or an own price set asks first, as for a
    // value added or removed; "Cancel" keeps the page and the change. A change
    // undone again (a step up and back down) leaves at once.
    void leavingAsksForRowChanges_data() {
        // A list of steps separated by spaces: "plus", "minus" or "price". An empty text splits
        // into no steps, which gives the case of leaving an untouched page.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("a count stepped") << "plus" << true;
        QTest::newRow("a count stepped and back") << "plus minus" << false;
        QTest::newRow("an own price") << "price" << true;
    }
    void leavingAsksForRowChanges() {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        Gallery::Window window;
        window.show(new QWidget);
        std::optional<std::optional<Product>> result;
        ProductVariantsScreen::open(api(), window.navigator()->topRoute(), polo(), window.frame(),
                                    [&result](std::optional<Product> p) { result = p; });
        auto *screen = qobject_cast<ProductVariantsScreen *>(window.navigator()->topRoute());
        QVERIFY(screen);
        QTest::qWait(20);
        const ProductVariantsScreen::Combo redM{QStringLiteral("Red"), QStringLiteral("M")};
        // Looks the part up again for each step, after the pending deletes have run, because the
        // step before may have replaced the row. With "plus minus", a pointer kept from the first
        // press could belong to a row already gone.
        const auto rowPart = [screen](const char *name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen->findChild<QWidget *>(QStringLiteral("variant_red|m"))
                ->findChild<QWidget *>(QString::fromLatin1(name));
        };
        for (const QString &step : change.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"plus")
                clickThrough(rowPart("variantPlus"));
            else if (step == u"minus")
                clickThrough(rowPart("variantMinus"));
            else {
                clickThrough(rowPart("variantPrice"));
                QWidget *dialog = window.navigator()->topRoute();
                QCOMPARE(dialog->objectName(), QStringLiteral("promptDialog"));
                QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("promptField")), QStringLiteral("25"));
                clickThrough(dialog->findChild<QWidget *>(QStringLiteral("promptConfirm")));
                QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(screen));
            }
        }
        // Taken before the attempt to leave, so the comparison after Cancel covers the whole row,
        // count and own price alike.
        const ProductVariant edited = screen->rowFor(redM);
        // Escape goes to the widget with the focus, as a real key would, and to the frame when
        // nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.frame(), Qt::Key_Escape);
        if (!asks) {
            QTRY_VERIFY(result.has_value());
            // Leaving without saving still calls back, with an empty product, so whoever opened
            // the page can tell that nothing was saved.
            QCOMPARE(*result, std::nullopt);
            return;
        }
        QTRY_COMPARE(leaveQuestionShown(window.navigator()), QStringLiteral("Discard the changes to colours and sizes?"));
        answerLeaveQuestion(window.navigator(), false);
        QTRY_COMPARE(window.navigator()->topRoute(), static_cast<QWidget *>(screen));
        // After Cancel the callback must not have run. The second Escape then shows that the
        // question comes again, and the answer true discards the changes and closes the page.
        QVERIFY(!result);
        QCOMPARE(screen->rowFor(redM), edited);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.frame(), Qt::Key_Escape);
        QTRY_VERIFY(!leaveQuestionShown(window.navigator()).isEmpty());
        answerLeaveQuestion(window.navigator(), true);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
    }

    // The product editor's row opens the page for a saved product only.
    void editorRowOpensThePage() {
        Gallery::Window window;
        window.show(new QWidget);
        ProductEditor::open(api(), api().session(), window.navigator()->topRoute(), polo(), std::nullopt, window.frame(), {});
        auto *editor = qobject_cast<ProductEditor *>(window.navigator()->topRoute());
        QVERIFY(editor);
        // The row is clicked by a direct call, so no layout or scrolling is needed first. polo()
        // is not on the server, so this case stops at the page opening and saves nothing.
        editor->findChild<LabelledRow *>(QStringLiteral("variantsRow"))->click();
        QTRY_VERIFY(qobject_cast<ProductVariantsScreen *>(window.navigator()->topRoute()));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because a Q_OBJECT class is declared in this source file instead of a header.
QTEST_MAIN(TestVariants)
#include "tst_variants.moc"
