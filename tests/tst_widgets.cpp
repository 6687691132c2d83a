// The shared widgets: list paging, the search bar, backend pictures and their
// cache, initials tiles, the painted cover, the address field, the location
// picker and dictation.
#include "support/gallery.h"
#include "support/private_paths.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"
#include "support/window_input.h"

#include "core/json.h"
#include "core/scratch_folder.h"
#include "l10n/locale_controller.h"
#include "l10n/qt_texts.h"
#include "platform/device_location.h"
#include "platform/image_picker.h"
#include "platform/speech_recognizer.h"
#include "platform/user_folders.h"
#include "screens/ledger/add_transaction_screen.h"
#include "ui/activity_book.h"
#include "ui/address_field.h"
#include "ui/auto_paging.h"
#include "ui/catalog_photo_field.h"
#include "ui/catalog_thumb.h"
#include "ui/dictate_button.h"
#include "ui/image_cache.h"
#include "ui/is_short_screen.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/page.h"
#include "ui/kit/text_field.h"
#include "ui/labelled_action.h"
#include "ui/location_picker_sheet.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/remote_image.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <httplib.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

// A list host the way a screen builds one: rows of 40 pixels in a scroll
// area, the footer and a fill check while more rows remain.
class PagedList : public QWidget {
public:
    explicit PagedList(int total, int height = 600) : m_total(total) {
        resize(360, height);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_body = new QWidget;
        m_rows = new QVBoxLayout(m_body);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        m_scroll->setWidget(m_body);
        column->addWidget(m_scroll);
        paging = new AutoPaging([this] { return m_total; }, this);
        paging->attach(m_scroll);
        QObject::connect(paging, &AutoPaging::pageLimitChanged, this, [this] { render(); });
        render();
    }
    void setTotal(int total, bool reset) {
        m_total = total;
        if (reset)
            paging->resetPaging();
        render();
    }
    void render() {
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < paging->shownCount(); ++i) {
            auto *row = new QWidget(m_body);
            row->setFixedHeight(40);
            m_rows->addWidget(row);
        }
        footer = nullptr;
        if (paging->hasMore()) {
            footer = new ShowMoreFooter(paging->shownCount(), paging->pagedTotal(), m_body);
            m_rows->addWidget(footer);
            paging->scheduleFillCheck();
        }
        m_rows->addStretch();
        ++renders;
    }
    QScrollBar *bar() const { return m_scroll->verticalScrollBar(); }
    int rows() const { return m_rows->count() - 1 - (footer ? 1 : 0); }

    AutoPaging *paging;
    ShowMoreFooter *footer = nullptr;
    int renders = 0;

