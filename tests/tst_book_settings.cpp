// The active book's settings against the stand-in server: the form as an admin
// and as a member sees it, saving, the colour preview and its undoing, the
// logo, the shop location, and deleting the book, driven as a user would.
#include "support/app_session.h"
#include "support/failed_check.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/db.h"
#include "core/preferences.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "platform/device_location.h"
#include "screens/books/business_type_picker.h"
#include "screens/books/issue_to_track_delete_sheet.h"
#include "screens/books/issue_to_track_settings_screen.h"
#include "screens/books/settings_parts.h"
#include "screens/routes/book_routes.h"
#include "shell/api_place_lookups.h"
#include "ui/address_field.h"
#include "ui/image_cache.h"
#include "ui/kit/button.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/field_button.h"
#include "ui/kit/text_field.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QBuffer>
#include <QScrollArea>
#include <QScrollBar>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

} // namespace

// The settings screen as the app opens it: pushed over a first page, with
// its result caught, and what a test needs around it.
namespace settings {

struct Opened {
    IssueToTrackSettingsScreen *screen = nullptr;
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
};

Opened open(Gallery::Window &window) {
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("firstPage"));
    window.show(first);
    Opened opened;
    opened.screen = new IssueToTrackSettingsScreen(AppSession::api(), AppSession::session());
    auto result = opened.result;
    window.navigator()->push(opened.screen, first, [result](const QVariant &r) { *result = r; });
    letLayoutsRun();
    return opened;
}

void click(QWidget *screen, const QString &name) {
    auto *w = screen->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QVERIFY2(w->isVisibleTo(screen), qPrintable(name));
    QTest::mouseClick(w, Qt::LeftButton);
}

QString snack(Gallery::Window &window) {
    const QList<Toast *> toasts = window.navigator()->findChildren<Toast *>();
    return toasts.isEmpty() ? QString() : toasts.last()->message();
}

// Answers the picture dialog the screen opened: picks path, or cancels when empty.
bool answerPicker(QWidget *screen, const QString &path) {
    QFileDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            dialog = screen->findChild<QFileDialog *>();
            return dialog && dialog->isVisible();
        }, 3000))
        return false;
    if (path.isEmpty()) {
        dialog->reject();
    } else {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    }
    return true;
}

// A position source that answers as told, on the next turn of the event loop.
class TestLocation : public DeviceLocation {
public:
    Result answer{GeoPoint{-12.0463741, -77.0427934}, Failure::Other};
    int asked = 0;
    void currentPosition(QObject *context, Done done) override {
        ++asked;
        QPointer<QObject> guard(context);
        const Result r = answer;
        QTimer::singleShot(0, [guard, done, r] {
            if (guard)
                done(r);
        });
    }
};

// Reloads the client's books after the server changed them directly.
bool refreshBooks() {
    auto done = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
        return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
    });
    return done && done->ok();
}

} // namespace settings

// The deletion flow as the settings screen starts it: a first page (where the
// chooser sits), a page standing for the settings screen, and the sheet.
namespace deletion {

IssueToTrackDeleteSheet *open(Gallery::Window &window, const QString &name) {
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("firstPage"));
    window.show(first);
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("settingsPage"));
    window.navigator()->push(settings);
    IssueToTrackDeleteSheet::confirmDelete(AppSession::api(), settings, name);
    return qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
}

Button *button(IssueToTrackDeleteSheet *sheet, const char *name) {
    return sheet->findChild<Button *>(QString::fromLatin1(name));
}

void typeName(IssueToTrackDeleteSheet *sheet, const QString &text) {
    auto *edit = sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookConfirmName"));
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Types the name, asks for the code and waits for the code step.
bool reachCodeStep(IssueToTrackDeleteSheet *sheet) {
    typeName(sheet, sheet->name());
    QTest::mouseClick(button(sheet, "deleteBookSendCode"), Qt::LeftButton);
    return QTest::qWaitFor([sheet] { return sheet->step() == IssueToTrackDeleteSheet::Step::Code && !sheet->isBusy(); },
                           5000);
}

void typeCodeAndDelete(IssueToTrackDeleteSheet *sheet, const QString &code) {
    auto *edit = sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode"));
    edit->clear();
    QTest::keyClicks(edit, code);
    QTest::mouseClick(button(sheet, "deleteBookConfirm"), Qt::LeftButton);
}

QString snackText(Navigator *navigator) {
    const QList<Toast *> toasts = navigator->findChildren<Toast *>();
    return toasts.isEmpty() ? QString() : toasts.last()->message();
}

// A six-digit code that is not the given one.
QString otherCode(const QString &code) {
    return code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
}

bool holdsBook(qint64 id) {
    for (const IssueToTrack &b : ApiService::instance().session().issuesToTrack())
        if (b.id == id)
            return true;
    return false;
}

} // namespace deletion

class TestBookSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_account;

    // A fresh account with one book (and a second one, so the first may be
    // deleted), signed in with the app's client; the first book is active.
    bool makeAccount(const QString &name = QStringLiteral("Bodega Rosa")) {
        m_account = m_server->signUp(name, QStringLiteral("PEN"));
        if (m_account.token.isEmpty())
            return false;
        if (!m_server->createBook(m_account.token, QStringLiteral("Casa")))
            return false;
        if (!AppSession::signIn(*m_server, m_account.email, m_account.password))
            return false;
        ApiService::instance().session().setActiveIssueToTrack(m_account.bookId);
        return true;
    }

    // The book as the server holds it.
    QJsonObject bookOnServer(qint64 bookId) {
        const auto answer = m_server->call("GET", QStringLiteral("/api/issues-to-track"), {}, m_account.token);
        for (const QJsonValue &v : answer.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == bookId)
                return v.toObject();
        return {};
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("es"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
    }
    void cleanup() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        LocaleController::instance().setCode(QStringLiteral("es"));
        Theme::instance().applyPalette(QStringLiteral("green"));
    }
    // An admin sees the book as stored (texts, chosen tiles, a zone outside the list as the last
    // item) with every action; saving untouched sends the loaded zone and currency and the
    // identity texts that the kind and country hide.
    void adminView() {
        QVERIFY(makeAccount());
        const auto patched = m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                                            {{QStringLiteral("kind"), QStringLiteral("company")},
                                             {QStringLiteral("businessName"), QStringLiteral("Rosa SAC")},
                                             {QStringLiteral("taxId"), QStringLiteral("20123456786")},
                                             {QStringLiteral("timezone"), QStringLiteral("Asia/Tokyo")},
                                             {QStringLiteral("currency"), QStringLiteral("ARS")}},
                                            m_account.token, m_account.bookId);
        QCOMPARE(patched.status, 200);
        QVERIFY(settings::refreshBooks());
        Gallery::Window window;
        auto opened = settings::open(window);
        IssueToTrackSettingsScreen *screen = opened.screen;
        QVERIFY(!screen->isReadOnly());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("memberNotice"))->isVisible());
        for (const char *name : {"saveButton", "logoButton", "locationButton", "deleteBookButton"})
            QVERIFY2(screen->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(), name);
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(), QStringLiteral("Bodega Rosa"));
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("businessNameEdit"))->text(), QStringLiteral("Rosa SAC"));
        QVERIFY(screen->findChild<ChoiceTile *>(QStringLiteral("country_PE"))->isChosen());
        QVERIFY(screen->findChild<ChoiceTile *>(QStringLiteral("kind_company"))->isChosen());
        for (auto *tile : screen->findChildren<ChoiceTile *>())
            QVERIFY2(!tile->objectName().startsWith(QLatin1String("currency_")) || !tile->isChosen(),
                     qPrintable(tile->objectName()));
        auto *zones = screen->findChild<QComboBox *>(QStringLiteral("timezoneBox"));
        QCOMPARE(zones->count(), 18);
        QCOMPARE(zones->currentText(), QStringLiteral("Asia/Tokyo"));
        QCOMPARE(zones->itemText(0), QStringLiteral("Lima · Perú (GMT−5)"));
        // The United States' own zones follow Los Angeles, so a book there keeps its daylight saving.
        QStringList us;
        for (int i = zones->findData(QStringLiteral("America/Los_Angeles")) + 1; us.size() < 5; ++i)
            us << zones->itemData(i).toString() + u'=' + zones->itemText(i);
        QCOMPARE(us, QStringList({QStringLiteral("America/Chicago=Chicago · EE.UU. (GMT−6/−5)"),
                                  QStringLiteral("America/Denver=Denver · EE.UU. (GMT−7/−6)"),
                                  QStringLiteral("America/Phoenix=Phoenix · EE.UU. (GMT−7)"),
                                  QStringLiteral("America/Anchorage=Anchorage · EE.UU. (GMT−9/−8)"),
                                  QStringLiteral("Pacific/Honolulu=Honolulu · EE.UU. (GMT−10)")}));

        // US and personal: the owner's document leaves the form, the company texts stay loaded.
        settings::click(screen, QStringLiteral("country_US"));
        settings::click(screen, QStringLiteral("kind_personal"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("ownerNameEditField"))->isVisible());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("ownerDniEditField"))->isVisible());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("businessNameEditField"))->isVisible());
        settings::click(screen, QStringLiteral("saveButton"));
        QTRY_VERIFY(opened.result->has_value());
        QCOMPARE(opened.result->value(), QVariant(true));
        const QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("timezone")).toString(), QStringLiteral("Asia/Tokyo"));
        QCOMPARE(book.value(QStringLiteral("currency")).toString(), QStringLiteral("ARS"));
        QCOMPARE(book.value(QStringLiteral("businessName")).toString(), QStringLiteral("Rosa SAC"));
        QCOMPARE(book.value(QStringLiteral("taxId")).toString(), QStringLiteral("20123456786"));
        QCOMPARE(book.value(QStringLiteral("kind")).toString(), QStringLiteral("personal"));
        QCOMPARE(book.value(QStringLiteral("country")).toString(), QStringLiteral("US"));
        QVERIFY(book.value(QStringLiteral("latitude")).isNull());
    }

    // Pairs and tile lists go two to a line from 600 pixels wide, one to a line below.
    void widthRules_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("phone") << Gallery::kPhone << false;
        QTest::newRow("desktop") << Gallery::kDesktop << true;
    }
    void widthRules() {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QVERIFY(makeAccount());
        Gallery::Window window(size);
        IssueToTrackSettingsScreen *screen = settings::open(window).screen;
        QCOMPARE(screen->isWide(), wide);
        auto y = [screen](const char *name) { return screen->findChild<QWidget *>(QString::fromLatin1(name))->y(); };
        QCOMPARE(y("country_PE") == y("country_US"), wide);
        QCOMPARE(y("currency_PEN") == y("currency_USD"), wide);
        QCOMPARE(y("ownerNameEditField") == y("ownerDniEditField"), wide);
        QCOMPARE(y("kind_personal"), y("kind_company"));
        QVERIFY(y("country_XX") > y("country_PE"));
    }

    // Saving sends the edited form and closes with true: the name trimmed, the chosen tiles, the
    // colour (already on the app), the zone and the trade switch; an empty name is refused first.
    void saveSendsForm() {
        QVERIFY(makeAccount());
        Gallery::Window window;
        auto opened = settings::open(window);
        IssueToTrackSettingsScreen *screen = opened.screen;
        auto *name = screen->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        name->clear();
        QTest::keyClicks(name, QStringLiteral("   "));
        settings::click(screen, QStringLiteral("saveButton"));
        QCOMPARE(settings::snack(window), QStringLiteral("El nombre del asunto a controlar no puede estar vacío."));
        QVERIFY(!screen->isSaving());

        QTest::keyClicks(name, QStringLiteral("Bodega Rosa 2  "));
        settings::click(screen, QStringLiteral("country_US"));
        settings::click(screen, QStringLiteral("kind_company"));
        settings::click(screen, QStringLiteral("currency_USD"));
        settings::click(screen, QStringLiteral("swatch_purple"));
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("purple"));
        settings::click(screen, QStringLiteral("tradeSwitch"));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("tradeBox"))->isVisible());
        auto *zones = screen->findChild<QComboBox *>(QStringLiteral("timezoneBox"));
        const int chicago = zones->findData(QStringLiteral("America/Chicago"));
        zones->setCurrentIndex(chicago);
        emit zones->activated(chicago);
        settings::click(screen, QStringLiteral("saveButton"));
        QTRY_VERIFY(opened.result->has_value());
        QCOMPARE(opened.result->value(), QVariant(true));
        const QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("name")).toString(), QStringLiteral("Bodega Rosa 2"));
        QCOMPARE(book.value(QStringLiteral("country")).toString(), QStringLiteral("US"));
        QCOMPARE(book.value(QStringLiteral("kind")).toString(), QStringLiteral("company"));
        QCOMPARE(book.value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
        QCOMPARE(book.value(QStringLiteral("themeColor")).toString(), QStringLiteral("purple"));
        QCOMPARE(book.value(QStringLiteral("timezone")).toString(), QStringLiteral("America/Chicago"));
        QCOMPARE(book.value(QStringLiteral("hasBusiness")).toBool(), true);
        QCOMPARE(ApiService::instance().session().activeIssueToTrack()->name, QStringLiteral("Bodega Rosa 2"));
        QTRY_VERIFY(window.navigator()->depth() == 1);
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("purple"));
    }

    // A refused save brings the stored colour back on the app and the swatches, keeps the other
    // edits and says why; leaving with the back action also brings the stored colour back.
    void failedSaveRestoresColour() {
        QVERIFY(makeAccount());
        Gallery::Window window;
        auto opened = settings::open(window);
        IssueToTrackSettingsScreen *screen = opened.screen;
        settings::click(screen, QStringLiteral("swatch_red"));
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("red"));
        settings::click(screen, QStringLiteral("country_XX"));
        // The server takes names of at most 120 characters.
        screen->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QString(130, QLatin1Char('x')));
        settings::click(screen, QStringLiteral("saveButton"));
        QTRY_VERIFY(settings::snack(window).startsWith(
            QStringLiteral("No se pudo guardar la configuración del asunto a controlar.\n")));
        QVERIFY(!screen->isSaving());
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("green"));
        QCOMPARE(screen->theme(), QStringLiteral("green"));
        QVERIFY(screen->findChild<QAbstractButton *>(QStringLiteral("swatch_green"))->isChecked());
        QVERIFY(!screen->findChild<QAbstractButton *>(QStringLiteral("swatch_red"))->isChecked());
        QCOMPARE(screen->country(), QStringLiteral("XX"));
        QVERIFY(!opened.result->has_value());
        QCOMPARE(bookOnServer(m_account.bookId).value(QStringLiteral("themeColor")).toString(), QStringLiteral("green"));

        settings::click(screen, QStringLiteral("swatch_blue"));
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("blue"));
        QVERIFY(window.navigator()->pop());
        QTRY_COMPARE(Theme::instance().palette().name, QStringLiteral("green"));
        QVERIFY(opened.result->has_value() && !opened.result->value().isValid());
    }

    // A member who is not an admin sees the settings read-only, with no way to save, change the
    // logo or the location, or delete; the server refuses all of these from a member anyway.
    void memberView() {
        QVERIFY(makeAccount());
        const qint64 book = m_account.bookId;
        const auto member = m_server->signUp(QStringLiteral("Mi casa"));
        QVERIFY(!member.token.isEmpty());
        m_server->addMember(book, member.userId, false);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("name"), QStringLiteral("Mía")}},
                                member.token, book).status, 403);
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                                {{QStringLiteral("latitude"), 1.5}, {QStringLiteral("longitude"), 2.5}}, member.token, book)
                     .status, 403);
        QCOMPARE(m_server->upload(QStringLiteral("/api/issue-to-track/logo"),
                                  {ServerFixture::Part{"logo", "logo.png", png, "image/png"}}, member.token, book).status,
                 403);
        QCOMPARE(m_server->call("DELETE", QStringLiteral("/api/issue-to-track/logo"), {}, member.token, book).status, 403);
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("name"), QStringLiteral("Suya")}},
                                m_account.token, book).status, 200);

        QVERIFY(AppSession::signIn(*m_server, member.email, member.password));
        ApiService::instance().session().setActiveIssueToTrack(book);
        QVERIFY(!ApiService::instance().session().isAdmin());
        Gallery::Window window;
        IssueToTrackSettingsScreen *screen = settings::open(window).screen;
        QVERIFY(screen->isReadOnly());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("memberNotice"))->isVisible());
        for (const char *name : {"saveButton", "logoButton", "locationButton", "deleteBookButton", "removeLogoButton"})
            QVERIFY2(!screen->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(), name);
        QVERIFY(!screen->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->isEnabled());
        QVERIFY(!screen->findChild<QAbstractButton *>(QStringLiteral("swatch_red"))->isEnabled());
        screen->save();
        QVERIFY(!screen->isSaving());
        QCOMPARE(bookOnServer(book).value(QStringLiteral("name")).toString(), QStringLiteral("Suya"));
    }

    // The logo goes up and comes off at once: a cancelled picker sends nothing, each upload
    // changes the preview's address so the new picture shows, a removal brings the placeholder.
    void logoUploadAndRemoval() {
        QVERIFY(makeAccount());
        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setBackend(m_server->baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        ImageCache::setShared(&cache);
        const QString red = dir.filePath(QStringLiteral("red.png"));
        const QString blue = dir.filePath(QStringLiteral("blue.png"));
        QImage picture(320, 160, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(red));
        picture.fill(Qt::blue);
        QVERIFY(picture.save(blue));
        auto logoStatus = [this] {
            return m_server->call("GET", QStringLiteral("/api/issue-to-track/logo"), {}, m_account.token, m_account.bookId).status;
        };

        Gallery::Window window;
        IssueToTrackSettingsScreen *screen = settings::open(window).screen;
        auto *preview = screen->findChild<settings_detail::LogoPreview *>(QStringLiteral("logoPreview"));
        QCOMPARE(preview->state(), settings_detail::LogoPreview::State::None);
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("removeLogoButton"))->isVisible());
        settings::click(screen, QStringLiteral("logoButton"));
        QVERIFY(settings::answerPicker(screen, QString()));
        QTest::qWait(100);
        QVERIFY(!screen->hasLogo() && !screen->isLogoBusy());
        QCOMPARE(logoStatus(), 404);

        settings::click(screen, QStringLiteral("logoButton"));
        QVERIFY(settings::answerPicker(screen, red));
        QTRY_VERIFY(screen->hasLogo() && !screen->isLogoBusy());
        QCOMPARE(screen->logoVersion(), 1);
        QCOMPARE(logoStatus(), 200);
        QVERIFY(ApiService::instance().session().activeIssueToTrack()->hasLogo);
        QTRY_COMPARE(preview->state(), settings_detail::LogoPreview::State::Shown);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("removeLogoButton"))->isVisible());
        const QUrl first = preview->url();
        QCOMPARE(QUrlQuery(first).queryItemValue(QStringLiteral("issueToTrackId")), QString::number(m_account.bookId));

        settings::click(screen, QStringLiteral("logoButton"));
        QVERIFY(settings::answerPicker(screen, blue));
        QTRY_COMPARE(screen->logoVersion(), 2);
        QVERIFY(preview->url() != first);
        QTRY_COMPARE(preview->state(), settings_detail::LogoPreview::State::Shown);

        settings::click(screen, QStringLiteral("removeLogoButton"));
        QTRY_VERIFY(!screen->hasLogo() && !screen->isLogoBusy());
        QCOMPARE(screen->logoVersion(), 3);
        QCOMPARE(preview->state(), settings_detail::LogoPreview::State::None);
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("removeLogoButton"))->isVisible());
        QCOMPARE(logoStatus(), 404);
        ImageCache::setShared(nullptr);
    }

    // The shop location comes from the position source into the form, shown to six decimals and
    // saved at full precision; a refusal or switched-off location changes nothing and says why,
    // with the page where it was and the focus on the button; a cleared location is saved as nulls.
    void shopLocation() {
        QVERIFY(makeAccount());
        settings::TestLocation where;
        DeviceLocation::setShared(&where);
        {
            Gallery::Window window;
            auto opened = settings::open(window);
            IssueToTrackSettingsScreen *screen = opened.screen;
            auto *text = screen->findChild<QLabel *>(QStringLiteral("locationText"));
            QCOMPARE(text->text(), QStringLiteral("Sin ubicación"));
            auto *button = screen->findChild<QWidget *>(QStringLiteral("locationButton"));
            QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
            screen->scrollArea()->ensureWidgetVisible(button);
            const int at = bar->value();
            QVERIFY(at > 0);
            where.answer = {std::nullopt, DeviceLocation::Failure::Denied};
            settings::click(screen, QStringLiteral("locationButton"));
            QTRY_COMPARE(settings::snack(window), QStringLiteral("Sin permiso de ubicación no se puede leer dónde estás."));
            QCOMPARE(bar->value(), at);
            QTRY_COMPARE(QApplication::focusWidget(), button);
            QVERIFY(!screen->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->hasSelectedText());
            where.answer = {std::nullopt, DeviceLocation::Failure::ServicesOff};
            settings::click(screen, QStringLiteral("locationButton"));
            QTRY_COMPARE(settings::snack(window), QStringLiteral("Prende la ubicación de la computadora e inténtalo de nuevo."));
            QVERIFY(!screen->latitude() && !screen->isLocating());

            where.answer = {GeoPoint{-12.0463741, -77.0427934}, DeviceLocation::Failure::Other};
            settings::click(screen, QStringLiteral("locationButton"));
            QTRY_VERIFY(screen->latitude().has_value());
            QCOMPARE(text->text(), QStringLiteral("-12.046374, -77.042793"));
            settings::click(screen, QStringLiteral("saveButton"));
            QTRY_VERIFY(opened.result->has_value());
        }
        QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("latitude")).toDouble(), -12.0463741);
        QCOMPARE(book.value(QStringLiteral("longitude")).toDouble(), -77.0427934);
        {
            Gallery::Window window;
            auto opened = settings::open(window);
            QVERIFY(opened.screen->latitude().has_value());
            settings::click(opened.screen, QStringLiteral("clearLocationButton"));
            QCOMPARE(opened.screen->findChild<QLabel *>(QStringLiteral("locationText"))->text(), QStringLiteral("Sin ubicación"));
            settings::click(opened.screen, QStringLiteral("saveButton"));
            QTRY_VERIFY(opened.result->has_value());
        }
        book = bookOnServer(m_account.bookId);
        QVERIFY(book.value(QStringLiteral("latitude")).isNull());
        QVERIFY(book.value(QStringLiteral("longitude")).isNull());
        QCOMPARE(where.asked, 3);
        DeviceLocation::setShared(nullptr);
    }

    // A computer that cannot read its position places the shop by an address:
    // the stand-in's suggestion, clicked through the window as a mouse does,
    // gives the point, saved with the page.
    void shopLocationFromAddress() {
        QVERIFY(makeAccount());
        settings::TestLocation where;
        where.answer = {std::nullopt, DeviceLocation::Failure::ServicesOff};
        DeviceLocation::setShared(&where);
        const PlaceLookups before = PlaceLookups::shared();
        PlaceLookups::shared() = apiPlaceLookups(AppSession::api());
        {
            Gallery::Window window;
            auto opened = settings::open(window);
            IssueToTrackSettingsScreen *screen = opened.screen;
            auto *field = screen->findChild<AddressField *>(QStringLiteral("shopAddress"));
            QVERIFY(field && !field->isVisible());
            settings::click(screen, QStringLiteral("searchAddressButton"));
            QVERIFY(field->isVisible() && field->edit()->hasFocus());
            QTest::keyClicks(field->edit(), QStringLiteral("Larco 345"));
            QTRY_VERIFY(!field->suggestions().isEmpty());
            QAbstractButton *first = nullptr;
            QTRY_VERIFY((first = field->findChild<QAbstractButton *>(QStringLiteral("suggestion_0"))) &&
                        first->isVisible());
            WindowInput::bringIntoView(first);
            letLayoutsRun();
            WindowInput::click(first);
            QTRY_VERIFY(screen->latitude().has_value());
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("locationText"))->text(),
                     QStringLiteral("-12.121900, -77.029700"));
            // The pick lets go of the field, not of the page: Escape asks.
            WindowInput::key(screen->window(), Qt::Key_Escape);
            letLayoutsRun();
            QCOMPARE(leaveQuestionShown(window.navigator()),
                     QStringLiteral("¿Descartar los cambios de la configuración?"));
            answerLeaveQuestion(window.navigator(), false);
            letLayoutsRun();
            settings::click(screen, QStringLiteral("saveButton"));
            QTRY_VERIFY(opened.result->has_value());
        }
        const QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("latitude")).toDouble(), -12.1219);
        QCOMPARE(book.value(QStringLiteral("longitude")).toDouble(), -77.0297);
        QCOMPARE(where.asked, 0);
        PlaceLookups::shared() = before;
        DeviceLocation::setShared(nullptr);
    }

    // At 1200x800 with the shop's line at the window's bottom edge, "Search an address" brings
    // its field into view with the focus in it, and the stand-in's list into view as it opens;
    // a typed search alone changes no setting, so leaving asks nothing.
    void shopAddressSearchInView() {
        QVERIFY(makeAccount());
        const PlaceLookups before = PlaceLookups::shared();
        PlaceLookups::shared() = apiPlaceLookups(AppSession::api());
        {
            Gallery::Window window(QSize(1200, 800));
            auto opened = settings::open(window);
            IssueToTrackSettingsScreen *screen = opened.screen;
            QScrollArea *scroll = screen->scrollArea();
            auto *button = screen->findChild<QWidget *>(QStringLiteral("searchAddressButton"));
            scroll->ensureWidgetVisible(button, 0, 0);
            letLayoutsRun();
            const QRect view(scroll->viewport()->mapTo(screen->window(), QPoint()), scroll->viewport()->size());
            auto inView = [&](const QWidget *w) { return view.contains(WindowInput::placeOf(w)); };
            QVERIFY(inView(button));
            QVERIFY(view.bottom() - WindowInput::placeOf(button).bottom() < Metrics::kControlHeight);
            auto *field = screen->findChild<AddressField *>(QStringLiteral("shopAddress"));
            WindowInput::click(button);
            QVERIFY(field->isVisible() && field->edit()->hasFocus());
            QVERIFY(inView(field->edit()));
            WindowInput::type(screen->window(), QStringLiteral("Larco 345"));
            QTRY_VERIFY(!field->suggestions().isEmpty());
            auto *list = field->findChild<QWidget *>(QStringLiteral("addressSuggestions"));
            QTRY_VERIFY(list->isVisible() && inView(list));
            QVERIFY(!screen->latitude());

            WindowInput::key(screen->window(), Qt::Key_Escape);
            letLayoutsRun();
            QCOMPARE(leaveQuestionShown(window.navigator()), QString());
            QTRY_VERIFY(opened.result->has_value());
        }
        PlaceLookups::shared() = before;
    }

    // A Peruvian company's RUC is checked as the e-invoicing screen checks it: a wrong check
    // digit, ten digits or letters are refused with that screen's own text, and nothing is lost
    // (the form stays open with what was typed, the book on the server as it was); a right one
    // is saved.
    void companyRucChecked_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<QString>("refusal");
        const QString es = QStringLiteral("No se pudo guardar la configuración del asunto a controlar.\n"
                                          "El RUC tiene 11 dígitos y su dígito verificador debe cuadrar.");
        QTest::newRow("right") << "es" << "20601234565" << QString();
        QTest::newRow("wrong check digit") << "es" << "20601234567" << es;
        QTest::newRow("ten digits") << "es" << "2060123456" << es;
        QTest::newRow("letters") << "es" << "2060123456A" << es;
        QTest::newRow("wrong check digit, English")
            << "en" << "20601234567"
            << QStringLiteral("Could not save the issue to track settings.\n"
                              "A RUC has 11 digits, the last one a valid check digit.");
    }
    void companyRucChecked() {
        QFETCH(QString, language);
        QFETCH(QString, ruc);
        QFETCH(QString, refusal);
        QVERIFY(makeAccount());
        // The server answers in the account's language.
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/profile"), {{QStringLiteral("locale"), language}},
                                m_account.token).status, 200);
        LocaleController::instance().setCode(language);
        Gallery::Window window(QSize(1200, 800));
        auto opened = settings::open(window);
        IssueToTrackSettingsScreen *screen = opened.screen;
        settings::click(screen, QStringLiteral("kind_company"));
        auto *business = screen->findChild<QLineEdit *>(QStringLiteral("businessNameEdit"));
        auto *taxId = screen->findChild<QLineEdit *>(QStringLiteral("taxIdEdit"));
        QTest::keyClicks(business, QStringLiteral("Bodega Rosa SAC"));
        QTest::keyClicks(taxId, ruc);
        settings::click(screen, QStringLiteral("saveButton"));
        if (refusal.isEmpty()) {
            QTRY_VERIFY(opened.result->has_value());
            QCOMPARE(bookOnServer(m_account.bookId).value(QStringLiteral("taxId")).toString(), ruc);
            return;
        }
        QTRY_COMPARE(settings::snack(window), refusal);
        // The refused RUC is the field marked, and it is in view.
        auto *taxField = screen->findChild<TextField *>(QStringLiteral("taxIdEditField"));
        QVERIFY(taxField && taxField->isFailing());
        QTRY_VERIFY(FailedCheck::inView(taxField));
        QVERIFY(!screen->isSaving());
        QVERIFY(!opened.result->has_value());
        QCOMPARE(taxId->text(), ruc);
        QCOMPARE(business->text(), QStringLiteral("Bodega Rosa SAC"));
        QCOMPARE(screen->kind(), QStringLiteral("company"));
        const QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("kind")).toString(), QStringLiteral("personal"));
        QVERIFY(book.value(QStringLiteral("taxId")).isNull());
        QVERIFY(book.value(QStringLiteral("businessName")).isNull());
    }

    // A wrong RUC stored before the check existed does not lock the book: the screen sends the id, the
    // kind and the country with every save, so a save that leaves all three as stored goes through,
    // while another wrong id, or the kind turned to company over the stored one, is still refused.
    void storedRucOnlyCheckedWhenChanged_data() {
        QTest::addColumn<QString>("storedKind");
        QTest::addColumn<QString>("field"); // what the user changes: a text field, or a tile to click
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a new name") << "company"
                                    << "nameEdit"
                                    << "Bodega Nueva" << true;
        QTest::newRow("another wrong RUC") << "company"
                                           << "taxIdEdit"
                                           << "20601234568" << false;
        QTest::newRow("the kind turned to company") << "personal"
                                                    << "kind_company" << QString() << false;
    }
    void storedRucOnlyCheckedWhenChanged() {
        QFETCH(QString, storedKind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        QVERIFY(makeAccount());
        const QString stored = QStringLiteral("20601234567");
        m_server->server().context()->db().exec(
            "UPDATE issues_to_track SET kind = ?, country = 'PE', tax_id = ? WHERE id = ?",
            {storedKind, stored, m_account.bookId});
        QVERIFY(settings::refreshBooks());
        Gallery::Window window(QSize(1200, 800));
        auto opened = settings::open(window);
        IssueToTrackSettingsScreen *screen = opened.screen;
        if (typed.isEmpty()) {
            settings::click(screen, field);
        } else {
            auto *edit = screen->findChild<QLineEdit *>(field);
            edit->clear();
            QTest::keyClicks(edit, typed);
        }
        settings::click(screen, QStringLiteral("saveButton"));
        if (saved) {
            QTRY_VERIFY(opened.result->has_value());
            const QJsonObject book = bookOnServer(m_account.bookId);
            QCOMPARE(book.value(QStringLiteral("name")).toString(), typed);
            QCOMPARE(book.value(QStringLiteral("taxId")).toString(), stored);
            return;
        }
        QTRY_VERIFY(settings::snack(window).endsWith(
            QStringLiteral("El RUC tiene 11 dígitos y su dígito verificador debe cuadrar.")));
        QVERIFY(screen->findChild<TextField *>(QStringLiteral("taxIdEditField"))->isFailing());
        QVERIFY(!opened.result->has_value());
        const QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("kind")).toString(), storedKind);
        QCOMPARE(book.value(QStringLiteral("taxId")).toString(), stored);
    }

    // Saving the settings keeps a US book's sales-tax home state; only a real change of country clears it.
    void salesTaxStateKept() {
        QVERIFY(makeAccount());
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                                {{QStringLiteral("country"), QStringLiteral("US")},
                                 {QStringLiteral("salesTaxState"), QStringLiteral("TX")}},
                                m_account.token, m_account.bookId).status, 200);
        QVERIFY(settings::refreshBooks());
        for (const QString &country : {QStringLiteral("US"), QStringLiteral("PE")}) {
            Gallery::Window window;
            auto opened = settings::open(window);
            settings::click(opened.screen, QStringLiteral("country_") + country);
            settings::click(opened.screen, QStringLiteral("saveButton"));
            QTRY_VERIFY(opened.result->has_value());
            const QJsonValue state = bookOnServer(m_account.bookId).value(QStringLiteral("salesTaxState"));
            if (country == QLatin1String("US"))
                QCOMPARE(state.toString(), QStringLiteral("TX"));
            else
                QVERIFY(state.isNull());
        }
    }

    // Turning the trade switch off empties the trade at once, and the save sends it empty with the switch off.
    void tradeSwitchOffClearsTrade() {
        QVERIFY(makeAccount());
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                                {{QStringLiteral("hasBusiness"), true}, {QStringLiteral("businessType"), QStringLiteral("Bodega")}},
                                m_account.token, m_account.bookId).status, 200);
        QVERIFY(settings::refreshBooks());
        Gallery::Window window;
        auto opened = settings::open(window);
        auto *trade = opened.screen->findChild<FieldButton *>(QStringLiteral("tradeBox"));
        QVERIFY(trade->isVisible());
        QCOMPARE(trade->value(), QStringLiteral("Bodega"));
        settings::click(opened.screen, QStringLiteral("tradeSwitch"));
        QVERIFY(!trade->isVisible());
        settings::click(opened.screen, QStringLiteral("tradeSwitch"));
        QCOMPARE(trade->value(), QString());
        settings::click(opened.screen, QStringLiteral("tradeSwitch"));
        settings::click(opened.screen, QStringLiteral("saveButton"));
        QTRY_VERIFY(opened.result->has_value());
        const QJsonObject book = bookOnServer(m_account.bookId);
        QCOMPARE(book.value(QStringLiteral("hasBusiness")).toBool(), false);
        QVERIFY(book.value(QStringLiteral("businessType")).toString().isEmpty());
    }

    // The trade box opens the picker on the current trade: a pick becomes the trade, a dismissed
    // picker leaves it as it was, and the save sends the picked one.
    void tradePicked() {
        QVERIFY(makeAccount());
        Gallery::Window window;
        auto opened = settings::open(window);
        settings::click(opened.screen, QStringLiteral("tradeSwitch"));
        auto *trade = opened.screen->findChild<FieldButton *>(QStringLiteral("tradeBox"));
        settings::click(opened.screen, QStringLiteral("tradeBox"));
        auto *picker = qobject_cast<BusinessTypePicker *>(window.navigator()->topRoute());
        QVERIFY(picker);
        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("trade_1")), Qt::LeftButton);
        QTRY_COMPARE(trade->value(), QStringLiteral("Minimarket"));
        settings::click(opened.screen, QStringLiteral("tradeBox"));
        QVERIFY(qobject_cast<BusinessTypePicker *>(window.navigator()->topRoute()));
        QVERIFY(window.navigator()->pop());
        QTest::qWait(50);
        QCOMPARE(trade->value(), QStringLiteral("Minimarket"));
        settings::click(opened.screen, QStringLiteral("saveButton"));
        QTRY_VERIFY(opened.result->has_value());
        QCOMPARE(bookOnServer(m_account.bookId).value(QStringLiteral("businessType")).toString(), QStringLiteral("Minimarket"));
    }

    // A screen left while its save runs hears nothing of the answer, yet the save stands: the
    // active book takes the saved colour once the server agrees.
    void leftWhileSaving() {
        QVERIFY(makeAccount());
        ScriptServer script;
        QVERIFY(script.start());
        const auto saved = script.hold();
        script.on("PATCH", "/api/issue-to-track",
                  ScriptServer::held(saved, ScriptServer::reply(200, R"({"name":"Bodega Rosa","themeColor":"pink"})")));
        config::setBackendBaseUrlForTests(script.baseUrl());
        Gallery::Window window;
        auto opened = settings::open(window);
        settings::click(opened.screen, QStringLiteral("swatch_pink"));
        settings::click(opened.screen, QStringLiteral("saveButton"));
        QVERIFY(opened.screen->isSaving());
        QVERIFY(window.navigator()->pop());
        QTRY_COMPARE(script.count(), 1);
        saved->release();
        QTRY_COMPARE(ApiService::instance().session().activeIssueToTrack()->themeColor, QStringLiteral("pink"));
        QTRY_COMPARE(Theme::instance().palette().name, QStringLiteral("pink"));
        QVERIFY(opened.result->has_value() && !opened.result->value().isValid());
        QCOMPARE(window.navigator()->depth(), 1);
    }

    // The danger zone opens the deletion sheet with the name as edited on screen, trimmed.
    void dangerZoneOpensSheetWithEditedName() {
        QVERIFY(makeAccount());
        Gallery::Window window;
        auto opened = settings::open(window);
        auto *name = opened.screen->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        name->setText(QStringLiteral("  Bodega Nueva "));
        settings::click(opened.screen, QStringLiteral("deleteBookButton"));
        auto *sheet = qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        QCOMPARE(sheet->name(), QStringLiteral("Bodega Nueva"));
        QVERIFY(window.navigator()->pop());
        QCOMPARE(window.navigator()->currentPage(), opened.screen);
        QVERIFY(!opened.result->has_value());
    }

    // The link cards follow the country chosen on screen, show only for screens this build has,
    // and open their screen as a full page.
    void linkCards() {
        QVERIFY(makeAccount());
        {
            Gallery::Window window;
            IssueToTrackSettingsScreen *screen = settings::open(window).screen;
            for (const char *name : {"paymentMethodsCard", "sunatCard", "salesTaxCard"})
                QVERIFY2(!screen->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(), name);
        }
        auto page = [](const char *name) {
            return [name] {
                auto *w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                return w;
            };
        };
        BookRoutes::set(BookRoutes::Target::PaymentMethods, page("fakePayments"));
        BookRoutes::set(BookRoutes::Target::Sunat, page("fakeSunat"));
        BookRoutes::set(BookRoutes::Target::SalesTax, page("fakeSalesTax"));
        Gallery::Window window;
        IssueToTrackSettingsScreen *screen = settings::open(window).screen;
        auto shown = [screen](const char *name) { return screen->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(); };
        QVERIFY(shown("paymentMethodsCard") && shown("sunatCard") && !shown("salesTaxCard"));
        settings::click(screen, QStringLiteral("country_US"));
        QVERIFY(shown("paymentMethodsCard") && !shown("sunatCard") && shown("salesTaxCard"));
        settings::click(screen, QStringLiteral("country_XX"));
        QVERIFY(shown("paymentMethodsCard") && !shown("sunatCard") && !shown("salesTaxCard"));
        settings::click(screen, QStringLiteral("paymentMethodsCard"));
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("fakePayments"));
        BookRoutes::set(BookRoutes::Target::PaymentMethods, {});
        BookRoutes::set(BookRoutes::Target::Sunat, {});
        BookRoutes::set(BookRoutes::Target::SalesTax, {});
    }

    // Deleting a book: the typed name gates the code; a short or wrong code keeps the sheet on the
    // code step with its message and the code; the mailed code deletes it and the app is back on its
    // first page with the summary, the book gone from the session and the server.
    void deleteBookWithWrongThenRightCode() {
        QVERIFY(makeAccount());
        const qint64 doomed = m_account.bookId;
        const int created = m_server->upload(QStringLiteral("/api/transactions"),
                                             {{"type", {}, "expense", {}}, {"amount", {}, "12.50", {}}},
                                             m_account.token, doomed).status;
        QVERIFY(created == 200 || created == 201);
        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        Button *send = deletion::button(sheet, "deleteBookSendCode");
        QVERIFY(!send->isEnabled());
        deletion::typeName(sheet, QStringLiteral("Bodega Ros"));
        QVERIFY(!send->isEnabled());
        deletion::typeName(sheet, QStringLiteral("  bodega ROSA "));
        QVERIFY(send->isEnabled());
        QVERIFY(deletion::reachCodeStep(sheet));
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("deleteBookSentTo"))->text().contains(m_account.email));
        const QString code = m_server->latestCode(m_account.email);
        auto *codeEdit = sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode"));

        deletion::typeCodeAndDelete(sheet, QStringLiteral("123"));
        QCOMPARE(sheet->error(), QStringLiteral("Escribe los 6 dígitos del código."));
        QVERIFY(!sheet->isBusy());
        deletion::typeCodeAndDelete(sheet, deletion::otherCode(code));
        QTRY_COMPARE(sheet->error(), QStringLiteral("El código no es correcto o ya venció."));
        QCOMPARE(sheet->step(), IssueToTrackDeleteSheet::Step::Code);
        QCOMPARE(codeEdit->text(), deletion::otherCode(code));
        QVERIFY(deletion::holdsBook(doomed));

        deletion::typeCodeAndDelete(sheet, code);
        QTRY_COMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("firstPage"));
        QTRY_COMPARE(deletion::snackText(window.navigator()), QStringLiteral("Eliminado: 1 movimientos y 0 tickets."));
        QVERIFY(!deletion::holdsBook(doomed));
        QVERIFY(ApiService::instance().session().activeIssueToTrackId() != std::optional<qint64>(doomed));
        QVERIFY(bookOnServer(doomed).isEmpty());
    }

    void deleteBookRefused_data() {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("message");
        QTest::newRow("a plain member") << true << QStringLiteral("Solo los administradores de este asunto pueden hacerlo.");
        QTest::newRow("the only book") << false << QStringLiteral("No puedes eliminar tu único asunto a controlar.");
    }
    // The server refuses a member and the user's only book before any code goes out; the sheet
    // shows why and stays on the name step, and the book stays.
    void deleteBookRefused() {
        QFETCH(bool, member);
        QFETCH(QString, message);
        const auto owner = m_server->signUp(QStringLiteral("Bodega Rosa"));
        QVERIFY(!owner.token.isEmpty());
        ServerFixture::Account user = owner;
        if (member) {
            user = m_server->signUp(QStringLiteral("Casa"));
            QVERIFY(!user.token.isEmpty());
            m_server->addMember(owner.bookId, user.userId, false);
        }
        QVERIFY(AppSession::signIn(*m_server, user.email, user.password));
        ApiService::instance().session().setActiveIssueToTrack(owner.bookId);

        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        deletion::typeName(sheet, sheet->name());
        QTest::mouseClick(deletion::button(sheet, "deleteBookSendCode"), Qt::LeftButton);
        QTRY_COMPARE(sheet->error(), message);
        QVERIFY(!sheet->isBusy());
        QCOMPARE(sheet->step(), IssueToTrackDeleteSheet::Step::Warning);
        QVERIFY(deletion::button(sheet, "deleteBookSendCode")->isEnabled());
        const auto list = m_server->call("GET", QStringLiteral("/api/issues-to-track"), {}, owner.token);
        QCOMPARE(list.json.value(QStringLiteral("items")).toArray().size(), 1);
    }

    // Cancelling on the code step closes only the sheet (neither the scrim's Escape nor a
    // second request does), and nothing is deleted.
    void deleteBookCancelledOnCodeStep() {
        QVERIFY(makeAccount());
        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        QVERIFY(deletion::reachCodeStep(sheet));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QTest::mouseClick(deletion::button(sheet, "deleteBookCancelCode"), Qt::LeftButton);
        QTRY_COMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("settingsPage"));
        QCOMPARE(window.navigator()->depth(), 2);
        QVERIFY(deletion::holdsBook(m_account.bookId));
        QVERIFY(!bookOnServer(m_account.bookId).isEmpty());
    }

    void deleteBookCodeRefused_data() {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("message");
        QTest::newRow("expired") << true << QStringLiteral("El código no es correcto o ya venció.");
        QTest::newRow("right code after five wrong tries") << false
                                                           << QStringLiteral("Demasiados códigos incorrectos. Pide un código nuevo.");
    }
    // The server holds a deletion code to its expiry and its few tries: the right code comes too
    // late, the sheet says why and keeps the book.
    void deleteBookCodeRefused() {
        QFETCH(bool, expired);
        QFETCH(QString, message);
        QVERIFY(makeAccount());
        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        QVERIFY(deletion::reachCodeStep(sheet));
        const QString code = m_server->latestCode(m_account.email);
        if (expired) {
            m_server->server().advanceClock(11 * 60);
        } else {
            for (int i = 0; i < 5; ++i) {
                deletion::typeCodeAndDelete(sheet, deletion::otherCode(code));
                QTRY_VERIFY(!sheet->isBusy());
            }
        }
        deletion::typeCodeAndDelete(sheet, code);
        QTRY_COMPARE(sheet->error(), message);
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QVERIFY(deletion::holdsBook(m_account.bookId));
        QVERIFY(!bookOnServer(m_account.bookId).isEmpty());
    }

    // From the settings' danger zone after a colour preview: the book goes, the app is back on its
    // first page, and the palette is the one of the book now active, not the previewed or the deleted one.
    void deleteFromSettingsAfterColourPreview() {
        QVERIFY(makeAccount());
        ApiService &api = ApiService::instance();
        qint64 kept = 0;
        for (const IssueToTrack &b : api.session().issuesToTrack())
            if (b.id != m_account.bookId)
                kept = b.id;
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                                {{QStringLiteral("themeColor"), QStringLiteral("blue")}}, m_account.token, kept).status,
                 200);
        auto reloaded = AppSession::await<void>(
            [&](QObject *ctx, Callback<void> cb) { return api.refreshIssuesToTrack(ctx, std::move(cb)); });
        QVERIFY(reloaded && reloaded->ok());

        Gallery::Window window;
        settings::Opened opened = settings::open(window);
        QPointer<QWidget> screen(opened.screen);
        settings::click(opened.screen, QStringLiteral("swatch_pink"));
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("pink"));
        settings::click(opened.screen, QStringLiteral("deleteBookButton"));
        auto *sheet = qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        QCOMPARE(sheet->name(), QStringLiteral("Bodega Rosa"));
        QVERIFY(deletion::reachCodeStep(sheet));
        deletion::typeCodeAndDelete(sheet, m_server->latestCode(m_account.email));
        QTRY_COMPARE(window.navigator()->depth(), 1);
        QTRY_COMPARE(deletion::snackText(window.navigator()), QStringLiteral("Eliminado: 0 movimientos y 0 tickets."));
        QTRY_VERIFY(!screen);
        QCOMPARE(api.session().activeIssueToTrackId(), std::optional<qint64>(kept));
        QTRY_COMPARE(Theme::instance().palette().name, QStringLiteral("blue"));
    }

    void deletedBookLeavesSessionWhenReloadFails_data() {
        QTest::addColumn<bool>("offline");
        QTest::newRow("the server fails") << false;
        QTest::newRow("no connection, a cached list names the book") << true;
    }
    // Once the server has deleted the book, the client drops it even though the reload of the
    // list fails (an offline reload must not bring it back from the answer cache), and the app
    // still goes back to its first page with the summary instead of leaving the settings open.
    void deletedBookLeavesSessionWhenReloadFails() {
        QFETCH(bool, offline);
        QVERIFY(makeAccount());
        const qint64 doomed = m_account.bookId;
        ApiService &api = ApiService::instance();
        qint64 kept = 0;
        QJsonArray items;
        for (const IssueToTrack &b : api.session().issuesToTrack()) {
            items.append(b.toJson());
            if (b.id != doomed)
                kept = b.id;
        }
        QVERIFY(kept > 0);

        ScriptServer script;
        const QByteArray list = QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
        script.on("GET", "/api/issues-to-track", ScriptServer::reply(200, list.toStdString()));
        script.on("POST", "/api/issue-to-track/delete-code",
                  ScriptServer::reply(200, QStringLiteral(R"({"email":"%1"})").arg(m_account.email).toStdString()));
        script.on("DELETE", "/api/issue-to-track",
                  ScriptServer::reply(200, R"({"transactions":2,"sales":1,"tickets":3,"files":0})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        ApiService::setTimeScaleForTests(0.02);
        auto restore = qScopeGuard([] { ApiService::setTimeScaleForTests(1.0); });
        if (offline) {
            // A good list kept in the answer cache while the other book was active.
            api.session().setActiveIssueToTrack(kept);
            auto primed = AppSession::await<void>(
                [&](QObject *ctx, Callback<void> cb) { return api.refreshIssuesToTrack(ctx, std::move(cb)); });
            QVERIFY(primed && primed->ok());
            api.session().setActiveIssueToTrack(doomed);
            // The list never comes in time: the stored one stands in.
            script.on("GET", "/api/issues-to-track",
                      ScriptServer::held(script.hold(), ScriptServer::reply(200, list.toStdString())));
        } else {
            script.on("GET", "/api/issues-to-track", ScriptServer::reply(500, R"({"error":"server_error"})"));
        }

        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        QVERIFY(deletion::reachCodeStep(sheet));
        script.clearSeen();
        deletion::typeCodeAndDelete(sheet, QStringLiteral("123456"));
        QTRY_COMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("firstPage"));
        QTRY_COMPARE(deletion::snackText(window.navigator()), QStringLiteral("Eliminado: 2 movimientos y 3 tickets."));

        const QList<ScriptServer::Seen> seen = script.seen();
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen[0].method, QByteArray("DELETE"));
        QCOMPARE(seen[0].header("X-Issue-To-Track-Id"), QByteArray::number(doomed));
        QCOMPARE(seen[1].path, QByteArray("/api/issues-to-track"));
        QVERIFY(!deletion::holdsBook(doomed));
        QCOMPARE(api.session().activeIssueToTrackId(), std::optional<qint64>(kept));
        QCOMPARE(api.session().activeIssueToTrack()->id, kept);
        // And so it stays after a restart of the app.
        QCOMPARE(Preferences::shared().integer(QStringLiteral("auth_active_issue_to_track")), std::optional<qint64>(kept));
        QVERIFY(!Preferences::shared()
                     .string(QStringLiteral("auth_issues_to_track"))
                     .value_or(QString())
                     .contains(QRegularExpression(QStringLiteral("\"id\":%1[,}]").arg(doomed))));
    }

    void cleanupTestCase() {
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests(QString());
    }
};

QTEST_MAIN(TestBookSettings)
#include "tst_book_settings.moc"