private:
    int m_total;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_rows;
};

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Nobody but the owner may read, write or enter it.
bool ownerOnly(const QString &path) {
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

QByteArray pngBytes(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

ImageCache::Headers sessionHeaders() {
    return {{"Authorization", "Bearer tok-123"}, {"X-Issue-To-Track-Id", "42"}};
}

QImage loadNow(ImageCache &cache, const QUrl &url) {
    QImage result;
    bool done = false;
    cache.load(url, nullptr, [&](const QImage &image) {
        result = image;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QTest::qWait(10);
    return result;
}

IssueToTrack book(qint64 id, const QString &themeColor = {}, const QString &name = QStringLiteral("Casa")) {
    IssueToTrack b;
    b.id = id;
    b.name = name;
    b.themeColor = themeColor;
    return b;
}

// Suggestions and details answered from the test's own tables, with every
// question recorded.
struct FakePlaces {
    QStringList asked;
    QList<std::optional<GeoPoint>> origins;
    QList<PlaceSuggestion> answer;
    QHash<QString, QList<PlaceSuggestion>> answers; // by query, before `answer`
    // While set, suggestions wait here, oldest first, until answerHeld().
    bool holding = false;
    QList<std::function<void()>> held;
    std::optional<PlaceDetail> detail;
    PlaceDetail reverse;
    int detailCalls = 0;
    QStringList detailIds;

    PlaceLookups lookups() {
        PlaceLookups l;
        l.suggest = [this](const QString &q, const QString &, std::optional<GeoPoint> origin, QObject *ctx,
                           std::function<void(const QList<PlaceSuggestion> &)> done) {
            asked << q;
            origins << origin;
            const QList<PlaceSuggestion> list = answers.value(q, answer);
            if (holding)
                held << [done, list] { done(list); };
            else
                QTimer::singleShot(0, ctx, [done, list] { done(list); });
        };
        l.detail = [this](const QString &id, QObject *ctx,
                          std::function<void(const std::optional<PlaceDetail> &)> done) {
            ++detailCalls;
            detailIds << id;
            const auto place = detail;
            QTimer::singleShot(0, ctx, [done, place] { done(place); });
        };
        l.reverse = [this](const QString &, double, double, QObject *ctx, std::function<void(const PlaceDetail &)> done) {
            const PlaceDetail place = reverse;
            QTimer::singleShot(0, ctx, [done, place] { done(place); });
        };
        return l;
    }
    void answerHeld() {
        for (const auto &answer : std::exchange(held, {}))
            answer();
    }
};


PlaceSuggestion suggestion(const QString &id, const QString &text, std::optional<QString> main = {},
                           std::optional<QString> secondary = {}) {
    return {id, text, std::move(main), std::move(secondary)};
}

class FakeLocation : public DeviceLocation {
public:
    Result result;
    int asked = 0;
    void currentPosition(QObject *context, Done done) override {
        ++asked;
        const Result r = result;
        QTimer::singleShot(0, context, [done, r] { done(r); });
    }
};

// A recogniser driven by the test: it records what it was asked and the test
// sends results and statuses.
class TestRecognizer : public SpeechRecognizer {
public:
    bool available = true;
    int stops = 0;
    ListenOptions options;
    ResultFn onResult;
    void initialize(std::function<void(bool)> done) override { done(available); }
    void listen(const ListenOptions &o, ResultFn fn) override {
        options = o;
        onResult = std::move(fn);
    }
    void stop(std::function<void()> done) override {
        ++stops;
        if (done)
            done();
    }
    void say(const QString &words) {
        if (onResult)
            onResult(words, false);
    }
};

// Three places on one avenue: the list a search for "Larco" shows.
QList<PlaceSuggestion> larcoPlaces() {
    QList<PlaceSuggestion> list;
    for (int i = 0; i < 3; ++i)
        list << suggestion(QString::number(i), QStringLiteral("Av. Larco %1, Miraflores").arg(i));
    return list;
}

// A window holding a scrolling page, as the screens place a form: fill the
// column, then show.
struct ScrolledPage {
    QWidget window;
    QScrollArea *scroll = new QScrollArea(&window);
    QWidget *page = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(page);

    explicit ScrolledPage(QSize size) {
        window.resize(size);
        scroll->setWidgetResizable(true);
    }
    bool show() {
        column->addStretch(1);
        scroll->setWidget(page);
        (new QVBoxLayout(&window))->addWidget(scroll);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("es"));
    }
    void cleanup() { LocaleController::instance().setCode(QStringLiteral("es")); }

    // The page numbers of a list: first page 10, the footer only while rows remain.
    void pagingNumbers_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("more");
        QTest::newRow("empty") << 0 << 0 << false;
        QTest::newRow("ten") << 10 << 10 << false;
        QTest::newRow("eleven") << 11 << 10 << true;
        QTest::newRow("many") << 500 << 10 << true;
    }
    void pagingNumbers() {
        QFETCH(int, total);
        QFETCH(int, shown);
        QFETCH(bool, more);
        QObject host;
        AutoPaging paging([total] { return total; }, &host);
        QCOMPARE(paging.pageLimit(), 10);
        QCOMPARE(paging.shownCount(), shown);
        QCOMPARE(paging.hasMore(), more);
    }

    // The footer's count line in both languages, without digit grouping.
    void footerText() {
        QCOMPARE(ShowMoreFooter::countText(10, 11), QStringLiteral("10 de 11"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(ShowMoreFooter::countText(1000, 12345), QStringLiteral("1000 of 12345"));
        ShowMoreFooter footer(10, 11);
        QCOMPARE(footer.findChild<QLabel *>(QStringLiteral("showMoreTitle"))->text(), QStringLiteral("Loading more…"));
        QCOMPARE(footer.findChild<QLabel *>(QStringLiteral("showMoreCount"))->text(), QStringLiteral("10 of 11"));
    }

    // Eleven rows in a tall view: the fill check reveals the eleventh after layout.
    void pagingFillsShortList() {
        PagedList list(11, 800);
        list.show();
        QCOMPARE(list.rows(), 10);
        QVERIFY(list.footer);
        QTRY_COMPARE(list.paging->shownCount(), 11);
        letLayoutsRun();
        QCOMPARE(list.rows(), 11);
        QVERIFY(!list.footer);
    }

    // A long list grows one page per layout until the content passes the view by
    // more than 240 pixels, then only by scrolling: 240 before the end adds 10, 241 nothing.
    void pagingGrowsOnScroll() {
        PagedList list(100, 600);
        list.show();
        // 20 rows (800) and the footer exceed 600 + 240; 10 rows do not.
        QTRY_COMPARE(list.paging->pageLimit(), 20);
        letLayoutsRun();
        QTest::qWait(50);
        letLayoutsRun();
        QCOMPARE(list.paging->pageLimit(), 20);
        QVERIFY(list.bar()->maximum() > AutoPaging::kMargin);

        const int max = list.bar()->maximum();
        list.bar()->setValue(max - 241);
        letLayoutsRun();
        QCOMPARE(list.paging->pageLimit(), 20);
        list.bar()->setValue(max - 240);
        QCOMPARE(list.paging->pageLimit(), 30);
        letLayoutsRun();
        QCOMPARE(list.rows(), 30);
        QCOMPARE(list.footer->findChild<QLabel *>(QStringLiteral("showMoreCount"))->text(),
                 QStringLiteral("30 de 100"));

        // A new search (or sort, filter, reload) starts again at 10.
        list.setTotal(60, true);
        QCOMPARE(list.paging->pageLimit(), 10);
        QCOMPARE(list.rows(), 10);
    }

    // After the list shrinks without a reset the limit may pass the total: no footer, no growth.
    void pagingAfterShrink() {
        PagedList list(100, 600);
        list.show();
        QTRY_COMPARE(list.paging->pageLimit(), 20);
        list.setTotal(5, false);
        QCOMPARE(list.paging->shownCount(), 5);
        QVERIFY(!list.paging->hasMore());
        QVERIFY(!list.footer);
        list.bar()->setValue(list.bar()->maximum());
        QTest::qWait(20);
        QCOMPARE(list.paging->pageLimit(), 20);
    }

    // A host whose paging is attached to no view gains no rows from either rule.
    void pagingUnattached() {
        QObject host;
        AutoPaging paging([] { return 50; }, &host);
        paging.scheduleFillCheck();
        QTest::qWait(20);
        QCOMPARE(paging.pageLimit(), 10);
    }

    // The clear button shows with text only, and sends exactly one empty change.
    void searchBarClear() {
        QWidget window;
        window.resize(400, 800);
        auto *bar = new SearchSortBar(QStringLiteral("Buscar"), &window);
        window.show();
        QSignalSpy changes(bar, &SearchSortBar::changed);
        auto *clear = bar->findChild<QAbstractButton *>(QStringLiteral("searchClear"));
        QVERIFY(clear->isHidden());
        QTest::keyClicks(bar->edit(), QStringLiteral("pan "));
        QCOMPARE(changes.size(), 4);
        QCOMPARE(changes.last().first().toString(), QStringLiteral("pan "));
        QVERIFY(!clear->isHidden());
        changes.clear();
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toString(), QString());
        QVERIFY(bar->text().isEmpty());
        QVERIFY(clear->isHidden());
    }

    // The sort button needs two orders; the default order is grey, another stands out; picking reports it.
    void searchBarSort() {
        enum class Order { Recent, Name, Amount };
        SearchSortBar bar(QStringLiteral("Buscar"));
        auto *sort = bar.findChild<QAbstractButton *>(QStringLiteral("sortButton"));
        auto label = [](const Order &o) { return QStringList{"Recientes", "Nombre", "Monto"}[int(o)]; };
        std::optional<Order> picked;
        bar.setSort<Order>({Order::Recent}, Order::Recent, label, [&](const Order &o) { picked = o; });
        QVERIFY(sort->isHidden());
        bar.setSort<Order>({Order::Recent, Order::Name, Order::Amount}, Order::Recent, label,
                           [&](const Order &o) { picked = o; }, QStringLiteral("Ordenar"));
        QVERIFY(!sort->isHidden());
        QVERIFY(!bar.isSortHighlighted());
        QCOMPARE(sort->toolTip(), QStringLiteral("Ordenar"));
        QMenu *menu = bar.sortMenu();
        QCOMPARE(menu->actions().size(), 3);
        QVERIFY(menu->actions()[0]->isChecked());
        QCOMPARE(menu->actions()[2]->text(), QStringLiteral("Monto"));
        menu->actions()[2]->trigger();
        QCOMPARE(picked, std::optional<Order>(Order::Amount));
        bar.setSort<Order>({Order::Recent, Order::Name, Order::Amount}, Order::Name, label, {});
        QVERIFY(bar.isSortHighlighted());
        QVERIFY(bar.sortMenu()->actions()[1]->isChecked());
    }

    // A window below 520 pixels is short (exactly 520 is not), and the bar tightens there.
    void shortScreen_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("shortScreen");
        QTest::newRow("519") << 519 << true;
        QTest::newRow("520") << 520 << false;
    }
    void shortScreen() {
        QFETCH(int, height);
        QFETCH(bool, shortScreen);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *bar = new SearchSortBar(QStringLiteral("Buscar"));
        column->addWidget(bar);
        window.resize(400, height);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(isShortScreen(bar), shortScreen);
        QCOMPARE(bar->isCompact(), shortScreen);
    }

    // Initials count user-perceived characters, never half an accent or a flag.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("one word") << "pan" << "PA";
        QTest::newRow("two words") << "pan dulce" << "PD";
        QTest::newRow("one letter") << "x" << "X";
        QTest::newRow("blanks around") << "  pan \t  dulce  " << "PD";
        QTest::newRow("accent") << QStringLiteral("é") << QStringLiteral("É");
        QTest::newRow("combining accent") << QStringLiteral("e\u0301xito") << QStringLiteral("E\u0301X");
        QTest::newRow("flag") << QStringLiteral("🇵🇪 tienda") << QStringLiteral("🇵🇪T");
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("blanks") << "   " << "?";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(InitialsTile::initials(name), initials);
    }

    // The tile's hue folds the lower-cased name, so letter case never changes the colour.
    void hue_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("hue");
        QTest::newRow("Pan") << "Pan" << 73;
        QTest::newRow("PAN") << "PAN" << 73;
        QTest::newRow("x") << "x" << 120;
        QTest::newRow("Agua 500ml") << "Agua 500ml" << 284;
    }
    void hue() {
        QFETCH(QString, name);
        QFETCH(int, hue);
        QCOMPARE(InitialsTile::hue(name), hue);
        QCOMPARE(InitialsTile::background(name).hslHue(), InitialsTile::foreground(name).hslHue());
    }

    // The badge of a labelled action: none at 0, the number up to 99, then "99+".
    void labelledActionBadge() {
        LabelledAction action(QStringLiteral("shopping_cart"), QStringLiteral("Carrito"), 52);
        QCOMPARE(action.badgeText(), QString());
        action.setBadge(99);
        QCOMPARE(action.badgeText(), QStringLiteral("99"));
        action.setBadge(100);
        QCOMPARE(action.badgeText(), QStringLiteral("99+"));
        QCOMPARE(action.accessibleName(), QStringLiteral("Carrito"));
        action.setSemanticLabel(QStringLiteral("Carrito, 100 productos"));
        QCOMPARE(action.accessibleName(), QStringLiteral("Carrito, 100 productos"));
    }

    // The width sent to the backend and where it goes in the address.
    void remoteImageWidth() {
        QCOMPARE(RemoteImage::requestWidthFor(160, 44.0), std::optional<int>(160));
        QCOMPARE(RemoteImage::requestWidthFor(std::nullopt, 43.6), std::optional<int>(44));
        QCOMPARE(RemoteImage::requestWidthFor(std::nullopt, std::numeric_limits<double>::infinity()),
                 std::optional<int>());
        QCOMPARE(RemoteImage::requestWidthFor(std::nullopt, std::nullopt), std::optional<int>());
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        cache.setBackend(QStringLiteral("https://api.example.com"), {});
        QCOMPARE(cache.imageUrlAt(QStringLiteral("/img/1.png"), 300).toString(),
                 QStringLiteral("https://api.example.com/img/1.png?w=300"));
        QCOMPARE(cache.imageUrlAt(QStringLiteral("/img/1.png?v=2"), 300).toString(),
                 QStringLiteral("https://api.example.com/img/1.png?v=2&w=300"));
        QCOMPARE(cache.imageUrlAt(QStringLiteral("/img/1.png")).toString(),
                 QStringLiteral("https://api.example.com/img/1.png"));
    }

    // A miss fetches once with the session headers and the width; the copy on
    // disk (named by a hash, never the address) serves the next start and the offline app.
    void imageCacheHitMissOffline() {
        ScriptServer server;
        server.on("GET", "/img/a.png", ScriptServer::reply(200, pngBytes(30, 20, Qt::red).toStdString(), "image/png"));
        QVERIFY(server.start());
        QTemporaryDir dir;
        const QString base = server.baseUrl();
        QUrl url;
        {
            ImageCache cache(dir.path());
            cache.setBackend(base, sessionHeaders);
            url = cache.imageUrlAt(QStringLiteral("/img/a.png"), 44);
            const QImage first = loadNow(cache, url);
            QCOMPARE(first.size(), QSize(30, 20));
            QCOMPARE(server.count(), 1);
            QCOMPARE(server.last().param("w"), QStringLiteral("44"));
            QCOMPARE(server.last().header("Authorization"), QByteArray("Bearer tok-123"));
            QCOMPARE(server.last().header("X-Issue-To-Track-Id"), QByteArray("42"));
            QVERIFY(!loadNow(cache, url).isNull());
            QCOMPARE(server.count(), 1);
        }
        const QString hashed =
            QString::fromLatin1(QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                         QCryptographicHash::Sha256).toHex());
        QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(hashed)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("a.png")).size(), 0);

        // The next start, while the backend is gone.
        server.stop();
        ImageCache restarted(dir.path());
        restarted.setBackend(base, sessionHeaders);
        QCOMPARE(loadNow(restarted, url).size(), QSize(30, 20));
        QVERIFY(loadNow(restarted, restarted.imageUrlAt(QStringLiteral("/img/b.png"), 44)).isNull());
    }

    // An index and pictures left on disk by an earlier version are served as
    // they are, without the backend; the index becomes owner-only once opened.
    void imageCacheReadsEarlierIndex() {
        QTemporaryDir dir;
        const QUrl url(QStringLiteral("http://127.0.0.1:9/img/old.png?w=44"));
        const QString key = url.toString(QUrl::FullyEncoded);
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
        QFile picture(QDir(dir.path()).filePath(name));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(pngBytes(12, 7, Qt::red));
        picture.close();
        const QString indexPath = QDir(dir.path()).filePath(QStringLiteral("index.sqlite"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(indexPath).constData(), &db), SQLITE_OK);
        const QByteArray fill = QStringLiteral("CREATE TABLE images (key TEXT PRIMARY KEY, file TEXT NOT NULL,"
                                               " stored_at INTEGER NOT NULL, bytes INTEGER NOT NULL);"
                                               "INSERT INTO images VALUES ('%1', '%2', %3, %4);")
                                    .arg(key, name)
                                    .arg(QDateTime::currentSecsSinceEpoch())
                                    .arg(picture.size())
                                    .toUtf8();
        QCOMPARE(sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        ImageCache cache(dir.path());
        cache.setBackend(QStringLiteral("http://127.0.0.1:9"), sessionHeaders);
        QVERIFY(cache.isStored(url));
        QCOMPARE(loadNow(cache, url).size(), QSize(12, 7));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(indexPath) & others, QFileDevice::Permissions());
    }

    // Refused and undecodable answers are failures and are not kept; a stale copy still beats nothing.
    void imageCacheFailures() {
        ScriptServer server;
        std::atomic<int> status{200};
        const std::string png = pngBytes(8, 8, Qt::blue).toStdString();
        server.on("GET", "/img/a.png", [&](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(status == 200 ? png : std::string("{}"), status == 200 ? "image/png" : "application/json");
        });
        server.on("GET", "/img/text", ScriptServer::reply(200, "not a picture", "image/png"));
        server.on("GET", "/img/missing", ScriptServer::reply(404, "{}"));
        QVERIFY(server.start());
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        cache.setBackend(server.baseUrl(), sessionHeaders);
        QVERIFY(loadNow(cache, cache.imageUrlAt(QStringLiteral("/img/missing"))).isNull());
        QVERIFY(!cache.isStored(cache.imageUrlAt(QStringLiteral("/img/missing"))));
        QVERIFY(loadNow(cache, cache.imageUrlAt(QStringLiteral("/img/text"))).isNull());
        QVERIFY(!cache.isStored(cache.imageUrlAt(QStringLiteral("/img/text"))));

        const QUrl url = cache.imageUrlAt(QStringLiteral("/img/a.png"));
        QVERIFY(!loadNow(cache, url).isNull());
        cache.setMaxAgeSeconds(0);
        cache.dropMemory();
        status = 500;
        const int before = server.count();
        QCOMPARE(loadNow(cache, url).size(), QSize(8, 8));
        QCOMPARE(server.count(), before + 1);
    }

    // The session headers go only to the backend's origin: not to another
    // host's address, and a redirect to another origin is not followed.
    void imageCacheHeaderOrigin() {
        ScriptServer other;
        other.on("GET", "/pic.png", ScriptServer::reply(200, pngBytes(4, 4, Qt::green).toStdString(), "image/png"));
        QVERIFY(other.start());
        ScriptServer backend;
        const std::string target = other.baseUrl().toStdString() + "/pic.png";
        backend.on("GET", "/img/moved", [target](const httplib::Request &, httplib::Response &res) {
            res.set_redirect(target, 302);
        });
        QVERIFY(backend.start());
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        cache.setBackend(backend.baseUrl(), sessionHeaders);

        QVERIFY(!loadNow(cache, QUrl(other.baseUrl() + QStringLiteral("/pic.png"))).isNull());
        QCOMPARE(other.count(), 1);
        QVERIFY(!other.last().hasHeader("Authorization"));
        QVERIFY(!other.last().hasHeader("X-Issue-To-Track-Id"));

        QVERIFY(loadNow(cache, cache.imageUrlAt(QStringLiteral("/img/moved"))).isNull());
        QCOMPARE(backend.count(), 1);
        QCOMPARE(other.count(), 1);
    }

    // A picture that cannot be fetched gives way to its fallback; a thumbnail
    // falls back to the initials, or to nothing without a name.
    void remoteImageFallback() {
        ScriptServer server;
        server.on("GET", "/img/gone", ScriptServer::reply(404, "{}"));
        server.on("GET", "/img/ok", ScriptServer::reply(200, pngBytes(60, 60, Qt::red).toStdString(), "image/png"));
        QVERIFY(server.start());
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        cache.setBackend(server.baseUrl(), sessionHeaders);

        auto *fallback = new QWidget;
        RemoteImage image(QStringLiteral("/img/gone"), {44.0, 44.0, std::nullopt}, fallback, nullptr, &cache);
        QCOMPARE(image.url().query(), QStringLiteral("w=44"));
        QTRY_COMPARE(image.state(), RemoteImage::State::Failed);
        QVERIFY(!fallback->isHidden());

        CatalogThumb none(std::nullopt, QStringLiteral("   "), 44, nullptr, &cache);
        QVERIFY(none.isEmpty());
        QCOMPARE(none.sizeHint(), QSize(0, 0));
        CatalogThumb named(std::nullopt, QStringLiteral("Pan dulce"), 44, nullptr, &cache);
        QCOMPARE(named.size(), QSize(44, 44));
        QVERIFY(named.findChild<InitialsTile *>());

        CatalogThumb broken(QStringLiteral("/img/gone"), QStringLiteral("Pan"), 44, nullptr, &cache);
        QTRY_COMPARE(broken.remoteImage()->state(), RemoteImage::State::Failed);
        QVERIFY(!broken.findChild<InitialsTile *>()->isHidden());
        QCOMPARE(QUrlQuery(broken.remoteImage()->url()).queryItemValue(QStringLiteral("w")), QStringLiteral("44"));
        CatalogThumb nameless(QStringLiteral("/img/gone"), QString(), 44, nullptr, &cache);
        QTRY_COMPARE(nameless.remoteImage()->state(), RemoteImage::State::Failed);
        QVERIFY(!nameless.findChild<InitialsTile *>());

        CatalogThumb photo(QStringLiteral("/img/ok"), QStringLiteral("Pan"), 44, nullptr, &cache);
        QTRY_COMPARE(photo.remoteImage()->state(), RemoteImage::State::Shown);
    }

    // The cover colour: the palette's main colour by name, else a pigment by the id's magnitude.
    void coverPigment_data() {
        QTest::addColumn<QString>("themeColor");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("colour");
        QTest::newRow("blue any id") << "blue" << qint64(12) << "#1a4e8a";
        QTest::newRow("unknown name") << "teal" << qint64(1) << "#038554";
        QTest::newRow("id 0") << "" << qint64(0) << "#1a4e8a";
        QTest::newRow("id 7") << "" << qint64(7) << "#1a4e8a";
        QTest::newRow("id 1") << "" << qint64(1) << "#6b46c1";
        QTest::newRow("id 3") << "" << qint64(3) << "#9b1c2e";
        QTest::newRow("id -3") << "" << qint64(-3) << "#9b1c2e";
        QTest::newRow("id 12") << "" << qint64(12) << "#2b2f36";
        QTest::newRow("lowest id") << "" << std::numeric_limits<qint64>::min() << "#6b46c1";
    }
    void coverPigment() {
        QFETCH(QString, themeColor);
        QFETCH(qint64, id);
        QFETCH(QString, colour);
        QCOMPARE(activityPigmentFor(themeColor, id).name(), colour);
        QCOMPARE(activityPigment(book(id, themeColor)).name(), colour);
    }

    // The irregularities come from the id alone: the same id paints the same
    // cover every time, ids 10007 apart too, and only the chosen book has its ribbon.
    void coverDeterministic() {
        QCOMPARE(BookFacePainter::draw(5, 1), 4226.0 / 10007.0);
        QCOMPARE(BookFacePainter::draw(-5, 3), BookFacePainter::draw(10002, 3));
        const QColor colour(0x1A4E8A);
        const QImage a = BookFacePainter(colour, 5, false).render(QSize(52, 62), 2);
        QCOMPARE(BookFacePainter(colour, 5, false).render(QSize(52, 62), 2), a);
        QCOMPARE(BookFacePainter(colour, 10012, false).render(QSize(52, 62), 2), a);
        QVERIFY(BookFacePainter(colour, 6, false).render(QSize(52, 62), 2) != a);
        const QImage chosen = BookFacePainter(colour, 5, true).render(QSize(52, 62), 2);
        QVERIFY(chosen != a);
        // Something is drawn, and the corners of the canvas stay clear.
        QVERIFY(qAlpha(a.pixel(a.width() / 2, a.height() / 2)) > 200);
        QCOMPARE(qAlpha(a.pixel(0, a.height() - 1)), 0);
        // A non-square box keeps the proportions of its own width and height.
        const QImage wide = BookFacePainter(colour, 5, false).render(QSize(120, 40), 1);
        QVERIFY(qAlpha(wide.pixel(60, 20)) > 200);
    }

    // Covers are painted on the thread pool from the moment their views are
    // made; each view still shows exactly its own book's picture, whether its
    // painting was done, under way or not begun when it first paints.
    void coversPaintedAhead() {
        struct Shown {
            ActivityBook *view;
            qint64 id;
        };
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QList<Shown> shown;
        auto add = [&](qint64 id, const QSize &size, bool selected) {
            shown.append({new ActivityBook(book(id), size, selected), id});
            row->addWidget(shown.last().view);
        };
        for (qint64 id = 9001; id < 9013; ++id)
            add(id, id % 2 ? QSize(52, 62) : QSize(38, 46), id % 3 == 0);
        // The same book twice at once shares one painting.
        add(9001, QSize(52, 62), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const Shown &s : std::as_const(shown)) {
            const QImage expected = BookFacePainter(s.view->coverColor(), s.id, s.view->isSelected())
                                        .render(s.view->size(), s.view->devicePixelRatioF());
            const QImage painted = s.view->grab().toImage().convertToFormat(expected.format());
            QCOMPARE(painted, expected);
        }
    }

    // A press through the window lets what it set off run before the release,
    // as a user's hand does: a line above a button that goes on the press
    // (the button's own, or the focus leaving a field) pulls the button up
    // from under the pointer, and the release there clicks nothing.
    void windowClickSeesWhatThePressMoved_data() {
        QTest::addColumn<bool>("onFocusOut");
        QTest::newRow("the press hides it") << false;
        QTest::newRow("the focus leaving hides it") << true;
    }
    void windowClickSeesWhatThePressMoved() {
        QFETCH(bool, onFocusOut);
        QWidget window;
        window.resize(300, 300);
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        column->addWidget(field);
        auto *line = new QLabel(QStringLiteral("A line that goes"), &window);
        line->setFixedHeight(80);
        column->addWidget(line);
        auto *button = new QPushButton(QStringLiteral("Go"), &window);
        button->setFixedHeight(40);
        column->addWidget(button);
        column->addStretch(1);
        QSignalSpy clicks(button, &QPushButton::clicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Before the line goes, the click counts.
        WindowInput::click(button);
        QCOMPARE(clicks.size(), 1);

        if (onFocusOut) {
            struct HideOnFocusOut : QObject {
                QWidget *line;
                HideOnFocusOut(QWidget *l, QObject *parent) : QObject(parent), line(l) {}
                bool eventFilter(QObject *, QEvent *event) override {
                    if (event->type() == QEvent::FocusOut)
                        line->hide();
                    return false;
                }
            };
            field->installEventFilter(new HideOnFocusOut(line, field));
            WindowInput::click(field);
            QVERIFY(field->hasFocus());
        } else {
            connect(button, &QPushButton::pressed, line, &QWidget::hide);
        }
        const QRect before = WindowInput::placeOf(button);
        WindowInput::click(button);
        QVERIFY(line->isHidden());
        QVERIFY(!WindowInput::placeOf(button).contains(before.center()));
        QCOMPARE(clicks.size(), 1);
    }

    // Suggestions wait 350 ms after the last keystroke and need three characters.
    void addressDebounce() {
        FakePlaces places;
        places.answer = {suggestion("1", "Av. Larco 345, Miraflores")};
        AddressField field(QStringLiteral("Dirección"), QStringLiteral("Calle y número"), places.lookups());
        field.show();
        field.edit()->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::keyClicks(field.edit(), QStringLiteral("Av"));
        QTest::qWait(450);
        QVERIFY(places.asked.isEmpty());
        QTest::keyClicks(field.edit(), QStringLiteral(" "));
        QTest::qWait(450);
        QVERIFY(places.asked.isEmpty());
        QElapsedTimer clock;
        clock.start();
        for (const QChar c : QStringLiteral("Lar")) {
            QTest::keyClick(field.edit(), c.toLatin1());
            QTest::qWait(100);
        }
        QTRY_COMPARE(places.asked.size(), 1);
        QVERIFY(clock.elapsed() >= 200 + AddressField::kDebounceMs - 50);
        QCOMPARE(places.asked.first(), QStringLiteral("Av Lar"));
        QCOMPARE(places.origins.first(), std::optional<GeoPoint>());
        QTRY_COMPARE(field.suggestions().size(), 1);

        // Moving the caret asks again for the same text.
        field.edit()->moveCursor(QTextCursor::Start);
        QTRY_COMPARE(places.asked.size(), 2);
        QCOMPARE(places.asked.last(), QStringLiteral("Av Lar"));

        // Back under three characters the list goes at once.
        field.edit()->selectAll();
        QTest::keyClicks(field.edit(), QStringLiteral("Av"));
        QVERIFY(field.suggestions().isEmpty());
        QVERIFY(field.findChild<QFrame *>(QStringLiteral("addressSuggestions"))->isHidden());
    }

    // Five suggestions at most, titled by their main line or their whole text; the origin travels along.
    void addressSuggestionRows() {
        FakePlaces places;
        for (int i = 0; i < 8; ++i)
            places.answer << suggestion(QString::number(i), QStringLiteral("Calle %1, Lima").arg(i),
                                        i == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("Calle %1").arg(i)),
                                        i == 1 ? std::optional<QString>(QString()) : std::optional<QString>("Lima"));
        AddressField field(QStringLiteral("Dirección"), {}, places.lookups());
        field.setOrigin(GeoPoint{-12.05, -77.04});
        field.show();
        QTest::keyClicks(field.edit(), QStringLiteral("Calle"));
        QTRY_COMPARE(field.suggestions().size(), 5);
        QCOMPARE(places.origins.last(), std::optional<GeoPoint>(GeoPoint{-12.05, -77.04}));
        auto *first = field.findChild<QAbstractButton *>(QStringLiteral("suggestion_0"));
        auto *second = field.findChild<QAbstractButton *>(QStringLiteral("suggestion_1"));
        QCOMPARE(first->accessibleName(), QStringLiteral("Calle 0, Lima"));
        QCOMPARE(second->accessibleName(), QStringLiteral("Calle 1"));
        // No subtitle: the row is one line high.
        QVERIFY(second->height() < first->height());
        QVERIFY(!field.findChild<QAbstractButton *>(QStringLiteral("suggestion_5")));
    }

    // An answer to an older query is dropped.
    void addressStaleAnswer() {
        PlaceLookups lookups;
        QList<std::pair<QString, std::function<void(const QList<PlaceSuggestion> &)>>> pending;
        lookups.suggest = [&](const QString &q, const QString &, std::optional<GeoPoint>, QObject *,
                              std::function<void(const QList<PlaceSuggestion> &)> done) { pending.append({q, done}); };
        AddressField field(QStringLiteral("Dirección"), {}, lookups);
        field.show();
        QTest::keyClicks(field.edit(), QStringLiteral("Lar"));
        QTRY_COMPARE(pending.size(), 1);
        QTest::keyClicks(field.edit(), QStringLiteral("co"));
        QTRY_COMPARE(pending.size(), 2);
        pending[1].second({suggestion("2", "Larco 2")});
        pending[0].second({suggestion("1", "Lar 1"), suggestion("3", "Lar 3")});
        QCOMPARE(field.suggestions().size(), 1);
        QCOMPARE(field.suggestions().first().id, QStringLiteral("2"));
    }

    // Picking fills in the place's address and hands over its point; a
    // failed detail fills in the suggestion's text, calls nobody and starts no search.
    void addressPick() {
        FakePlaces places;
        places.answer = {suggestion("pe-1", "Av. José Larco 345, Miraflores", QStringLiteral("Av. José Larco 345"))};
        places.detail = PlaceDetail{QStringLiteral("Av. José Larco 345, Miraflores, Lima, Perú"), -12.1219, -77.0297};
        AddressField field(QStringLiteral("Dirección"), {}, places.lookups());
        QSignalSpy picked(&field, &AddressField::placePicked);
        field.show();
        QTest::keyClicks(field.edit(), QStringLiteral("Larco"));
        QTRY_COMPARE(field.suggestions().size(), 1);
        QTest::mouseClick(field.findChild<QAbstractButton *>(QStringLiteral("suggestion_0")), Qt::LeftButton);
        QTRY_COMPARE(picked.size(), 1);
        QCOMPARE(field.text(), QStringLiteral("Av. José Larco 345, Miraflores, Lima, Perú"));
        QCOMPARE(picked.first().first().value<PlaceDetail>().lat, std::optional<double>(-12.1219));
        QCOMPARE(field.edit()->textCursor().position(), int(field.text().size()));
        QVERIFY(field.suggestions().isEmpty());

        // The pick let go of the field: the user comes back to it.
        places.detail = std::nullopt;
        field.setText(QString());
        field.edit()->setFocus();
        QTest::keyClicks(field.edit(), QStringLiteral("Larco"));
        QTRY_COMPARE(field.suggestions().size(), 1);
        const int asked = places.asked.size();
        QTest::mouseClick(field.findChild<QAbstractButton *>(QStringLiteral("suggestion_0")), Qt::LeftButton);
        QTRY_COMPARE(field.text(), QStringLiteral("Av. José Larco 345, Miraflores"));
        QTest::qWait(AddressField::kDebounceMs + 100);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(places.asked.size(), asked);
    }

    // On a scrolling page, as the screens place it: a press on a suggestion
    // keeps the field's focus, so the click picks it; Down and Up walk the
    // list and Enter picks; a press anywhere else still puts the list away.
    void addressListOnAPage() {
        FakePlaces places;
        places.answer = larcoPlaces();
        ScrolledPage on(QSize(420, 640));
        auto *other = new QLineEdit(on.page);
        on.column->addWidget(other);
        auto *field = new AddressField(QStringLiteral("Dirección"), {}, places.lookups(), on.page);
        on.column->addWidget(field);
        QVERIFY(on.show());
        QWidget &window = on.window;
        QScrollArea *scroll = on.scroll;
        auto listFor = [&](const QString &typed) {
            WindowInput::click(field->edit());
            field->setText(QString());
            QTest::keyClicks(field->edit(), typed);
            return QTest::qWaitFor([&] { return field->suggestions().size() == 3; });
        };

        QVERIFY(listFor(QStringLiteral("Larco")));
        auto *second = field->findChild<QAbstractButton *>(QStringLiteral("suggestion_1"));
        WindowInput::click(second);
        QTRY_COMPARE(field->text(), QStringLiteral("Av. Larco 1, Miraflores"));
        QVERIFY(field->suggestions().isEmpty());

        QVERIFY(listFor(QStringLiteral("Larco")));
        WindowInput::key(window.window(), Qt::Key_Down);
        WindowInput::key(window.window(), Qt::Key_Down);
        WindowInput::key(window.window(), Qt::Key_Down);
        WindowInput::key(window.window(), Qt::Key_Up);
        QCOMPARE(field->highlighted(), 1);
        QVERIFY(field->edit()->hasFocus());
        WindowInput::key(window.window(), Qt::Key_Return);
        QTRY_COMPARE(field->text(), QStringLiteral("Av. Larco 1, Miraflores"));
        QCOMPARE(places.detailIds.last(), QStringLiteral("1"));

        for (QWidget *elsewhere : {static_cast<QWidget *>(other), scroll->viewport()}) {
            QVERIFY(listFor(QStringLiteral("Larco")));
            WindowInput::clickAt(elsewhere->window(), elsewhere->mapTo(elsewhere->window(), QPoint(4, elsewhere->height() - 4)));
            QVERIFY(!field->edit()->hasFocus());
            QVERIFY(field->suggestions().isEmpty());
        }
    }

    // A field low on a scrolled page: its list, opening below the page's edge, comes into view.
    void addressListComesIntoView() {
        FakePlaces places;
        places.answer = larcoPlaces();
        ScrolledPage on(QSize(420, 320));
        auto *above = new QWidget(on.page);
        above->setFixedHeight(200);
        on.column->addWidget(above);
        auto *field = new AddressField(QStringLiteral("Dirección"), {}, places.lookups(), on.page);
        on.column->addWidget(field);
        QVERIFY(on.show());
        QWidget &window = on.window;
        QScrollArea *scroll = on.scroll;
        WindowInput::click(field->edit());
        WindowInput::type(&window, QStringLiteral("Larco"));
        QTRY_COMPARE(field->suggestions().size(), 3);
        auto *list = field->findChild<QWidget *>(QStringLiteral("addressSuggestions"));
        const QRect view(scroll->viewport()->mapTo(&window, QPoint()), scroll->viewport()->size());
        QTRY_VERIFY(view.contains(WindowInput::placeOf(list)));
        QVERIFY(view.contains(WindowInput::placeOf(field->edit())));
    }

    // A press on a button under an open address list takes the field's focus and lands: the
    // list keeps its room until the release, so the button does not move up under the press.
    void addressListStaysUnderAPress() {
        FakePlaces places;
        places.answer = larcoPlaces();
        QWidget window;
        window.resize(420, 640);
        auto *column = new QVBoxLayout(&window);
        auto *field = new AddressField(QStringLiteral("Dirección"), {}, places.lookups(), &window);
        column->addWidget(field);
        auto *below = new QPushButton(QStringLiteral("Guardar"), &window);
        column->addWidget(below);
        column->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(below, &QAbstractButton::clicked);
        WindowInput::click(field->edit());
        WindowInput::type(&window, QStringLiteral("Larco"));
        QTRY_COMPARE(field->suggestions().size(), 3);
        letLayoutsRun();
        const QPoint aim = WindowInput::placeOf(below).center();
        QVERIFY(aim.y() > WindowInput::placeOf(field->findChild<QWidget *>(QStringLiteral("addressSuggestions"))).bottom());

        QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, aim);
        // What the press posts runs before the release, as it does for a user.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(below->hasFocus());
        QCOMPARE(WindowInput::placeOf(below).center(), aim);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, aim);
        QApplication::processEvents();
        QCOMPARE(clicked.count(), 1);
        QVERIFY(field->suggestions().isEmpty());
    }

    // Enter acts on the text on screen: a list still showing for an earlier
    // text is neither walked nor picked from, and an answer for another text,
    // or one that comes after the focus left, is dropped. With nothing to
    // pick, Enter waits in the field while a search is on its way and else
    // moves on past the field's location button (Tab still stops there).
    // Keys go through the window of a page; answers come when a row says.
    void addressEnterAnswersTheText_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("picked"); // the suggestions whose place was asked for
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus"); // "field", "button" or "next"; empty: the pick's business
        QTest::addColumn<int>("shown");
        // "walk": a Down that must move along the list; "down": the key alone.
        const QStringList walkedOn{"type Av. Jose", "asked", "answer", "walk", "type  P"};
        QTest::newRow("walk, type on, Enter at once") << walkedOn + QStringList{"enter"} << QString() << "Av. Jose P"
                                                      << "field" << 3;
        QTest::newRow("walk, type on, Down, Enter at once")
            << walkedOn + QStringList{"down", "enter"} << QString() << "Av. Jose P"
            << "field" << 3;
        QTest::newRow("the new list, Down, Enter")
            << walkedOn + QStringList{"enter", "asked", "answer", "walk", "enter"} << "pardo-0"
            << "Av. José Pardo 100, Miraflores" << QString() << 0;
        QTest::newRow("Enter before the search goes") << QStringList{"type Larco", "enter"} << QString() << "Larco"
                                                      << "field" << 0;
        QTest::newRow("Enter before the answer") << QStringList{"type Larco", "asked", "enter"} << QString() << "Larco"
                                                 << "field" << 0;
        QTest::newRow("Enter after an empty answer")
            << QStringList{"type Nowhere", "asked", "answer", "enter"} << QString() << "Nowhere"
            << "next" << 0;
        QTest::newRow("an earlier text's answer after typing on")
            << QStringList{"type Larco", "asked", "type  P", "answer"} << QString() << "Larco P"
            << "field" << 0;
        QTest::newRow("an answer after the focus left")
            << QStringList{"type Larco", "asked", "tab", "answer"} << QString() << "Larco"
            << "button" << 0;
    }
    void addressEnterAnswersTheText() {
        QFETCH(QStringList, steps);
        QFETCH(QString, picked);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        QFETCH(int, shown);
        auto avenue = [](const QString &id, const QString &name) {
            QList<PlaceSuggestion> list;
            for (int i = 0; i < 3; ++i)
                list << suggestion(QStringLiteral("%1-%2").arg(id).arg(i),
                                   QStringLiteral("Av. José %1 %2, Miraflores").arg(name).arg(100 * (i + 1)));
            return list;
        };
        FakePlaces places;
        places.answer = larcoPlaces();
        places.answers = {{QStringLiteral("Av. Jose"), avenue(QStringLiteral("larco"), QStringLiteral("Larco"))},
                          {QStringLiteral("Av. Jose P"), avenue(QStringLiteral("pardo"), QStringLiteral("Pardo"))},
                          {QStringLiteral("Nowhere"), {}}};
        places.holding = true;
        Gallery::Window window;
        auto *page = new Page(QStringLiteral("Evento"));
        auto *field = new AddressField(QStringLiteral("Lugar"), {}, places.lookups(), page);
        page->body()->addWidget(field);
        auto *next = new TextField(QStringLiteral("Nota"), page);
        page->body()->addWidget(next);
        window.show(page);
        letLayoutsRun();
        WindowInput::click(field->edit());
        QVERIFY(field->edit()->hasFocus());

        QWidget *keys = page->window();
        for (const QString &step : std::as_const(steps)) {
            const QString verb = step.section(u' ', 0, 0);
            if (verb == u"type") {
                WindowInput::type(keys, step.section(u' ', 1));
                // A change of text ends the walk.
                QCOMPARE(field->highlighted(), -1);
            } else if (verb == u"asked") {
                QTRY_VERIFY(!places.held.isEmpty() && places.asked.last() == field->text().trimmed());
            } else if (verb == u"answer") {
                places.answerHeld();
            } else if (verb == u"walk" || verb == u"down") {
                WindowInput::key(keys, Qt::Key_Down);
                if (verb == u"walk")
                    QVERIFY(field->highlighted() >= 0);
            } else if (verb == u"enter") {
                WindowInput::key(keys, Qt::Key_Return);
            } else if (verb == u"tab") {
                WindowInput::key(keys, Qt::Key_Tab);
            }
        }
        // A pick's place, and what it fills in, come after the key.
        letLayoutsRun();
        QCOMPARE(places.detailIds.join(u','), picked);
        QCOMPARE(field->text(), text);
        QCOMPARE(field->suggestions().size(), shown);
        if (!focus.isEmpty()) {
            const QHash<const QWidget *, QString> names{
                {field->edit(), QStringLiteral("field")},
                {field->findChild<QWidget *>(QStringLiteral("useMyLocation")), QStringLiteral("button")},
                {next->edit(), QStringLiteral("next")}};
            QCOMPARE(names.value(QApplication::focusWidget(), QStringLiteral("elsewhere")), focus);
        }
    }

    // Use my location: services off show their text and keep the field; an
    // empty address still hands over the point; a found one fills the field.
    void addressUseMyLocation() {
        FakePlaces places;
        FakeLocation location;
        location.result = {std::nullopt, DeviceLocation::Failure::ServicesOff};
        AddressField field(QStringLiteral("Dirección"), {}, places.lookups(), nullptr, &location);
        QSignalSpy picked(&field, &AddressField::placePicked);
        field.setText(QStringLiteral("Mi casa"));
        auto *button = field.findChild<QAbstractButton *>(QStringLiteral("useMyLocation"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!field.isLocating());
        QCOMPARE(field.error(), QStringLiteral("Prende la ubicación de la computadora e inténtalo de nuevo."));
        QCOMPARE(field.text(), QStringLiteral("Mi casa"));

        location.result = {std::nullopt, DeviceLocation::Failure::Other};
        field.useMyLocation();
        QTRY_VERIFY(!field.isLocating());
        QCOMPARE(field.error(), QStringLiteral("Sin permiso de ubicación no se puede leer dónde estás."));

        location.result = {GeoPoint{-12.1, -77.0}, DeviceLocation::Failure::Other};
        places.reverse = PlaceDetail{QString(), -12.1, -77.0};
        field.useMyLocation();
        QVERIFY(field.isLocating());
        QVERIFY(field.error().isEmpty());
        QTRY_COMPARE(picked.size(), 1);
        QCOMPARE(field.text(), QStringLiteral("Mi casa"));
        QCOMPARE(picked.last().first().value<PlaceDetail>().lng, std::optional<double>(-77.0));

        places.reverse = PlaceDetail{QStringLiteral("Jr. Grau 155, Barranco"), -12.1, -77.0};
        field.useMyLocation();
        QTRY_COMPARE(picked.size(), 2);
        QCOMPARE(field.text(), QStringLiteral("Jr. Grau 155, Barranco"));
        QTest::qWait(AddressField::kDebounceMs + 100);
        QVERIFY(places.asked.isEmpty());
    }

    // The system's own position source: where none can give a position (no
    // plugin, or geoclue without its service, as on a build machine) the
    // services-off text shows at once.
    void addressSystemLocation() {
        std::unique_ptr<QGeoPositionInfoSource> probe(QGeoPositionInfoSource::createDefaultSource(nullptr));
        if (probe && probe->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods)
            QSKIP("this machine has a working position source");
        AddressField field(QStringLiteral("Dirección"), {}, PlaceLookups{});
        field.setText(QStringLiteral("Mi casa"));
        field.useMyLocation();
        QTRY_VERIFY_WITH_TIMEOUT(!field.isLocating(), 2000);
        QCOMPARE(field.error(), QStringLiteral("Prende la ubicación de la computadora e inténtalo de nuevo."));
        QCOMPARE(field.text(), QStringLiteral("Mi casa"));
    }

    // The field takes one paragraph of at most 400 characters.
    void addressLimits() {
        AddressField field(QStringLiteral("Dirección"), {}, PlaceLookups{});
        field.edit()->setPlainText(QString(450, u'a'));
        QCOMPARE(field.text().size(), 400);
        field.edit()->setPlainText(QStringLiteral("Calle 1\nLima"));
        QCOMPARE(field.text(), QStringLiteral("Calle 1 Lima"));
    }

    // The stand-in server's place lookups: suggestions, a place's point and
    // the address nearest to a point.
    void placesEndpoints() {
        ServerFixture fixture;
        const ServerFixture::Account account = fixture.signUp();
        QVERIFY(!account.token.isEmpty());
        const auto suggest = fixture.call("GET", QStringLiteral("/api/places/suggest?q=larco&lang=es&lat=-12.13&lng=-77.03"), {},
                                          account.token, account.bookId);
        QCOMPARE(suggest.status, 200);
        const QJsonArray items = suggest.json.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 2);
        // The nearer of the two comes first.
        QCOMPARE(items[0].toObject().value(QStringLiteral("main")).toString(), QStringLiteral("Av. José Larco 1150"));
        QCOMPARE(items[0].toObject().value(QStringLiteral("secondary")).toString(),
                 QStringLiteral("Miraflores, Lima, Perú"));
        // A wildcard typed by the user is matched literally.
        QCOMPARE(fixture.call("GET", QStringLiteral("/api/places/suggest?q=%25%25%25&lang=es"), {}, account.token)
                     .json.value(QStringLiteral("items")).toArray().size(),
                 0);
        const QString id = items[0].toObject().value(QStringLiteral("id")).toString();
        const auto detail =
            fixture.call("GET", QStringLiteral("/api/places/detail?id=") + id + QStringLiteral("&lang=en"), {}, account.token);
        QCOMPARE(detail.status, 200);
        QCOMPARE(detail.json.value(QStringLiteral("address")).toString(),
                 QStringLiteral("Av. José Larco 1150, Miraflores, Lima, Peru"));
        QVERIFY(detail.json.value(QStringLiteral("lat")).isDouble());
        // The app asks for a point without a language: the address comes in
        // the signed-in user's, as the suggestion it was picked from.
        const ServerFixture::Account english = fixture.signUp();
        QCOMPARE(fixture.call("PATCH", QStringLiteral("/api/profile"), {{"locale", "en"}}, english.token).status, 200);
        const struct {
            QString token, query, address;
        } details[] = {
            {english.token, {}, QStringLiteral("Av. José Larco 1150, Miraflores, Lima, Peru")},
            {english.token, QStringLiteral("&lang=es"), QStringLiteral("Av. José Larco 1150, Miraflores, Lima, Perú")},
            {account.token, {}, QStringLiteral("Av. José Larco 1150, Miraflores, Lima, Perú")},
        };
        for (const auto &asked : details)
            QCOMPARE(fixture.call("GET", QStringLiteral("/api/places/detail?id=") + id + asked.query, {}, asked.token)
                         .json.value(QStringLiteral("address"))
                         .toString(),
                     asked.address);
        QCOMPARE(fixture.call("GET", QStringLiteral("/api/places/detail?id=nowhere"), {}, account.token).status, 404);
        const auto reverse =
            fixture.call("GET", QStringLiteral("/api/places/reverse?lat=-12.1491&lng=-77.0216&lang=es"), {}, account.token);
        QCOMPARE(reverse.status, 200);
        QCOMPARE(reverse.json.value(QStringLiteral("address")).toString(),
                 QStringLiteral("Jr. Grau 155, Barranco, Lima, Perú"));
        QCOMPARE(reverse.json.value(QStringLiteral("lat")).toDouble(), -12.1491);
        QCOMPARE(fixture.call("GET", QStringLiteral("/api/places/reverse?lat=0&lng=0&lang=es"), {}, account.token).status,
                 404);
        QCOMPARE(fixture.call("GET", QStringLiteral("/api/places/suggest?q=larco")).status, 401);
    }

    // The location sheet: the empty search at once, then one search per
    // settled new text; a repeated text is not sent again; a failure keeps the list.
    void locationPicker() {
        QStringList asked;
        bool fail = false;
        LocationsFetch fetch = [&](const QString &q, QObject *ctx, std::function<void(const std::optional<QStringList> &)> done) {
            asked << q;
            const bool failing = fail;
            QTimer::singleShot(0, ctx, [done, q, failing] {
                if (failing)
                    done(std::nullopt);
                else
                    done(QStringList{QStringLiteral("Miraflores ") + q, QStringLiteral("Barranco")});
            });
        };
        LocationPickerSheet sheet(fetch);
        sheet.show();
        QCOMPARE(asked, QStringList{QString()});
        QVERIFY(sheet.isLoading());
        QTRY_VERIFY(!sheet.isLoading());
        QCOMPARE(sheet.locations().size(), 2);

        QTest::keyClicks(sheet.searchEdit(), QStringLiteral("Mira"));
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(asked.last(), QStringLiteral("Mira"));
        QTest::keyClicks(sheet.searchEdit(), QStringLiteral(" "));
        QTest::keyClick(sheet.searchEdit(), Qt::Key_Backspace);
        QTest::qWait(LocationPickerSheet::kDebounceMs + 100);
        QCOMPARE(asked.size(), 2);

        fail = true;
        QTest::keyClicks(sheet.searchEdit(), QStringLiteral("x"));
        QTRY_COMPARE(asked.size(), 3);
        QTRY_VERIFY(!sheet.isLoading());
        QCOMPARE(sheet.locations().first(), QStringLiteral("Miraflores Mira"));

        fail = false;
        QTest::mouseClick(sheet.findChild<QAbstractButton *>(QStringLiteral("locationSearchClear")), Qt::LeftButton);
        QTRY_COMPARE(asked.size(), 4);
        QCOMPARE(asked.last(), QString());
    }

    // Through the navigator: a tapped row is the answer; dismissing answers nothing.
    void locationPickerResult() {
        Gallery::Window window;
        window.show(new QWidget);
        LocationsFetch fetch = [](const QString &, QObject *, std::function<void(const std::optional<QStringList> &)> done) {
            done(QStringList{QStringLiteral("Parque Kennedy"), QStringLiteral("Barranco")});
        };
        std::optional<std::optional<QString>> result;
        LocationPickerSheet::pick(window.navigator()->currentPage(), fetch, nullptr,
                                  [&](std::optional<QString> r) { result = r; });
        letLayoutsRun();
        auto *row = window.navigator()->findChild<QAbstractButton *>(QStringLiteral("location_1"));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<QString>(QStringLiteral("Barranco")));

        result.reset();
        LocationPickerSheet::pick(window.navigator()->currentPage(), fetch, nullptr,
                                  [&](std::optional<QString> r) { result = r; });
        letLayoutsRun();
        window.navigator()->pop();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<QString>());
    }

    // Dictated words follow what the field held, with exactly one space, and
    // each result replaces the last reading.
    void dictationPrefix_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty") << "" << "uno dos tres cuatro";
        QTest::newRow("trailing space") << "Compré pan " << "Compré pan uno dos tres cuatro";
        QTest::newRow("no space") << "Compré pan" << "Compré pan uno dos tres cuatro";
        QTest::newRow("only blanks") << "   " << "uno dos tres cuatro";
    }
    void dictationPrefix() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        TestRecognizer recognizer;
        QLineEdit field(before);
        DictateButton button(&field, true, nullptr, &recognizer);
        QCOMPARE(button.isAvailable(), std::optional<bool>(true));
        QTest::mouseClick(button.findChild<QAbstractButton *>(QStringLiteral("dictatePill")), Qt::LeftButton);
        QVERIFY(button.isListening());
        QCOMPARE(recognizer.options.languageCode, QStringLiteral("es"));
        QCOMPARE(recognizer.options.pauseForSeconds, 120);
        QCOMPARE(recognizer.options.listenForSeconds, 300);
        recognizer.say(QStringLiteral("uno"));
        recognizer.say(QStringLiteral("uno dos"));
        recognizer.say(QStringLiteral("uno dos tres cuatro"));
        QCOMPARE(field.text(), after);
        QCOMPARE(field.cursorPosition(), int(after.size()));
        QTest::mouseClick(button.findChild<QAbstractButton *>(QStringLiteral("dictatePill")), Qt::LeftButton);
        QVERIFY(!button.isListening());
        QCOMPARE(recognizer.stops, 1);
    }

    // The pills: hidden without recognition, inert while disabled, the clear
    // pill only for real text; clearing while listening stops and a late result lands after no prefix.
    void dictationPills() {
        TestRecognizer none;
        none.available = false;
        QPlainTextEdit plain;
        DictateButton hidden(&plain, true, nullptr, &none);
        QVERIFY(hidden.findChild<QAbstractButton *>(QStringLiteral("dictatePill"))->isHidden());

        TestRecognizer recognizer;
        QLineEdit field(QStringLiteral("   "));
        DictateButton button(&field, false, nullptr, &recognizer);
        auto *main = button.findChild<QAbstractButton *>(QStringLiteral("dictatePill"));
        auto *clear = button.findChild<QAbstractButton *>(QStringLiteral("dictateClear"));
        QVERIFY(!main->isHidden());
        QVERIFY(clear->isHidden());
        QTest::mouseClick(main, Qt::LeftButton);
        QVERIFY(!button.isListening());

        button.setActive(true);
        field.setText(QStringLiteral("Hola"));
        QVERIFY(!clear->isHidden());
        QTest::mouseClick(main, Qt::LeftButton);
        QCOMPARE(main->text(), QStringLiteral("Escuchando…"));
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(!button.isListening());
        QCOMPARE(recognizer.stops, 1);
        QVERIFY(field.text().isEmpty());
        recognizer.say(QStringLiteral("tarde"));
        QCOMPARE(field.text(), QStringLiteral("tarde"));

        // The recogniser's own end and an error end listening; the text stays.
        QTest::mouseClick(main, Qt::LeftButton);
        QVERIFY(button.isListening());
        emit recognizer.statusChanged(QStringLiteral("listening"));
        QVERIFY(button.isListening());
        emit recognizer.statusChanged(QStringLiteral("done"));
        QVERIFY(!button.isListening());
        QTest::mouseClick(main, Qt::LeftButton);
        recognizer.say(QStringLiteral("más"));
        emit recognizer.errorOccurred(QStringLiteral("network"));
        QVERIFY(!button.isListening());
        QCOMPARE(field.text(), QStringLiteral("tarde más"));
    }

    // This system has no speech engine for both languages: the pills stay hidden.
    void dictationUnavailableHere() {
        QLineEdit field;
        DictateButton button(&field);
        QTRY_COMPARE(button.isAvailable(), std::optional<bool>(false));
        QVERIFY(button.findChild<QAbstractButton *>(QStringLiteral("dictatePill"))->isHidden());
    }

    // The photo field: busy disables every action and shows progress; the
    // removal action needs a photo and a handler; the gallery action asks for the gallery.
    void photoField() {
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        CatalogPhotoField field(nullptr, &cache);
        std::optional<PickSource> asked;
        int removed = 0;
        field.setOnPick([&](PickSource s) { asked = s; });
        field.show();
        auto *gallery = field.findChild<QAbstractButton *>(QStringLiteral("photoGallery"));
        auto *remove = field.findChild<QAbstractButton *>(QStringLiteral("photoRemove"));
        QCOMPARE(bool(field.findChild<QAbstractButton *>(QStringLiteral("photoCamera"))), ImagePicker::hasCamera());
        QCOMPARE(field.preview(), CatalogPhotoField::Preview::Empty);
        QVERIFY(remove->isHidden());
        QTest::mouseClick(gallery, Qt::LeftButton);
        QCOMPARE(asked, std::optional<PickSource>(PickSource::Gallery));

        const QString local = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(QImage::fromData(pngBytes(20, 10, Qt::red), "PNG").save(local));
        field.setLocalPath(local);
        QCOMPARE(field.preview(), CatalogPhotoField::Preview::Local);
        QVERIFY(!remove->isHidden());
        QVERIFY(!remove->isEnabled());
        field.setOnRemove([&] { ++removed; });
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(removed, 1);

        field.setBusy(true);
        QCOMPARE(field.preview(), CatalogPhotoField::Preview::Busy);
        QVERIFY(!gallery->isEnabled());
        QVERIFY(!remove->isEnabled());
        asked.reset();
        QTest::mouseClick(gallery, Qt::LeftButton);
        QVERIFY(!asked);
    }

    // The pick-source sheet answers the tapped row, offers the file row only
    // when named, and answers nothing when dismissed.
    void pickSourceSheet() {
        Gallery::Window window;
        window.show(new QWidget);
        QWidget *page = window.navigator()->currentPage();
        std::optional<std::optional<PickSource>> result;
        auto done = [&](std::optional<PickSource> r) { result = r; };
        showPickSourceSheet(page, {QStringLiteral("Cámara"), QStringLiteral("Galería"), QStringLiteral("Adjuntar"),
                                   QStringLiteral("Archivo"), std::nullopt},
                            nullptr, done);
        letLayoutsRun();
        QVERIFY(!window.navigator()->findChild<QAbstractButton *>(QStringLiteral("pickRemove")));
        QTest::mouseClick(window.navigator()->findChild<QAbstractButton *>(QStringLiteral("pickFile")), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<PickSource>(PickSource::File));

        result.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        showPickSourceSheet(page, {QStringLiteral("Cámara"), QStringLiteral("Galería"), QStringLiteral("Adjuntar")},
                            nullptr, done);
        letLayoutsRun();
        QVERIFY(!window.navigator()->findChild<QAbstractButton *>(QStringLiteral("pickFile")));
        window.navigator()->pop();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<PickSource>());
    }

    // The picture dialog opens in the user's Pictures folder as the desktop names it, and
    // speaks the app's language in Qt's own texts.
    void pictureDialogFolderAndLanguage() {
        QTemporaryDir home;
        const QString fotos = home.filePath(QStringLiteral("Fotos"));
        QVERIFY(QDir().mkpath(fotos));
        QFile dirs(home.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + fotos.toUtf8() + "\"\n");
        dirs.close();
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        QCOMPARE(UserFolders::pictures(), fotos);

        QtTexts::follow();
        LocaleController::instance().setCode(QStringLiteral("es"));
        QWidget parent;
        parent.resize(600, 500);
        parent.show();
        bool answered = false;
        ImagePicker::pickFromGallery(&parent, {1200, 70}, &parent, [&](std::optional<QString> path) {
            answered = true;
            QVERIFY(!path);
        });
        auto *dialog = parent.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(fotos).canonicalPath());
        auto *lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QStringLiteral("Ver en:"));
        dialog->reject();
        QTRY_VERIFY(answered);
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // A picked picture that fits the asked width is kept byte for byte (a
    // re-encoding once made a small receipt unreadable); a wider one is scaled
    // down to that width as JPEG; a format the app does not keep is stored
    // without loss; a file that is not a picture gives nothing.
    void imagePickerPrepare_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sameBytes");
        QTest::addColumn<QByteArray>("outFormat");
        QTest::addColumn<QSize>("outSize");
        QTest::newRow("small png") << QByteArray("PNG") << QSize(300, 100) << true << QByteArray("png") << QSize(300, 100);
        QTest::newRow("small jpeg") << QByteArray("JPEG") << QSize(640, 480) << true << QByteArray("jpeg") << QSize(640, 480);
        QTest::newRow("exactly the width") << QByteArray("JPEG") << QSize(1200, 300) << true << QByteArray("jpeg") << QSize(1200, 300);
        QTest::newRow("wide png") << QByteArray("PNG") << QSize(3000, 1000) << false << QByteArray("jpeg") << QSize(1200, 400);
        QTest::newRow("wide jpeg") << QByteArray("JPEG") << QSize(2400, 600) << false << QByteArray("jpeg") << QSize(1200, 300);
        QTest::newRow("small bmp") << QByteArray("BMP") << QSize(200, 100) << false << QByteArray("png") << QSize(200, 100);
    }
    void imagePickerPrepare() {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(bool, sameBytes);
        QFETCH(QByteArray, outFormat);
        QFETCH(QSize, outSize);
        QTemporaryDir dir;
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(QRect(QPoint(10, 10), size / 3), Qt::darkBlue);
        const QString source = dir.filePath(QStringLiteral("receipt.") + QString::fromLatin1(format).toLower());
        QVERIFY(picture.save(source, format.constData(), 95));
        const QByteArray original = readAll(source);

        const auto prepared = ImagePicker::prepare(source, {1200, 70});
        QVERIFY(prepared);
        QCOMPARE(readAll(*prepared) == original, sameBytes);
        QCOMPARE(QImageReader(*prepared).format(), outFormat);
        QCOMPARE(QImage(*prepared).size(), outSize);
        QCOMPARE(readAll(source), original);
        QVERIFY(AddTransactionScreen::looksLikeImage(QFileInfo(*prepared).fileName()));
        // A copy in the app's owner-only folder, not in the shared temp folder.
        QCOMPARE(QFileInfo(*prepared).path(), ImagePicker::privateFolder());
        QVERIFY(QFileInfo(*prepared).absolutePath() != QDir(QDir::tempPath()).absolutePath());
        QVERIFY(ownerOnly(ImagePicker::privateFolder()));
        QVERIFY(ownerOnly(*prepared));
    }
    void imagePickerRefusesWhatIsNoPicture() {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("note.png"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        QVERIFY(!ImagePicker::prepare(text, {1200, 70}));
    }

    // The scratch folder lives in the app's data folder; the first use in a
    // run empties what a killed run left there, whatever its mode, and makes
    // the folder owner-only; clear() empties it again.
    void scratchFolderStartsEmpty() {
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(ImagePicker::privateFolder().startsWith(appData + u'/'));

        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/nested")));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        for (const QString &name : {QStringLiteral("left.jpg"), QStringLiteral(".hidden"), QStringLiteral("nested/deep.png")}) {
            QFile left(folder + u'/' + name);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("left by a killed run");
        }
        ScratchFolder::setLocationForTests(folder);
        const QString path = ImagePicker::privateFolder();
        QCOMPARE(path, folder);
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(ownerOnly(folder));

        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("p.png"))));
        const auto prepared = ImagePicker::prepare(dir.filePath(QStringLiteral("p.png")), {});
        QVERIFY(prepared && QFile::exists(*prepared));
        QCOMPARE(ImagePicker::privateFolder(), folder);
        QVERIFY(QFile::exists(*prepared)); // only the first use in a run empties it
        ScratchFolder::clear();
        QVERIFY(!QFile::exists(*prepared));
        QVERIFY(QFileInfo(folder).isDir());
        ScratchFolder::setLocationForTests({});
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
