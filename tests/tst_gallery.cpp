// Pictures of the control kit, sheets, dialogs and toasts in both palettes,
// written to the gallery folder so their look can be checked by eye.
#include "platform/device_location.h"
#include "screens/books/issue_to_track_settings_screen.h"
#include "screens/books/settings_parts.h"
#include "support/gallery.h"
#include "support/gallery_kit.h"
#include "support/money_literal.h"
#include "support/receipt_files.h"
#include "support/test_shard.h"
#include "ui/image_cache.h"
#include "ui/remote_image.h"
#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "core/db.h"
#include "core/preferences.h"
#include "core/private_files.h"
#include "core/secret_store.h"
#include "core/stand_in_server.h"
#include "sales/sales_tax.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/lock_gate.h"
#include "shell/offline_banner.h"
#include "shell/start_notices.h"
#include "shell/update_available_dialog.h"
#include "support/app_session.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/debts_api.h"
#include "api/ledger_api.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "platform/camera_feed.h"
#include "platform/speech_recognizer.h"
#include "screens/account/about_screen.h"
#include "screens/account/account_delete_dialogs.h"
#include "screens/account/account_routes.h"
#include "screens/account/add_member_sheet.h"
#include "screens/account/audit_log_screen.h"
#include "screens/account/members_screen.h"
#include "screens/account/platform_overview_view.h"
#include "screens/account/platform_screen.h"
#include "screens/account/profile_screen.h"
#include "screens/account/walkthrough_screen.h"
#include "screens/books/business_type_picker.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/books/issue_to_track_delete_sheet.h"
#include "screens/books/issue_to_track_switcher_sheet.h"
#include "screens/books/issues_to_track_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/debts/debt_detail_sheet.h"
#include "screens/debts/debt_form_sheet.h"
#include "screens/debts/debts_screen.h"
#include "screens/ledger/add_chooser.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/alerts_sheet.h"
#include "screens/ledger/categories_ai_sheet.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/category_picker_sheet.h"
#include "screens/ledger/download_report_sheet.h"
#include "screens/ledger/edit_transaction_screen.h"
#include "screens/ledger/home_screen.h"
#include "screens/ledger/pending_card.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/market/chat_screen.h"
#include "screens/market/conversations_screen.h"
#include "screens/market/inbox_accept_sheet.h"
#include "screens/market/inbox_screen.h"
#include "screens/market/marketplace_cart_screen.h"
#include "screens/market/marketplace_screen.h"
#include "screens/market/marketplace_shop_screen.h"
#include "screens/market/order_viewers.h"
#include "screens/market/orders_screen.h"
#include "screens/market/purchases_screen.h"
#include "screens/market/shop_map_sheet.h"
#include "screens/payments/payment_methods_screen.h"
#include "screens/products/catalogue_ai_screen.h"
#include "screens/products/product_editor.h"
#include "screens/products/product_variants_screen.h"
#include "screens/products/products_screen.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_calendar_screen.h"
#include "screens/quotes/budget_catalog_screen.h"
#include "screens/quotes/budget_payment_panel.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/budgets_screen.h"
#include "screens/quotes/expense_picker_sheet.h"
#include "screens/quotes/payment_terms_screen.h"
#include "screens/quotes/quote_payments_sheet.h"
#include "screens/quotes/service_picker_sheet.h"
#include "screens/routes/book_routes.h"
#include "screens/sales/sale_screen.h"
#include "screens/sales/sales_screen.h"
#include "screens/share/share_target_sheet.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/otp_verification_screen.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "screens/tax/invoice_form_screen.h"
#include "screens/tax/receipt_share_sheet.h"
#include "screens/tax/sales_tax_report_screen.h"
#include "screens/tax/sales_tax_screen.h"
#include "screens/tax/sunat_screen.h"
#include "screens/tickets/ask_amount_dialog.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_board_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_events_screen.h"
#include "screens/tickets/ticket_list_screen.h"
#include "screens/tickets/ticket_paper.h"
#include "screens/tickets/ticket_product_sheet.h"
#include "screens/tickets/ticket_scan_screen.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "screens/tickets/ticket_sold_sheet.h"
#include "shell/ai_draft_sheet.h"
#include "shell/api_place_lookups.h"
#include "shell/customer_editor.h"
#include "shell/customer_picker_sheet.h"
#include "shell/email_availability.h"
#include "shell/outbox.h"
#include "shell/sale_customer_sheet.h"
#include "support/app_session.h"
#include "support/server_fixture.h"
#include "ui/activity_book.h"
#include "ui/address_field.h"
#include "ui/app_frame.h"
#include "ui/barcode_scanner_screen.h"
#include "ui/camera_capture_screen.h"
#include "ui/camera_view.h"
#include "ui/catalog_photo_field.h"
#include "ui/catalog_thumb.h"
#include "ui/confirm_dialog.h"
#include "ui/date_range_dialog.h"
#include "ui/dictate_button.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/chip_bar.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/list_row.h"
#include "ui/kit/page.h"
#include "ui/kit/section_header.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/location_picker_sheet.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/paged_view.h"
#include "ui/reading_notice.h"
#include "ui/search_sort_bar.h"
#include "ui/share_sheet.h"
#include "ui/show_more_footer.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include <httplib.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every kit control on one page, the way a screen would put them together.
QWidget *kitSamplePage() {
    auto *page = new Page(QStringLiteral("Tienda Rosa"));
    page->appBar()->addAction(QStringLiteral("notifications"), QStringLiteral("Pendientes"), QStringLiteral("bell"))
        ->setBadge(5);
    page->appBar()->addAction(QStringLiteral("more_vert"), QStringLiteral("Cuenta"), QStringLiteral("account"));
    QVBoxLayout *body = page->body();

    auto *balance = new Card;
    balance->body()->addWidget(new TextLabel(QStringLiteral("Saldo total"), TextStyle::BodyStrong, ColorRole::Muted));
    balance->body()->addWidget(new TextLabel(money(12840.5, QStringLiteral("PEN")), TextStyle::Display));
    auto *pills = new QHBoxLayout;
    pills->addWidget(new TextLabel(QStringLiteral("+") + money(15200), TextStyle::BodyStrong, ColorRole::Income));
    pills->addWidget(new TextLabel(QStringLiteral("-") + money(2359.5), TextStyle::BodyStrong, ColorRole::Expense));
    balance->body()->addLayout(pills);
    body->addWidget(balance);

    auto *filter = new SegmentedControl({QStringLiteral("Todos"), QStringLiteral("Ingresos"), QStringLiteral("Gastos")});
    filter->setObjectName(QStringLiteral("filter"));
    body->addWidget(filter);
    auto *chips = new ChipBar({QStringLiteral("Hoy"), QStringLiteral("Semana"), QStringLiteral("Mes")});
    chips->setCurrentIndex(1);
    body->addWidget(chips);

    body->addWidget(new SectionHeader(QStringLiteral("Hoy")));
    auto *sale = new ListRow(QStringLiteral("Venta mostrador"));
    sale->setLeading(QStringLiteral("point_of_sale"), ColorRole::Income, ColorRole::IncomeTint);
    sale->setSubtitle(QStringLiteral("Ventas · 10:24"));
    sale->setTrailing(QStringLiteral("+") + money(320), ColorRole::Income);
    body->addWidget(sale);
    auto *rent = new ListRow(QStringLiteral("Alquiler del local"));
    rent->setLeading(QStringLiteral("receipt_long"), ColorRole::Expense, ColorRole::ExpenseTint);
    rent->setSubtitle(QStringLiteral("Gastos fijos · 09:00"));
    rent->setTrailing(QStringLiteral("-") + money(1500), ColorRole::Expense);
    rent->setChevron(true);
    body->addWidget(rent);

    auto *email = new TextField(QStringLiteral("Correo electrónico"));
    email->setLeadingIcon(QStringLiteral("mail_outline"));
    email->setPlaceholder(QStringLiteral("tu@correo.com"));
    email->setHelper(QStringLiteral("Correo disponible"), ColorRole::Income);
    body->addWidget(email);
    auto *password = new TextField(QStringLiteral("Contraseña"));
    password->setLeadingIcon(QStringLiteral("lock"));
    password->setPassword(true);
    password->setText(QStringLiteral("abc"));
    password->setError(QStringLiteral("Al menos 6 caracteres"));
    body->addWidget(password);

    body->addWidget(new Button(QStringLiteral("Iniciar sesión"), Button::Kind::Gradient));
    auto *save = new Button(QStringLiteral("Guardar"), Button::Kind::Primary);
    save->setIconName(QStringLiteral("check"));
    body->addWidget(save);
    auto *busy = new Button(QStringLiteral("Guardando"), Button::Kind::Primary);
    busy->setBusy(true);
    body->addWidget(busy);
    body->addWidget(new Button(QStringLiteral("Compartir"), Button::Kind::Outline));
    auto *row = new QHBoxLayout;
    auto *text = new Button(QStringLiteral("Ver todo"), Button::Kind::Text);
    text->setIconName(QStringLiteral("arrow_forward"), true);
    row->addWidget(text);
    auto *small = new Button(QStringLiteral("Agregar"), Button::Kind::Tonal);
    small->setIconName(QStringLiteral("add"));
    small->setSmall(true);
    row->addWidget(small);
    row->addStretch();
    auto *remove = new Button(QStringLiteral("Eliminar"), Button::Kind::Danger);
    remove->setCompact(true);
    remove->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(remove);
    body->addLayout(row);
    return page;
}

QWidget *statesPage() {
    auto *page = new Page(QStringLiteral("Movimientos"));
    auto *empty = new EmptyState(QStringLiteral("receipt_long"));
    empty->setTitle(QStringLiteral("Aún no hay transacciones"));
    empty->setMessage(QStringLiteral("Haz clic en el botón Agregar para registrar tu primer ingreso o gasto."));
    page->body()->addWidget(empty);
    auto *error = new ErrorState;
    error->setMessage(QStringLiteral("Sin conexión a internet."));
    page->body()->addWidget(error);
    return page;
}

QList<SheetOption> moreOptions() {
    return {
        {QStringLiteral("groups"), QStringLiteral("Clientes"), {}, QStringLiteral("customers"), false, true},
        {QStringLiteral("category"), QStringLiteral("Categorías"), {}, QStringLiteral("categories"), false, true},
        {QStringLiteral("picture_as_pdf"), QStringLiteral("Reporte"), QStringLiteral("PDF del mes"),
         QStringLiteral("report"), false, true},
        {QStringLiteral("logout"), QStringLiteral("Cerrar sesión"), {}, QStringLiteral("signOut"), true, false},
    };
}

// The picture was taken at the size asked for, and shows what it should.
void verifyPicture(const Gallery::Picture &picture, QSize size) {
    Gallery::verify(picture);
    QCOMPARE(picture.size, size);
}

// What the window shows, at each of the window sizes, each picture checked.
void verifyAtEachSize(Gallery::Window &window, const QString &name, const QStringList &texts = {}) {
    for (const Gallery::Picture &picture : window.saveAtEachSize(name, texts))
        Gallery::verify(picture);
}

// Waits until the picture's state has come (the test fails when it never
// does), then settleMs for its layout to settle.
template <typename Ready>
void awaitState(Ready ready, int settleMs = 0) {
    if (!QTest::qWaitFor(ready, 5000))
        QTest::qFail("the picture's state never came", __FILE__, __LINE__);
    if (settleMs > 0)
        QTest::qWait(settleMs);
}

// Pushes screen over a blank first page and waits until it has loaded.
template <typename Screen>
Screen *pushLoaded(Gallery::Window &window, Screen *screen, int settleMs = 100) {
    window.show(new QWidget);
    window.navigator()->push(screen);
    awaitState([screen] { return !screen->isLoading(); }, settleMs);
    return screen;
}


// A recogniser that is always there, so the dictation pills can be pictured.
class PictureRecognizer : public SpeechRecognizer {
public:
    void initialize(std::function<void(bool)> done) override { done(true); }
    void listen(const ListenOptions &, ResultFn) override {}
    void stop(std::function<void()> done) override {
        if (done)
            done();
    }
};

IssueToTrack coverBook(qint64 id, const QString &themeColor) {
    IssueToTrack book;
    book.id = id;
    book.themeColor = themeColor;
    return book;
}

// The shared list widgets as a list screen puts them together: covers, the
// search bar, thumbnails and actions, the photo field, dictation and the footer.
QWidget *sharedWidgetsPage(SpeechRecognizer *recognizer, const QString &photo) {
    auto *page = new Page(QStringLiteral("Productos"));
    QVBoxLayout *body = page->body();

    auto *covers = new QHBoxLayout;
    covers->addWidget(new ActivityBook(coverBook(1, QStringLiteral("blue")), {52, 62}, true));
    covers->addWidget(new ActivityBook(coverBook(2, QStringLiteral("pink")), {52, 62}, false));
    covers->addWidget(new ActivityBook(coverBook(12, QString()), {52, 62}, false));
    covers->addWidget(new ActivityBook(coverBook(3, QString()), {38, 46}, true));
    covers->addWidget(new ActivityBook(coverBook(4, QStringLiteral("yellow")), {30, 36}, false));
    covers->addStretch();
    body->addLayout(covers);

    auto *bar = new SearchSortBar(QStringLiteral("Buscar productos"));
    bar->edit()->setText(QStringLiteral("pan"));
    bar->setSortLabels({QStringLiteral("Recientes"), QStringLiteral("Nombre")}, 1, {}, QStringLiteral("Ordenar"));
    body->addWidget(bar);
    auto *plain = new SearchSortBar(QStringLiteral("Buscar clientes"));
    plain->setSortLabels({QStringLiteral("Recientes"), QStringLiteral("Nombre")}, 0, {});
    body->addWidget(plain);

    auto *thumbs = new QHBoxLayout;
    for (const QString &name : {QStringLiteral("Pan dulce"), QStringLiteral("Agua 500ml"), QStringLiteral("x"),
                                QStringLiteral("Émpanada")})
        thumbs->addWidget(new CatalogThumb(std::nullopt, name));
    thumbs->addStretch();
    body->addLayout(thumbs);
    auto *actions = new QHBoxLayout;
    auto *cart = new LabelledAction(QStringLiteral("shopping_cart"), QStringLiteral("Carrito"), 56);
    cart->setBadge(3);
    actions->addWidget(cart);
    auto *orders = new LabelledAction(QStringLiteral("receipt_long"), QStringLiteral("Pedidos"), 56);
    orders->setBadge(120);
    actions->addWidget(orders);
    actions->addWidget(new LabelledAction(QStringLiteral("qr_code_scanner"), QStringLiteral("Escanear código"), 58));
    actions->addStretch();
    body->addLayout(actions);

    auto *emptyPhoto = new CatalogPhotoField;
    body->addWidget(emptyPhoto);
    auto *localPhoto = new CatalogPhotoField;
    localPhoto->setLocalPath(photo);
    localPhoto->setOnRemove([] {});
    localPhoto->setAccent(themeColor(ColorRole::AccentPurple));
    body->addWidget(localPhoto);

    auto *brief = new QPlainTextEdit(QStringLiteral("Cotización para 40 invitados"));
    brief->setFixedHeight(64);
    body->addWidget(brief);
    body->addWidget(new DictateButton(brief, true, nullptr, recognizer));

    body->addWidget(new ShowMoreFooter(10, 11));
    return page;
}

// A delivery form with the address field showing its suggestions and, below,
// one showing the location error.
QWidget *addressPage() {
    auto *page = new Page(QStringLiteral("Entrega"));
    PlaceLookups lookups;
    lookups.suggest = [](const QString &, const QString &, std::optional<GeoPoint>, QObject *,
                         std::function<void(const QList<PlaceSuggestion> &)> done) {
        done({{QStringLiteral("1"), QStringLiteral("Av. José Larco 345, Miraflores"), QStringLiteral("Av. José Larco 345"),
               QStringLiteral("Miraflores, Lima, Perú")},
              {QStringLiteral("2"), QStringLiteral("Av. José Larco 1150, Miraflores"), std::nullopt, QString()},
              {QStringLiteral("3"), QStringLiteral("Jr. Larco 12, Barranco"), QStringLiteral("Jr. Larco 12"),
               QStringLiteral("Barranco, Lima, Perú")}});
    };
    auto *field = new AddressField(QStringLiteral("Dirección de entrega"), QStringLiteral("Calle, número, distrito"),
                                   lookups);
    field->setObjectName(QStringLiteral("deliveryAddress"));
    page->body()->addWidget(field);
    static class : public DeviceLocation {
    public:
        void currentPosition(QObject *, Done done) override { done({std::nullopt, Failure::ServicesOff}); }
    } noLocation;
    auto *other = new AddressField(QStringLiteral("Lugar del evento"), QStringLiteral("Dirección"), PlaceLookups{},
                                   nullptr, &noLocation);
    other->setText(QStringLiteral("Parque Kennedy"));
    other->useMyLocation();
    page->body()->addWidget(other);
    page->body()->addStretch();
    return page;
}

} // namespace

class TestGallery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("es"));
    }
    void cleanup() { Theme::instance().applyPalette(QStringLiteral("green")); }

    // The kit on a phone and on a desktop window, in two palettes.
    void kit_data() {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::newRow("kit_phone_green") << QStringLiteral("green") << Gallery::kPhone;
        QTest::newRow("kit_phone_purple") << QStringLiteral("purple") << Gallery::kPhone;
        QTest::newRow("kit_desktop_blue") << QStringLiteral("blue") << Gallery::kDesktop;
    }
    void kit() {
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        Theme::instance().applyPalette(palette);
        verifyPicture(Gallery::save(kitSamplePage(), QString::fromLatin1(QTest::currentDataTag()), size,
                                    {QStringLiteral("Saldo total"), QStringLiteral("Venta mostrador"),
                                     QStringLiteral("Alquiler del local")}),
                      size);
    }

    // Each control of the kit in its variants, one picture per control.
    void kitWidgets_data() {
        QTest::addColumn<QString>("name");
        for (const QString &name : Gallery::kitWidgetNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void kitWidgets() {
        QFETCH(QString, name);
        const QSize size(390, 700);
        verifyPicture(Gallery::save(Gallery::kitWidgetPage(name), name, size), size);
    }

    // The book screens with a demo-like account: the chooser on a phone, a desktop and in
    // English, its failed refresh, account and explanation sheets; the switcher, the
    // new-book dialog and the business type picker.
    void books() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        QVERIFY(!account.token.isEmpty());
        server.call("PATCH", QStringLiteral("/api/profile"),
                    {{QStringLiteral("firstName"), QStringLiteral("Rosa")},
                     {QStringLiteral("lastName"), QStringLiteral("Quispe")}}, account.token);
        struct Demo {
            QString name, currency, theme, kind, location;
            bool favourite;
        };
        const QList<Demo> demo{
            {QStringLiteral("Casa"), QStringLiteral("PEN"), QStringLiteral("blue"), {}, {}, false},
            {QStringLiteral("Ahorros para la moto"), QStringLiteral("USD"), QStringLiteral("yellow"), {}, {}, false},
            {QStringLiteral("Pollada del colegio San Martín de Porres"), QStringLiteral("PEN"), QStringLiteral("red"),
             {}, {}, false},
            {QStringLiteral("Taller Quispe"), QStringLiteral("PEN"), QStringLiteral("black"),
             QStringLiteral("company"), QStringLiteral("Av. Grau 123, Piura"), false},
            {QStringLiteral("Viajes 2025"), QStringLiteral("EUR"), QStringLiteral("pink"), {}, {}, false},
        };
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{QStringLiteral("kind"), QStringLiteral("company")}}, account.token, account.bookId);
        server.call("POST", QStringLiteral("/api/issues-to-track/%1/favourite").arg(account.bookId),
                    {{QStringLiteral("favourite"), true}}, account.token);
        for (const Demo &d : demo) {
            const qint64 id = server.createBook(account.token, d.name, d.currency);
            QJsonObject changes{{QStringLiteral("themeColor"), d.theme}};
            if (!d.kind.isEmpty())
                changes.insert(QStringLiteral("kind"), d.kind);
            server.call("PATCH", QStringLiteral("/api/issue-to-track"), changes, account.token, id);
            if (!d.location.isEmpty())
                server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                            {{QStringLiteral("location"), d.location}}, account.token, id);
        }
        // A book of someone else in which Rosa is a plain member.
        const auto other = server.signUp(QStringLiteral("Junta vecinal"), QStringLiteral("PEN"));
        server.addMember(other.bookId, account.userId, false);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);

        auto chooser = [](Gallery::Window &window) {
            auto *screen = new IssuesToTrackScreen(AppSession::api(), AppSession::session());
            window.show(screen);
            awaitState([] { return ApiService::instance().session().issuesToTrack().size() == 7; }, 100);
            return screen;
        };
        {
            Gallery::Window window;
            chooser(window);
            verifyPicture(window.save(QStringLiteral("books_chooser_phone"),
                                      {QStringLiteral("Rosa Quispe"), QStringLiteral("7 ASUNTOS A CONTROLAR"),
                                       QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Bodega Rosa")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_chooser"));
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            IssuesToTrackScreen *screen = chooser(window);
            verifyPicture(window.save(QStringLiteral("books_chooser_desktop"),
                                      {QStringLiteral("Rosa Quispe"), QStringLiteral("7 ASUNTOS A CONTROLAR"),
                                       QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Bodega Rosa")}),
                          Gallery::kDesktop);
            screen->findChild<QLineEdit *>(QStringLiteral("searchField"))->setFocus();
            QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("searchField")), QStringLiteral("zz"));
            verifyPicture(window.save(QStringLiteral("books_chooser_no_match"),
                                      {QStringLiteral("7 ASUNTOS A CONTROLAR"),
                                       QStringLiteral("Ningún movimiento coincide con lo que buscas")}),
                          Gallery::kDesktop);
        }
        {
            Gallery::Window window;
            IssuesToTrackScreen *screen = chooser(window);
            ScriptServer script;
            script.on("GET", "/api/issues-to-track",
                      ScriptServer::reply(500, R"({"error":"server_error","message":"El servidor no responde."})"));
            QVERIFY(script.start());
            config::setBackendBaseUrlForTests(script.baseUrl());
            screen->refresh(false);
            QTRY_VERIFY(screen->error().has_value());
            verifyPicture(window.save(QStringLiteral("books_chooser_error"),
                                      {QStringLiteral("El servidor no responde."), QStringLiteral("Reintentar"),
                                       QStringLiteral("Bodega Rosa")}),
                          Gallery::kPhone);
            config::setBackendBaseUrlForTests(server.baseUrl());

            screen->account();
            verifyPicture(window.save(QStringLiteral("books_account_sheet"),
                                      {QStringLiteral("MI CUENTA"), QStringLiteral("Cerrar sesión")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_account_sheet"));
            window.navigator()->pop();
            screen->explain();
            verifyPicture(window.save(QStringLiteral("books_explain"),
                                      {QStringLiteral("Tarvik"), QStringLiteral("¿Qué es un asunto a controlar?"),
                                       QStringLiteral("Las propinas del fin de semana")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_explain"));
            window.navigator()->pop();

            CreateIssueToTrackDialog::show(AppSession::api(), screen, nullptr, {});
            QWidget *dialog = window.navigator()->topRoute();
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("bookName")), QStringLiteral("Mi bodega"));
            verifyPicture(
                window.save(QStringLiteral("books_new_book"), {QStringLiteral("Nuevo asunto a controlar"),
                                                               QStringLiteral("Cancelar"), QStringLiteral("Crear")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_new_book"));
            window.navigator()->pop();
        }
        {
            Gallery::Window window;
            auto *page = new QWidget;
            window.show(page);
            // With the settings screen wired, the books Rosa runs show their settings button.
            BookRoutes::set(BookRoutes::Target::Settings, [] { return new QWidget; });
            IssueToTrackSwitcherSheet::show(AppSession::api(), AppSession::session(), page, nullptr, {});
            verifyPicture(window.save(QStringLiteral("books_switcher"),
                                      {QStringLiteral("Tus asuntos a controlar"), QStringLiteral("Bodega Rosa"),
                                       QStringLiteral("Configuración")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_switcher"));
            BookRoutes::set(BookRoutes::Target::Settings, {});
        }
        {
            Gallery::Window window;
            auto *page = new QWidget;
            window.show(page);
            BusinessTypePicker::show(page, QStringLiteral("Minimarket"), nullptr, {});
            verifyPicture(window.save(QStringLiteral("books_business_type"),
                                      {QStringLiteral("¿Qué vende tu negocio?"), QStringLiteral("Abarrotes / bodega")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_business_type"));
            auto *picker = qobject_cast<BusinessTypePicker *>(window.navigator()->topRoute());
            QTest::keyClicks(picker->searchField()->edit(), QStringLiteral("Ferre"));
            verifyPicture(window.save(QStringLiteral("books_business_type_search"),
                                      {QStringLiteral("Usar “Ferre”"), QStringLiteral("Ferretería eléctrica")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            ApiService::instance().session().setActiveIssueToTrack(ApiService::instance().session().issuesToTrack().last().id);
            Gallery::Window window;
            chooser(window);
            verifyPicture(
                window.save(QStringLiteral("books_chooser_en"),
                            {QStringLiteral("7 ISSUES TO TRACK"), QStringLiteral("Pick the book you are working in"),
                             QStringLiteral("Create issue to track")}),
                Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The book deletion sheet: the name step, the code step with a refused code, a long name in
    // English, and the chooser with the summary after the deletion.
    void bookDeletion() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        QVERIFY(!account.token.isEmpty());
        const qint64 longBook = server.createBook(account.token, QStringLiteral("Pollada del colegio San Martín de Porres"));
        QVERIFY(longBook > 0);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        auto open = [](Gallery::Window &window, const QString &name) {
            auto *page = new QWidget;
            window.show(page);
            IssueToTrackDeleteSheet::show(AppSession::api(), page, name, nullptr, {});
            return qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
        };
        auto toCode = [](IssueToTrackDeleteSheet *sheet) {
            // (keyClicks types ASCII only; the long name has an accent.)
            sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookConfirmName"))->setText(sheet->name());
            QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("deleteBookSendCode")), Qt::LeftButton);
            return QTest::qWaitFor([sheet] { return sheet->step() == IssueToTrackDeleteSheet::Step::Code; }, 5000);
        };
        {
            Gallery::Window window;
            IssueToTrackDeleteSheet *sheet = open(window, QStringLiteral("Bodega Rosa"));
            QVERIFY(sheet);
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookConfirmName")), QStringLiteral("Bodega"));
            verifyPicture(window.save(QStringLiteral("books_delete_name"),
                                      {QStringLiteral("Eliminar este asunto a controlar"),
                                       QStringLiteral("Vas a eliminar «Bodega Rosa»"),
                                       QStringLiteral("Los productos, las ventas y las facturas")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("books_delete_name"));
            QVERIFY(toCode(sheet));
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode")), QStringLiteral("000000"));
            QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("deleteBookConfirm")), Qt::LeftButton);
            QTRY_VERIFY(!sheet->error().isEmpty());
            verifyPicture(window.save(QStringLiteral("books_delete_code_error"),
                                      {QStringLiteral("El código no es correcto o ya venció."),
                                       QStringLiteral("Eliminar «Bodega Rosa»"), QStringLiteral("Cancelar")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            ApiService::instance().session().setActiveIssueToTrack(longBook);
            Gallery::Window window;
            IssueToTrackDeleteSheet *sheet = open(window, QStringLiteral("Pollada del colegio San Martín de Porres"));
            QVERIFY(sheet);
            verifyPicture(
                window.save(QStringLiteral("books_delete_name_en"),
                            {QStringLiteral("Delete this issue to track"),
                             QStringLiteral("The products, the sales and the invoices"), QStringLiteral("Cancel")}),
                Gallery::kPhone);
            QVERIFY(toCode(sheet));
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode")), QStringLiteral("12"));
            verifyPicture(window.save(QStringLiteral("books_delete_code_en"),
                                      {QStringLiteral("We sent a code to"), QStringLiteral("Cancel")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            ApiService::instance().session().setActiveIssueToTrack(account.bookId);
            Gallery::Window window;
            window.show(new IssuesToTrackScreen(AppSession::api(), AppSession::session()));
            auto *settings = new QWidget;
            window.navigator()->push(settings);
            IssueToTrackDeleteSheet::confirmDelete(AppSession::api(), settings, QStringLiteral("Bodega Rosa"));
            auto *sheet = qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
            QVERIFY(sheet);
            QVERIFY(toCode(sheet));
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode")), server.latestCode(account.email));
            QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("deleteBookConfirm")), Qt::LeftButton);
            QTRY_COMPARE(window.navigator()->depth(), 1);
            QTRY_COMPARE(ApiService::instance().session().issuesToTrack().size(), 1);
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("books_delete_done"),
                                      {QStringLiteral("1 ASUNTO A CONTROLAR"),
                                       QStringLiteral("Pollada del colegio San Martín de Porres")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // Empty and error states of a list.
    void states() {
        verifyPicture(Gallery::save(statesPage(), QStringLiteral("states_phone"), Gallery::kPhone,
                                    {QStringLiteral("Aún no hay transacciones"),
                                     QStringLiteral("No se pudieron cargar tus datos"), QStringLiteral("Reintentar")}),
                      Gallery::kPhone);
    }

    // A bottom sheet and a confirmation over a page, in green and in red.
    void overlays_data() {
        QTest::addColumn<QString>("palette");
        QTest::newRow("green") << QStringLiteral("green");
        QTest::newRow("red") << QStringLiteral("red");
    }
    void overlays() {
        QFETCH(QString, palette);
        Theme::instance().applyPalette(palette);
        Gallery::Window window;
        window.show(kitSamplePage());
        OptionsSheet::pick(window.navigator()->currentPage(), QStringLiteral("Más opciones"), moreOptions(), nullptr, {});
        Gallery::verify(window.save(QStringLiteral("sheet_options_") + palette,
                                    {QStringLiteral("MÁS OPCIONES"), QStringLiteral("Cerrar sesión")}));
        if (palette == u"green")
            verifyAtEachSize(window, QStringLiteral("sheet_options"));
        window.navigator()->pop();
        ConfirmDialog::ask(window.navigator()->currentPage(),
                           {QStringLiteral("¿Eliminar este movimiento?"),
                            QStringLiteral("Esta acción no se puede deshacer."), QStringLiteral("Eliminar"), {}, true},
                           nullptr, {});
        Gallery::verify(window.save(
            QStringLiteral("dialog_confirm_") + palette,
            {QStringLiteral("¿Eliminar este movimiento?"), QStringLiteral("Cancelar"), QStringLiteral("Eliminar")}));
        if (palette == u"green")
            verifyAtEachSize(window, QStringLiteral("dialog_confirm"));
    }

    // The notice after a damaged settings file was set aside, in Spanish and English.
    void storeNotice_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("es") << QStringLiteral("es");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void storeNotice() {
        QFETCH(QString, language);
        QTemporaryDir dir;
        {
            QFile f(dir.filePath(QStringLiteral("preferences.sqlite")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("not a database").repeated(100));
        }
        Preferences prefs(dir.path());
        QCOMPARE(prefs.health(), Preferences::Health::SetAside);
        LocaleController::instance().setCode(language);
        const StartNotices::StoreNotice notice = StartNotices::storeNotice(prefs);
        Gallery::Window window;
        window.show(statesPage());
        ConfirmOptions options;
        options.title = notice.title;
        options.message = notice.message;
        options.notice = true;
        ConfirmDialog::ask(window.navigator()->currentPage(), options, nullptr, {});
        verifyPicture(window.save(QStringLiteral("notice_settings_reset_") + language,
                                  {notice.title, QStringLiteral("preferences-damaged-")}),
                      Gallery::kPhone);
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // A good and a bad toast, and a snack bar, over a page; then the reading notice.
    void feedback() {
        Gallery::Window window;
        window.show(kitSamplePage());
        QWidget *page = window.navigator()->currentPage();
        say(page, QStringLiteral("Ticket copiado"), false, 60000);
        Gallery::verify(window.save(QStringLiteral("toast_good"), {QStringLiteral("Ticket copiado")}));
        say(page, QStringLiteral("No se pudo enviar el ticket. Revisa tu conexión e inténtalo de nuevo."), true, 60000);
        SnackBar::show(page, QStringLiteral("Algo salió mal. Inténtalo de nuevo."), 60000);
        Gallery::verify(window.save(
            QStringLiteral("toast_bad_and_snack"),
            {QStringLiteral("No se pudo enviar el ticket."), QStringLiteral("Algo salió mal. Inténtalo de nuevo.")}));
        verifyAtEachSize(window, QStringLiteral("toast_bad_and_snack"));
        ReadingNotice notice = ReadingNotice::show(page);
        verifyPicture(window.save(QStringLiteral("reading_notice"), {QStringLiteral("Leyendo tu comprobante")}),
                      Gallery::kPhone);
        notice.dismiss();
    }

    // The shared list widgets, the address field with its suggestions and the
    // location picker over a page.
    void sharedWidgets() {
        PictureRecognizer recognizer;
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("photo.png"));
        QImage picture(240, 160, QImage::Format_RGB32);
        picture.fill(QColor(0xF5, 0xB0, 0x41));
        QVERIFY(picture.save(photo));
        verifyPicture(
            Gallery::save(sharedWidgetsPage(&recognizer, photo), QStringLiteral("shared_widgets"), Gallery::kPhone,
                          {QStringLiteral("Buscar productos"), QStringLiteral("Escanear código"),
                           QStringLiteral("Foto (opcional)"), QStringLiteral("Dictar"), QStringLiteral("10 de 11")}),
            Gallery::kPhone);

        Gallery::Window window;
        window.show(addressPage());
        auto *field = window.navigator()->findChild<AddressField *>(QStringLiteral("deliveryAddress"));
        QTest::keyClicks(field->edit(), QStringLiteral("Larco"));
        QTRY_COMPARE(field->suggestions().size(), 3);
        verifyPicture(window.save(QStringLiteral("address_field"), {QStringLiteral("Dirección de entrega"),
                                                                    QStringLiteral("Av. José Larco 1150, Miraflores"),
                                                                    QStringLiteral("Prende la ubicación")}),
                      Gallery::kPhone);
        verifyAtEachSize(window, QStringLiteral("address_field"));

        LocationsFetch fetch = [](const QString &, QObject *, std::function<void(const std::optional<QStringList> &)> done) {
            done(QStringList{QStringLiteral("Parque Kennedy, Miraflores"), QStringLiteral("Casa Hacienda Moreyra, San Isidro"),
                             QStringLiteral("Club Regatas Lima, Chorrillos, junto a la playa, entrada por la Av. Costanera "
                                            "frente al malecón")});
        };
        LocationPickerSheet::pick(window.navigator()->currentPage(), fetch, nullptr, {});
        verifyPicture(window.save(QStringLiteral("location_picker"),
                                  {QStringLiteral("Parque Kennedy, Miraflores"), QStringLiteral("Club Regatas Lima")}),
                      Gallery::kPhone);
        verifyAtEachSize(window, QStringLiteral("location_picker"));
    }

    // The sign-in card in both modes (with a refused try and the form's
    // messages), on a low window and a desktop one; the code screen fresh and
    // after a refused code; the help sheet over the card.
    void signIn() {
        ScriptServer script;
        script.on("POST", "/api/login",
                  ScriptServer::reply(401, R"({"error":"invalid_credentials","message":"Correo o contraseña incorrectos."})"));
        script.on("POST", "/api/verify-otp", ScriptServer::reply(400, R"({"error":"bad_code"})"));
        script.on("GET", "/api/email/available", ScriptServer::reply(200, R"({"available":false})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto field = [](QWidget *root, const char *name) { return root->findChild<QLineEdit *>(QLatin1String(name)); };
        auto click = [](QWidget *root, const char *name) {
            QTest::mouseClick(root->findChild<QWidget *>(QLatin1String(name)), Qt::LeftButton);
        };

        auto newLogin = [] { return new LoginScreen(AppSession::api(), AppSession::session()); };
        // The help sheet offers the visual tour once one is registered, as the app does.
        SignInHelpSheet::setVisualTour([] { return new QWidget; });
        const QStringList loginTexts = {QStringLiteral("Iniciar sesión"), QStringLiteral("Correo electrónico"),
                                        QStringLiteral("Contraseña"), QStringLiteral("Cómo funciona Tarvik")};
        verifyPicture(Gallery::save(newLogin(), QStringLiteral("signin_login"), Gallery::kPhone, loginTexts),
                      Gallery::kPhone);
        {
            Gallery::Window window;
            window.show(newLogin());
            verifyAtEachSize(window, QStringLiteral("signin_login"));
        }
        verifyPicture(Gallery::save(newLogin(), QStringLiteral("signin_login_tiny"), {360, 600}, loginTexts),
                      QSize(360, 600));
        verifyPicture(Gallery::save(newLogin(), QStringLiteral("signin_login_desktop"), Gallery::kDesktop, loginTexts),
                      Gallery::kDesktop);
        {
            Gallery::Window window;
            auto *login = newLogin();
            window.show(login);
            QTest::keyClicks(field(login, "loginEmail"), QStringLiteral("rosa@example.com"));
            QTest::keyClicks(field(login, "loginPassword"), QStringLiteral("no-es-esta"));
            click(login, "loginSubmit");
            QTRY_VERIFY(login->error().has_value());
            verifyPicture(window.save(QStringLiteral("signin_login_refused"),
                                      {QStringLiteral("Correo o contraseña incorrectos.")}),
                          Gallery::kPhone);

            click(login, "modeSignUp");
            QTest::keyClicks(field(login, "signUpIssueToTrackName"), QStringLiteral("Bodega Rosa"));
            QTest::keyClicks(field(login, "signUpFirstName"), QStringLiteral("Rosa"));
            QTest::keyClicks(field(login, "signUpLastName"), QStringLiteral("Quispe Mamani"));
            QTest::keyClicks(field(login, "signUpPhone"), QStringLiteral("+51 987 654 321"));
            field(login, "loginPassword")->setText(QStringLiteral("clave-2025"));
            QTRY_COMPARE(login->emailStatus(), LoginScreen::EmailStatus::Taken);
            verifyPicture(window.save(QStringLiteral("signin_signup"),
                                      {QStringLiteral("Configura tu primer asunto a controlar y usuario administrador"),
                                       QStringLiteral("Nombres"), QStringLiteral("Moneda")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("signin_signup"));
            field(login, "signUpFirstName")->clear();
            field(login, "signUpPhone")->setText(QStringLiteral("123"));
            field(login, "loginPassword")->setText(QStringLiteral("abc"));
            click(login, "loginSubmit");
            verifyPicture(window.save(QStringLiteral("signin_signup_errors"), {QStringLiteral("Ingresa tus nombres")}),
                          Gallery::kPhone);

            SignInHelpSheet::show(login);
            verifyPicture(window.save(QStringLiteral("signin_help"), {QStringLiteral("Cómo funciona Tarvik"),
                                                                      QStringLiteral("Registra ingresos y gastos")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("signin_help"));
        }
        {
            Gallery::Window window({390, 600});
            auto *login = newLogin();
            window.show(login);
            SignInHelpSheet::show(login);
            verifyPicture(window.save(QStringLiteral("signin_help_low"),
                                      {QStringLiteral("Cómo funciona Tarvik"),
                                       QStringLiteral("Un tour rápido para empezar con confianza."),
                                       QStringLiteral("Ver tour visual")}),
                          QSize(390, 600));
        }
        SignInHelpSheet::setVisualTour({});
        {
            Gallery::Window window;
            auto *otp = new OtpVerificationScreen(AppSession::api(),
                                                  {QStringLiteral("rosita@example.com"), QStringLiteral("login")});
            window.show(otp);
            QTest::keyClick(otp->box(0), '4');
            QTest::keyClick(otp->box(1), '8');
            otp->box(2)->setFocus();
            verifyPicture(window.save(QStringLiteral("signin_code"),
                                      {QStringLiteral("Ingresa el código"), QStringLiteral("ros***@example.com"),
                                       QStringLiteral("Reenviar en 60s"), QStringLiteral("Cambiar de correo")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("signin_code"));
            for (int i = 2; i < 6; ++i)
                QTest::keyClick(otp->box(i), '1');
            QTRY_VERIFY(otp->hasError());
            verifyPicture(window.save(QStringLiteral("signin_code_refused"),
                                      {QStringLiteral("Ingresa el código"), QStringLiteral("Cambiar de correo")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Theme::instance().applyPalette(QStringLiteral("purple"));
            Gallery::Window window({360, 740});
            auto *login = newLogin();
            window.show(login);
            click(login, "modeSignUp");
            field(login, "loginPassword")->setText(QStringLiteral("abcdef1!"));
            verifyPicture(window.save(QStringLiteral("signin_signup_en"),
                                      {QStringLiteral("Set up your first issue to track & admin user"),
                                       QStringLiteral("First name"), QStringLiteral("Currency")}),
                          QSize(360, 740));
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        config::setBackendBaseUrlForTests({});
    }

    // The home screen of a book with several days of entries and a waiting
    // entry, on a phone and a desktop, with its alerts and waiting-entry sheets.
    void home() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        QVERIFY(!account.token.isEmpty());
        server.call("PATCH", QStringLiteral("/api/profile"),
                    {{QStringLiteral("firstName"), QStringLiteral("Rosa")},
                     {QStringLiteral("lastName"), QStringLiteral("Quispe")}}, account.token);
        struct Entry {
            const char *type;
            double amount;
            QString description;
            int daysAgo;
            int hour;
        };
        const QList<Entry> entries{
            {"income", 185.5, QStringLiteral("Venta de abarrotes"), 0, 9},
            {"expense", 42.9, QStringLiteral("Pasajes y movilidad"), 0, 11},
            {"income", 320, QStringLiteral("Pedido de la señora Marta, 2 cajas de gaseosa y 4 de galletas"), 0, 13},
            {"expense", 1200, QStringLiteral("Alquiler del local"), 1, 10},
            {"income", 96, QStringLiteral("Venta mostrador"), 1, 17},
            {"expense", 15.5, QString(), 2, 8},
            {"income", 510, QStringLiteral("Cobro a Bodega Lucho"), 3, 16},
            {"expense", 230, QStringLiteral("Recibo de luz"), 4, 12},
            {"income", 75, QStringLiteral("Venta de huevos"), 5, 18},
            {"expense", 64, QStringLiteral("Gas"), 6, 7},
            {"income", 44, QStringLiteral("Venta de pan"), 7, 7},
        };
        for (const Entry &e : entries) {
            const QDateTime at(QDate::currentDate().addDays(-e.daysAgo), QTime(e.hour, 15));
            auto part = [](const char *name, const QString &value) {
                return ServerFixture::Part{name, {}, value.toUtf8(), {}};
            };
            QList<ServerFixture::Part> parts{part("type", QString::fromLatin1(e.type)),
                                             part("amount", QString::number(e.amount, 'f', 2)),
                                             part("occurredAt", at.toUTC().toString(Qt::ISODateWithMs))};
            if (!e.description.isEmpty())
                parts.append(part("description", e.description));
            QCOMPARE(server.upload(QStringLiteral("/api/transactions"), parts, account.token, account.bookId).status, 201);
        }
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        Outbox::instance().load();

        auto open = [](Gallery::Window &window) {
            auto *home = new HomeScreen(AppSession::api(), AppSession::session());
            window.show(home);
            awaitState([home] { return !home->isLoading() && home->usdRate(); }, 100);
            return home;
        };
        {
            Gallery::Window window;
            HomeScreen *home = open(window);
            verifyPicture(
                window.save(QStringLiteral("home_phone"),
                            {QStringLiteral("Rosa Quispe"), QStringLiteral("Saldo total"), QStringLiteral("-S/321.90"),
                             QStringLiteral("Buscar en el libro"), QStringLiteral("HOY")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home"));
            const PendingTransaction waiting = Outbox::instance().add(
                TxnType::Expense, 35_money, QStringLiteral("Compra de bolsas"), std::nullopt,
                QDateTime::currentDateTime(), std::nullopt, std::nullopt);
            verifyPicture(window.save(QStringLiteral("home_phone_waiting"),
                                      {QStringLiteral("PENDIENTE DE ENVIAR"), QStringLiteral("Compra de bolsas"),
                                       QStringLiteral("Pendiente")}),
                          Gallery::kPhone);
            QTest::mouseClick(home->findChildren<PendingCard *>().value(0), Qt::LeftButton);
            verifyPicture(window.save(QStringLiteral("home_pending_sheet"),
                                      {QStringLiteral("Pendiente de enviar"), QStringLiteral("Enviar ahora"),
                                       QStringLiteral("Descartar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home_pending_sheet"));
            window.navigator()->pop();
            Outbox::instance().discard(waiting.clientUuid);

            AlertsSheet::show(home,
                              {Alert{QStringLiteral("orders_pending"), 1, {QStringLiteral("Marta Ríos")}},
                               Alert{QStringLiteral("stock_out"), 4,
                                     {QStringLiteral("Arroz Costeño 5 kg"), QStringLiteral("Leche Gloria"),
                                      QStringLiteral("Aceite Primor"), QStringLiteral("Azúcar rubia")}},
                               Alert{QStringLiteral("instalments_overdue"), 2, {}}},
                              nullptr, {});
            verifyPicture(window.save(QStringLiteral("home_alerts"),
                                      {QStringLiteral("Pendientes"), QStringLiteral("1 pedido esperando respuesta"),
                                       QStringLiteral("4 productos sin stock"),
                                       QStringLiteral("2 cotizaciones con cuotas vencidas")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            AlertsSheet::show(home, {}, nullptr, {});
            verifyPicture(window.save(QStringLiteral("home_alerts_empty"),
                                      {QStringLiteral("Nada pendiente. Todo está respondido y al día.")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home_alerts_empty"));
            window.navigator()->pop();
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            HomeScreen *home = open(window);
            verifyPicture(window.save(QStringLiteral("home_desktop"),
                                      {QStringLiteral("Saldo total"),
                                       QStringLiteral("Pedido de la señora Marta, 2 cajas de gaseosa y 4 de galletas")}),
                          Gallery::kDesktop);
            // On a desktop window the menus drop down from the buttons that open them.
            QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("accountButton")), Qt::LeftButton);
            verifyPicture(window.save(QStringLiteral("home_desktop_account_menu")), Gallery::kDesktop);
            window.navigator()->pop();
            QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("addButton")), Qt::LeftButton);
            verifyPicture(window.save(QStringLiteral("home_desktop_add_chooser")), Gallery::kDesktop);
            window.navigator()->pop();
            // The bell's alerts drop down from the bell.
            window.frame()->resize(1400, 900);
            AlertsSheet::show(home->findChild<QWidget *>(QStringLiteral("bellButton")),
                              {Alert{QStringLiteral("orders_pending"), 1, {QStringLiteral("Marta Ríos")}},
                               Alert{QStringLiteral("instalments_overdue"), 2, {}}},
                              nullptr, {});
            verifyPicture(window.save(QStringLiteral("home_alerts_popover_1400x900")), QSize(1400, 900));
            window.navigator()->pop();
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            HomeScreen *home = open(window);
            home->setSort(LedgerSort::Highest);
            verifyPicture(window.save(QStringLiteral("home_phone_en_by_amount"),
                                      {QStringLiteral("Total Balance"), QStringLiteral("Search the book"),
                                       QStringLiteral("Alquiler del local")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("home_en_by_amount"));
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The kit in English, as a language switch leaves it.
    void english() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        verifyPicture(Gallery::save(statesPage(), QStringLiteral("states_phone_en"), Gallery::kPhone,
                                    {QStringLiteral("Couldn't load your data"), QStringLiteral("Retry")}),
                      Gallery::kPhone);
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // Recording entries: the new-entry screen for an expense and an income,
    // the category picker over it, the assistant draft sheet and the add chooser.
    void entries() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        for (const char *name : {"Comida", "Transporte", "Servicios", "Ventas", "Alquiler"})
            server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QString::fromUtf8(name)}},
                        account.token, account.bookId);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        auto screenFor = [](TxnType type, Gallery::Window &window) {
            AddTransactionArgs args;
            args.type = type;
            args.description = type == TxnType::Expense ? QStringLiteral("Almuerzo con el equipo") : QStringLiteral("Venta de verduras");
            args.amount = type == TxnType::Expense ? 25.5_money : 80_money;
            args.categoryName = type == TxnType::Expense ? QStringLiteral("comida") : QStringLiteral("Ventas");
            auto *base = new QWidget;
            window.show(base);
            auto *screen = new AddTransactionScreen(AppSession::api(), AppSession::session(), args);
            window.navigator()->push(screen, base);
            awaitState([screen] { return !screen->categories().isEmpty(); });
            return screen;
        };
        {
            Gallery::Window window;
            screenFor(TxnType::Expense, window);
            verifyPicture(window.save(QStringLiteral("entries_new_expense"),
                                      {QStringLiteral("Agregar gasto"), QStringLiteral("MONTO DEL GASTO"),
                                       QStringLiteral("Descripción"), QStringLiteral("Categoría"),
                                       QStringLiteral("Fecha"), QStringLiteral("Adjuntar un recibo o archivo")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_new_expense"));
            QTest::mouseClick(window.navigator()->topRoute()->findChild<QWidget *>(QStringLiteral("dateInput")), Qt::LeftButton);
            QCOMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("dayPicker"));
            // The month is named in the app's language, whatever the system's.
            const QString month = QLocale(QLocale::Spanish).standaloneMonthName(QDate::currentDate().month());
            verifyAtEachSize(window, QStringLiteral("entries_day_picker"), {month, QStringLiteral("Aceptar")});
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            AddTransactionScreen *screen = screenFor(TxnType::Expense, window);
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("spreadSwitch")), Qt::LeftButton, {}, QPoint(8, 8));
            verifyAtEachSize(window, QStringLiteral("entries_new_expense_en_spread"),
                             {QStringLiteral("Spread over several days"), QStringLiteral("Days")});
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("dateInput")), Qt::LeftButton);
            verifyAtEachSize(window, QStringLiteral("entries_day_picker_en"), {QStringLiteral("OK")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            Gallery::Window window;
            screenFor(TxnType::Income, window);
            verifyPicture(
                window.save(QStringLiteral("entries_new_income"),
                            {QStringLiteral("Agregar ingreso"), QStringLiteral("MONTO DEL INGRESO"),
                             QStringLiteral("Descripción"), QStringLiteral("Categoría"), QStringLiteral("Fecha")}),
                Gallery::kPhone);
        }
        {
            Gallery::Window window;
            AddTransactionScreen *screen = screenFor(TxnType::Expense, window);
            CategoryPickerSheet::pick(screen, screen->categories(), screen->categoryId(), screen, {});
            verifyPicture(window.save(QStringLiteral("entries_category_picker"),
                                      {QStringLiteral("Buscar una categoría"), QStringLiteral("Sin categoría"),
                                       QStringLiteral("Transporte")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_category_picker"));
        }
        {
            Gallery::Window window;
            auto *base = new QWidget;
            window.show(base);
            std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>)>
                draft = [](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<MovementDraft> cb) {
                    return ApiService::instance().ledger().draftMovement(said, std::nullopt, ctx, std::move(cb));
                };
            AiDraftSheet::show<MovementDraft>(AppSession::api(), base, draft,
                                              QStringLiteral("ej. añade 50 soles de gasto por el gas, o entraron 80 de la venta de verduras"),
                                              QStringLiteral("Dilo y yo lo anoto"), base, {});
            verifyPicture(window.save(QStringLiteral("entries_draft_sheet"),
                                      {QStringLiteral("Dilo y yo lo anoto"), QStringLiteral("Redactar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_draft_sheet"));
        }
        {
            Gallery::Window window;
            auto *base = new QWidget;
            window.show(base);
            AddChooser::run(AppSession::api(), AppSession::session(), base, {});
            verifyPicture(window.save(QStringLiteral("entries_add_chooser"),
                                      {QStringLiteral("Agregar transacción"), QStringLiteral("Dinero que entra"),
                                       QStringLiteral("Dinero que sale"), QStringLiteral("Escanear un comprobante"),
                                       QStringLiteral("Dilo y yo lo anoto")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entries_add_chooser"));
        }
        ApiService::instance().session().logout();
    }
    // The update dialog, optional and required, in both languages, over a page; the
    // required one in English on a low window, where its body scrolls.
    void updateDialog_data() {
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("update_optional_es") << false << "es" << Gallery::kPhone;
        QTest::newRow("update_optional_en") << false << "en" << Gallery::kPhone;
        QTest::newRow("update_required_es") << true << "es" << Gallery::kPhone;
        QTest::newRow("update_required_en_low") << true << "en" << QSize(360, 520);
        QTest::newRow("update_optional_desktop") << false << "es" << Gallery::kDesktop;
    }
    void updateDialog() {
        QFETCH(bool, required);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        LocaleController::instance().setCode(language);
        Theme::instance().applyPalette(required ? QStringLiteral("purple") : QStringLiteral("green"));
        VersionManifest manifest;
        manifest.latest = QStringLiteral("1.6.0");
        manifest.minSupported = required ? QStringLiteral("1.6.0") : QStringLiteral("1.0.0");
        manifest.updateUrl = QStringLiteral("https://tarvik.app/descargar");
        manifest.notes = {
            {QStringLiteral("es"), QStringLiteral("Lee tus boletas con el asistente, ahora también en fotos torcidas\n"
                                                  "Reportes PDF más rápidos\n\nArreglos en la venta sin conexión")},
            {QStringLiteral("en"), QStringLiteral("The assistant reads your receipts, now from crooked photos too\n"
                                                  "Faster PDF reports\n\nFixes for selling offline")},
        };
        Gallery::Window window(size);
        window.show(kitSamplePage());
        UpdateAvailableDialog::open(window.navigator(), QStringLiteral("1.4.2"), manifest, required);
        verifyPicture(window.save(QString::fromLatin1(QTest::currentDataTag()),
                                  {language == u"es" ? QStringLiteral("Actualizar ahora") : QStringLiteral("Update now")}),
                      size);
        if (QTest::currentDataTag() == QByteArrayView("update_optional_es"))
            verifyAtEachSize(window, QStringLiteral("update_dialog"));
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // One entry on its own page: an expense with its receipt as an admin
    // sees it (with the edit action), a document entry as a member sees it,
    // the edit form in both languages with the side question, and the zoomed receipt.
    void entryDetail() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto admin = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        const auto member = server.signUp(QStringLiteral("Casa"), QStringLiteral("PEN"));
        server.addMember(admin.bookId, member.userId, false);
        server.call("PATCH", QStringLiteral("/api/profile"),
                    {{QStringLiteral("firstName"), QStringLiteral("Rosa")}, {QStringLiteral("lastName"), QStringLiteral("Quispe")}},
                    admin.token);
        const qint64 food = server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QStringLiteral("Food")}},
                                        admin.token, admin.bookId).json.value(QStringLiteral("id")).toInteger();
        server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QStringLiteral("Transporte")}},
                    admin.token, admin.bookId);
        // A receipt as a phone would photograph it.
        QImage ticket(480, 640, QImage::Format_RGB32);
        ticket.fill(QColor(0xFBFAF5));
        {
            QPainter p(&ticket);
            p.setPen(QColor(0x333333));
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(22);
            p.setFont(font);
            const QStringList lines{QStringLiteral("MERCADO CENTRAL"), QStringLiteral("RUC 20481234567"), QString(),
                                    QStringLiteral("2 Menú ejecutivo   30.00"), QStringLiteral("1 Chicha morada     8.50"),
                                    QStringLiteral("1 Postre            4.40"), QString(), QStringLiteral("TOTAL S/        42.90"),
                                    QString(), QStringLiteral("Gracias por su compra")};
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(40, 80 + 44 * i, lines.at(i));
        }
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ticket.save(&buffer, "PNG");
        }
        auto part = [](const char *name, const QString &value) { return ServerFixture::Part{name, {}, value.toUtf8(), {}}; };
        const QString when = QDateTime(QDate::currentDate().addDays(-1), QTime(13, 20)).toUTC().toString(Qt::ISODateWithMs);
        const qint64 lunch = server.upload(QStringLiteral("/api/transactions"),
                                           {part("type", QStringLiteral("expense")), part("amount", QStringLiteral("42.90")),
                                            part("description", QStringLiteral("Almuerzo con el equipo de ventas")),
                                            part("categoryId", QString::number(food)), part("occurredAt", when),
                                            ServerFixture::Part{"photo", "ticket-mercado.png", png, "image/png"}},
                                           admin.token, admin.bookId).json.value(QStringLiteral("id")).toInteger();
        const qint64 contract = server.upload(QStringLiteral("/api/transactions"),
                                              {part("type", QStringLiteral("income")), part("amount", QStringLiteral("1250")),
                                               part("description", QStringLiteral("Adelanto del contrato de catering")),
                                               part("occurredAt", when),
                                               ServerFixture::Part{"photo", "contrato-catering-marzo-2026-firmado-por-ambas-partes.pdf",
                                                                   "%PDF-1.4\n%%EOF\n", "application/pdf"}},
                                              admin.token, admin.bookId).json.value(QStringLiteral("id")).toInteger();
        QVERIFY(lunch && contract);
        auto openDetail = [](Gallery::Window &window, qint64 id) {
            auto *base = new QWidget;
            window.show(base);
            auto *detail = new TransactionDetailScreen(AppSession::api(), AppSession::session(), id);
            window.navigator()->push(detail, base);
            awaitState([detail] { return detail->entry().has_value(); });
            if (detail->entry()->isImageAttachment())
                awaitState([detail] { return !detail->photo().isNull() || detail->photoFailed(); });
            return detail;
        };

        QVERIFY(AppSession::signIn(server, admin.email, admin.password));
        ApiService::instance().session().setActiveIssueToTrack(admin.bookId);
        Transaction entry;
        {
            Gallery::Window window;
            TransactionDetailScreen *detail = openDetail(window, lunch);
            QVERIFY(!detail->photo().isNull());
            entry = *detail->entry();
            verifyPicture(window.save(QStringLiteral("entry_detail_admin"),
                                      {QStringLiteral("−S/42.90"), QStringLiteral("Almuerzo con el equipo de ventas"),
                                       QStringLiteral("Registrado por"), QStringLiteral("Editar transacción")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_detail"));
            detail->scrollArea()->verticalScrollBar()->setValue(detail->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(
                window.save(QStringLiteral("entry_detail_admin_bottom"), {QStringLiteral("Eliminar esta transacción")}),
                Gallery::kPhone);
            detail->openPhoto();
            verifyPicture(window.save(QStringLiteral("entry_photo_zoom")), Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_photo_zoom"));
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            openDetail(window, lunch);
            verifyPicture(window.save(QStringLiteral("entry_detail_desktop"),
                                      {QStringLiteral("−S/42.90"), QStringLiteral("Almuerzo con el equipo de ventas"),
                                       QStringLiteral("Registrado por")}),
                          Gallery::kDesktop);
        }
        auto openEdit = [&entry](Gallery::Window &window) {
            auto *base = new QWidget;
            window.show(base);
            auto *form = new EditTransactionScreen(AppSession::api(), entry);
            window.navigator()->push(form, base);
            awaitState([form] { return !form->categories().isEmpty(); });
            return form;
        };
        {
            Gallery::Window window;
            EditTransactionScreen *form = openEdit(window);
            verifyPicture(
                window.save(QStringLiteral("entry_edit"),
                            {QStringLiteral("Editar transacción"), QStringLiteral("El monto no se edita."),
                             QStringLiteral("DESCRIPCIÓN"), QStringLiteral("CATEGORÍA"), QStringLiteral("FECHA")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_edit"));
            form->flip();
            verifyPicture(window.save(QStringLiteral("entry_edit_flip"),
                                      {QStringLiteral("¿Pasarlo a ingreso?"), QStringLiteral("Sí, cambiarlo"),
                                       QStringLiteral("Cancelar")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            EditTransactionScreen *form = openEdit(window);
            form->removeAttachment();
            verifyPicture(window.save(QStringLiteral("entry_edit_en"),
                                      {QStringLiteral("Edit entry"), QStringLiteral("The amount cannot be edited."),
                                       QStringLiteral("DESCRIPTION"), QStringLiteral("CATEGORY"), QStringLiteral("DATE")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_edit_en"));
            form->setPicked(QStringLiteral("/tmp/factura-electronica-F001-000123-proveedor-de-insumos.pdf"),
                            QStringLiteral("factura-electronica-F001-000123-proveedor-de-insumos.pdf"));
            verifyPicture(window.save(QStringLiteral("entry_edit_en_picked"),
                                      {QStringLiteral("Edit entry"), QStringLiteral("DATE")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }

        QVERIFY(AppSession::signIn(server, member.email, member.password));
        ApiService::instance().session().setActiveIssueToTrack(admin.bookId);
        {
            Gallery::Window window;
            openDetail(window, contract);
            verifyPicture(window.save(QStringLiteral("entry_detail_member"),
                                      {QStringLiteral("+S/1,250.00"),
                                       QStringLiteral("Adelanto del contrato de catering"), QStringLiteral("Adjunto")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            openDetail(window, lunch);
            verifyPicture(window.save(QStringLiteral("entry_detail_member_en"),
                                      {QStringLiteral("Transaction"), QStringLiteral("Registered by"),
                                       QStringLiteral("Where it came from")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("entry_detail_member_en"));
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The book settings of a Peruvian company with its logo and shop location, on a phone (top,
    // middle and foot) and a desktop, in Spanish and English; and a US personal book's form.
    void bookSettings_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QSize>("size");
        QTest::newRow("settings_phone") << QStringLiteral("es") << QStringLiteral("PE") << Gallery::kPhone;
        QTest::newRow("settings_phone_en") << QStringLiteral("en") << QStringLiteral("PE") << Gallery::kPhone;
        QTest::newRow("settings_desktop") << QStringLiteral("es") << QStringLiteral("PE") << Gallery::kDesktop;
        QTest::newRow("settings_desktop_en") << QStringLiteral("en") << QStringLiteral("PE") << Gallery::kDesktop;
        QTest::newRow("settings_phone_us_en") << QStringLiteral("en") << QStringLiteral("US") << Gallery::kPhone;
    }
    void bookSettings() {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QSize, size);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        const bool peru = country == QLatin1String("PE");
        QJsonObject settings{{QStringLiteral("country"), country},
                             {QStringLiteral("kind"), peru ? QStringLiteral("company") : QStringLiteral("personal")},
                             {QStringLiteral("themeColor"), peru ? QStringLiteral("blue") : QStringLiteral("green")},
                             {QStringLiteral("hasBusiness"), peru},
                             {QStringLiteral("ownerName"), QStringLiteral("Rosa Quispe")}};
        if (peru) {
            settings.insert(QStringLiteral("businessType"), QStringLiteral("Bodega"));
            settings.insert(QStringLiteral("businessName"), QStringLiteral("Bodega Santa Rosa S.A.C."));
            settings.insert(QStringLiteral("taxId"), QStringLiteral("20601234567"));
            settings.insert(QStringLiteral("location"), QStringLiteral("Miraflores, Lima"));
            settings.insert(QStringLiteral("latitude"), -12.1211);
            settings.insert(QStringLiteral("longitude"), -77.0297);
        }
        QCOMPARE(server.call("PATCH", QStringLiteral("/api/issue-to-track"), settings, account.token, account.bookId).status, 200);
        if (peru) {
            QImage logo(240, 240, QImage::Format_ARGB32);
            logo.fill(Qt::transparent);
            QPainter p(&logo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x1D4ED8));
            p.setPen(Qt::NoPen);
            p.drawEllipse(logo.rect().adjusted(10, 10, -10, -10));
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(96);
            f.setBold(true);
            p.setFont(f);
            p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("BR"));
            p.end();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "PNG");
            QCOMPARE(server.upload(QStringLiteral("/api/issue-to-track/logo"),
                                   {ServerFixture::Part{"logo", "logo.png", png, "image/png"}}, account.token,
                                   account.bookId).status, 200);
        }
        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setBackend(server.baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        ImageCache::setShared(&cache);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        auto page = [] { return new QWidget; };
        BookRoutes::set(BookRoutes::Target::PaymentMethods, page);
        BookRoutes::set(BookRoutes::Target::Sunat, page);
        BookRoutes::set(BookRoutes::Target::SalesTax, page);
        LocaleController::instance().setCode(language);
        const PlaceLookups lookups = PlaceLookups::shared();
        PlaceLookups::shared() = apiPlaceLookups(AppSession::api());
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *screen = new IssueToTrackSettingsScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            auto *preview = screen->findChild<settings_detail::LogoPreview *>(QStringLiteral("logoPreview"));
            awaitState([preview] { return preview->state() != settings_detail::LogoPreview::State::Loading; });
            verifyPicture(
                window.save(name, {language == u"es" ? QStringLiteral("Configuración") : QStringLiteral("Settings")}),
                size);
            if (name == u"settings_phone")
                verifyAtEachSize(window, QStringLiteral("settings"));
            QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
            if (size == Gallery::kPhone) {
                bar->setValue(bar->maximum() / 2);
                verifyPicture(window.save(name + QStringLiteral("_middle")), size);
            }
            bar->setValue(bar->maximum());
            verifyPicture(window.save(name + QStringLiteral("_foot")), size);
            if (size == Gallery::kDesktop) {
                // The shop placed by an address, at a laptop's size: the field with the stand-in's suggestions.
                const QSize laptop(1200, 800);
                window.frame()->resize(laptop);
                screen->searchAddress();
                auto *field = screen->findChild<AddressField *>(QStringLiteral("shopAddress"));
                QTest::keyClicks(field->edit(), QStringLiteral("Larco"));
                awaitState([field] { return !field->suggestions().isEmpty(); }, 100);
                screen->scrollArea()->ensureWidgetVisible(field, 0, Metrics::kSpace80);
                verifyPicture(window.save(name + QStringLiteral("_address"), {QStringLiteral("Av. José Larco 345")}),
                              laptop);
            }
        }
        PlaceLookups::shared() = lookups;
        BookRoutes::set(BookRoutes::Target::PaymentMethods, {});
        BookRoutes::set(BookRoutes::Target::Sunat, {});
        BookRoutes::set(BookRoutes::Target::SalesTax, {});
        ImageCache::setShared(nullptr);
        LocaleController::instance().setCode(QStringLiteral("es"));
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The report sheet as it opens, with a custom range and pictures on (in both languages), and its date-range dialog.
    void reportSheet() {
        auto open = [](Gallery::Window &window, std::optional<TxnType> type, DownloadReportSheet::Hooks hooks = {}) {
            auto *base = new QWidget;
            window.show(base);
            DownloadReportSheet::show(AppSession::api(), AppSession::session(), base, type, base, {}, std::move(hooks));
            QTest::qWait(50);
            return window.navigator()->topRoute();
        };
        auto tap = [](QWidget *sheet, const char *name) {
            QTest::mouseClick(sheet->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
            QTest::qWait(50);
        };
        DownloadReportSheet::Hooks picked;
        picked.pickRange = [](QWidget *, const DownloadReportSheet::DaySpan &, const QDate &, const QDate &,
                              std::function<void(std::optional<DownloadReportSheet::DaySpan>)> done) {
            done(DownloadReportSheet::DaySpan{QDate(2025, 1, 3), QDate(2025, 2, 14)});
        };
        {
            Gallery::Window window;
            open(window, std::nullopt);
            verifyPicture(window.save(QStringLiteral("report_sheet"),
                                      {QStringLiteral("Descargar reporte"), QStringLiteral("Qué exportar"),
                                       QStringLiteral("Rango de fechas"), QStringLiteral("Incluir imágenes adjuntas")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("report_sheet"));
        }
        {
            // A sheet that is no menu: a card in the middle of a desktop window.
            Gallery::Window window(Gallery::kDesktop);
            open(window, std::nullopt);
            verifyPicture(window.save(QStringLiteral("report_sheet_desktop")), Gallery::kDesktop);
        }
        for (const char *code : {"es", "en"}) {
            LocaleController::instance().setCode(QString::fromLatin1(code));
            Gallery::Window window;
            QWidget *sheet = open(window, TxnType::Expense, picked);
            tap(sheet, "rangeCustom");
            QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("includeImagesRow")), Qt::LeftButton, {},
                              QPoint(20, 20));
            verifyPicture(
                window.save(QStringLiteral("report_sheet_custom_") + QString::fromLatin1(code),
                            {qstrcmp(code, "es") == 0 ? QStringLiteral("3 ene 2025") : QStringLiteral("Jan 3, 2025")}),
                Gallery::kPhone);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        {
            Gallery::Window window;
            QWidget *sheet = open(window, TxnType::Income);
            tap(sheet, "rangeCustom");
            QVERIFY(window.navigator()->topRoute()->objectName() == u"reportRangeDialog");
            verifyPicture(
                window.save(QStringLiteral("report_range_dialog"),
                            {QStringLiteral("Rango de fechas"), QStringLiteral("Cancelar"), QStringLiteral("Aceptar")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("report_range_dialog"));
        }
    }

    // The categories screen with totals on a phone and a desktop in both
    // languages, its empty state, the name and delete dialogs, and the
    // assistant's proposals with the business-type question.
    void categories() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Feria del Sur"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
                }).has_value());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new CategoriesScreen(AppSession::api(), AppSession::session()));
        };
        {
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("categories_empty"),
                                      {QStringLiteral("Aún no hay categorías"), QStringLiteral("Nueva categoría")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_empty"));
            screen->addOrRename();
            verifyPicture(
                window.save(QStringLiteral("categories_new_dialog"),
                            {QStringLiteral("Nueva categoría"), QStringLiteral("Cancelar"), QStringLiteral("Crear")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_new_dialog"));
            window.navigator()->pop();
            screen->proposeWithAi();
            verifyPicture(window.save(QStringLiteral("categories_business_question"),
                                      {QStringLiteral("¿Qué vende la tienda?"), QStringLiteral("Redactar")}),
                          Gallery::kPhone);
            window.navigator()->pop();
        }
        struct Bucket {
            const char *name;
            double income;
            double expense;
        };
        const QList<Bucket> buckets{{"Entradas", 4850, 0},          {"Catering", 320, 1875.4},
                                    {"Patrocinio", 2500, 0},        {"Sonido y luces", 0, 1200},
                                    {"Seguridad y personal de puerta", 0, 640}, {"Caja chica", 150, 150},
                                    {"Obra del local", 1250000, 2380450.5}};
        auto part = [](const char *name, const QString &value) { return ServerFixture::Part{name, {}, value.toUtf8(), {}}; };
        for (const Bucket &b : buckets) {
            const qint64 id = server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QString::fromUtf8(b.name)}},
                                          account.token, account.bookId)
                                  .json.value(QStringLiteral("id"))
                                  .toInteger();
            for (auto [type, amount] : {std::pair{"income", b.income}, std::pair{"expense", b.expense}})
                if (amount > 0)
                    server.upload(QStringLiteral("/api/transactions"),
                                  {part("type", QString::fromLatin1(type)), part("amount", QString::number(amount, 'f', 2)),
                                   part("categoryId", QString::number(id))},
                                  account.token, account.bookId);
        }
        {
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("categories_phone"),
                                      {QStringLiteral("Categorías"), QStringLiteral("Buscar categoría"),
                                       QStringLiteral("Caja chica"), QStringLiteral("Catering")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories"));
            screen->confirmDelete(screen->visible().first());
            verifyPicture(window.save(QStringLiteral("categories_delete_dialog"),
                                      {QStringLiteral("¿Eliminar \"Caja chica\"?"), QStringLiteral("Eliminar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_delete_dialog"));
            window.navigator()->pop();
            server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("businessType"), QStringLiteral("eventos")}},
                        account.token, account.bookId);
            CategoriesAiSheet::show(AppSession::api(), screen, QStringLiteral("eventos"), screen, {});
            auto *sheet = qobject_cast<CategoriesAiSheet *>(window.navigator()->topRoute());
            awaitState([sheet] { return sheet->proposals().has_value(); });
            verifyPicture(
                window.save(QStringLiteral("categories_ai_sheet"),
                            {QStringLiteral("Categorías para este negocio"), QStringLiteral("Marca las que quieras.")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("categories_ai_sheet"));
            window.navigator()->pop();
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            open(window);
            verifyPicture(window.save(QStringLiteral("categories_desktop"),
                                      {QStringLiteral("Categorías"), QStringLiteral("Buscar categoría"),
                                       QStringLiteral("Caja chica")}),
                          Gallery::kDesktop);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            screen->setSort(CategorySort::SpentHigh);
            verifyPicture(
                window.save(QStringLiteral("categories_phone_en_most_spent"),
                            {QStringLiteral("Categories"), QStringLiteral("Obra del local"), QStringLiteral("Balance")}),
                Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        {
            ScriptServer script;
            QVERIFY(script.start());
            script.on("GET", "/api/categories",
                      ScriptServer::reply(500, R"({"error":"server_error","message":"El servidor no responde."})"));
            config::setBackendBaseUrlForTests(script.baseUrl());
            Gallery::Window window;
            CategoriesScreen *screen = open(window);
            awaitState([screen] { return screen->error().has_value(); });
            verifyPicture(window.save(QStringLiteral("categories_error"),
                                      {QStringLiteral("El servidor no responde."), QStringLiteral("Reintentar")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The marketplace of the demo's Peruvian shop: the shops around it, a
    // shop's map, a shop's page with a few items in the cart, the listing
    // settings with a problem, and the prompt of a book without a place.
    void marketplace() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.seedDemo = true;
        options.demoPassword = QStringLiteral("demo-pass-gallery");
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        QVERIFY(AppSession::signIn(server, QStringLiteral("demo@example.com"), QStringLiteral("demo-pass-gallery")));
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        Session &session = ApiService::instance().session();
        qint64 shopBook = 0, personalBook = 0;
        for (const IssueToTrack &b : session.issuesToTrack()) {
            if (b.listed)
                shopBook = b.id;
            else if (b.kind == QStringLiteral("personal"))
                personalBook = b.id;
        }
        QVERIFY(shopBook && personalBook);
        session.setActiveIssueToTrack(shopBook);
        {
            Gallery::Window window;
            auto *screen = pushLoaded(window, new MarketplaceScreen(AppSession::api(), session));
            verifyPicture(window.save(QStringLiteral("marketplace_phone"),
                                      {QStringLiteral("Marketplace"), QStringLiteral("5 km")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("marketplace"), {QStringLiteral("Pan del día, tortas y bocaditos")});
            MarketplaceShop bakery;
            for (const MarketplaceShop &s : screen->shops())
                if (s.name.startsWith(QStringLiteral("Panader")))
                    bakery = s;
            ShopMapSheet::show(screen, bakery.name, bakery.area, bakery.lat, bakery.lng);
            QTest::qWait(600);
            verifyAtEachSize(window, QStringLiteral("marketplace_map"), {QStringLiteral("Cómo llegar")});
            window.navigator()->pop();
            screen->openShop(bakery);
            auto *shop = qobject_cast<MarketplaceShopScreen *>(window.navigator()->currentPage());
            QVERIFY(shop);
            awaitState([shop] { return !shop->isLoading(); });
            for (const MarketplaceItem &item : shop->catalogue()->items)
                if (item.variants.isEmpty() && item.stock > 0)
                    shop->add(item);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_shop"), {QStringLiteral("Pan de yema")});
            shop->openCart();
            auto *cart = qobject_cast<MarketplaceCartScreen *>(window.navigator()->currentPage());
            QVERIFY(cart);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_cart"),
                             {QStringLiteral("Recojo en la tienda")});
            cart->chooseDelivery(true);
            cart->choosePayment(shop->catalogue()->payments.first());
            cart->setReceipt(QStringLiteral("/tmp/voucher-yape.pdf"), QStringLiteral("voucher-yape.pdf"), std::nullopt);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_cart_delivery"),
                             {QStringLiteral("Dirección de entrega")});
            window.navigator()->pop();
            window.navigator()->pop();
            screen->openSettings();
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("marketplace_settings"),
                             {QStringLiteral("Aparecer en el Marketplace"), QStringLiteral("DELIVERY")});
        }
        {
            session.setActiveIssueToTrack(personalBook);
            Gallery::Window window;
            window.show(new QWidget);
            window.navigator()->push(new MarketplaceScreen(AppSession::api(), session));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("marketplace_no_location"), {QStringLiteral("Poner mi ubicación")}),
                          Gallery::kPhone);
        }
        session.logout();
        config::setBackendBaseUrlForTests({});
    }

    // The members of a shop's book on a phone and in two columns, the member
    // editor, and the sheet that adds members with people to import and with
    // an address that already has an account.
    // The super administrator's audit log (entries of several families, the
    // filters as chips, the filter sheet) and the platform console in two
    // columns and in one.
    void superAdmin() {
        ScriptServer script;
        script.on("GET", "/api/audit-logs/actions",
                  ScriptServer::reply(200, R"({"items":["auth.login","debt.paid","member.added","transaction.created"]})"));
        script.on("GET", "/api/audit-logs", ScriptServer::reply(200, R"({"items":[
            {"id":5,"action":"debt.paid","userEmail":"ana.perez@bodega.pe","userName":"Ana Pérez","issueToTrackName":"Bodega El Sol",
             "context":{"party":"Nilda Ramos","amount":50,"outstanding":70.5,"currency":"PEN"},"ipAddress":"190.42.10.7","createdAt":"2025-03-04T15:20:00.000Z"},
            {"id":4,"action":"member.added","userEmail":"ana.perez@bodega.pe","userName":"Ana Pérez","issueToTrackName":"Bodega El Sol",
             "context":{"email":"luis@bodega.pe","admin":false,"invited":true},"ipAddress":"190.42.10.7","createdAt":"2025-03-04T14:02:00.000Z"},
            {"id":3,"action":"auth.login","userEmail":"luis@bodega.pe","ipAddress":"181.65.3.2","createdAt":"2025-03-04T13:00:00.000Z"},
            {"id":2,"action":"transaction.created","userEmail":"luis@bodega.pe","userName":"Luis Soto","issueToTrackName":"Casa",
             "context":{"type":"expense","amount":12.5},"createdAt":"2025-03-03T09:41:00.000Z"},
            {"id":1,"action":"audit_log.viewed","userEmail":"root@tarvik.pe","context":{"search":"ana"},"createdAt":"2025-03-02T08:00:00.000Z"}
            ],"total":240})"));
        script.on("GET", "/api/platform/overview",
                  ScriptServer::reply(200, R"({"totals":{"activities":14,"userAccounts":23,"memberships":31,"adminAccounts":9}})"));
        script.on("GET", "/api/platform/admins", ScriptServer::reply(200, R"({"items":[
            {"id":1,"email":"ana.perez@bodega.pe","name":"Ana Pérez","createdAt":"2025-02-01T10:00:00Z","activities":[
              {"id":11,"name":"Bodega El Sol","kind":"company","themeColor":"green","currency":"PEN","businessName":"El Sol SAC","memberCount":4},
              {"id":12,"name":"Casa","kind":"personal","themeColor":"purple","currency":"PEN","memberCount":2}]},
            {"id":2,"email":"luis.soto@correo.pe","createdAt":"2024-11-20T10:00:00Z","activities":[
              {"id":13,"name":"Panadería Luis","kind":"company","themeColor":"yellow","currency":"USD","memberCount":1}]},
            {"id":3,"email":"rosa@correo.pe","name":"Rosa","activities":[]}]})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        const QSize desktop(1200, 800);
        {
            Gallery::Window window(desktop);
            auto *screen = new AuditLogScreen(AppSession::api());
            window.show(screen);
            awaitState([screen] { return screen->entries().size() == 5; });
            AuditFilters filters;
            filters.action = QStringLiteral("debt.paid");
            filters.search = QStringLiteral("ana");
            filters.from = QDate(2025, 3, 1);
            screen->applyFilters(filters);
            awaitState([screen] { return !screen->isLoading() && screen->entries().size() == 5; });
            verifyPicture(window.save(QStringLiteral("audit_log"), {QStringLiteral("Registro de auditoría"),
                                                                    QStringLiteral("Mostrando 5 de 240"),
                                                                    QStringLiteral("Acción: debt.paid")}),
                          desktop);
            screen->openFilters();
            verifyPicture(window.save(QStringLiteral("audit_log_filters"), {QStringLiteral("Filtros"), QStringLiteral("Aplicar"),
                                                                            QStringLiteral("Limpiar filtros")}),
                          desktop);
        }
        for (const QSize size : {desktop, QSize(420, 800)}) {
            Gallery::Window window(size);
            auto *screen = new PlatformScreen(AppSession::api());
            window.show(screen);
            awaitState([screen] { return screen->view() != nullptr; });
            const bool wide = size.width() >= PlatformOverviewView::kTwoColumnsFrom;
            verifyPicture(window.save(wide ? QStringLiteral("platform_console") : QStringLiteral("platform_console_narrow"),
                                      {QStringLiteral("Plataforma"), QStringLiteral("Clientes"), QStringLiteral("Usuarios")}),
                          size);
        }
        config::setBackendBaseUrlForTests({});
    }

    void members() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto admin = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        auto teammate = [&](const QString &first, const QString &last, const QString &email) {
            const auto a = server.signUp(QStringLiteral("Casa"), QStringLiteral("PEN"), email);
            server.call("PATCH", QStringLiteral("/api/profile"), {{"firstName", first}, {"lastName", last}}, a.token);
            return a;
        };
        const auto maria = teammate(QStringLiteral("María"), QStringLiteral("Quispe Rojas"), QStringLiteral("maria.quispe@example.com"));
        const auto jose = teammate(QStringLiteral("José"), QStringLiteral("Huamán"), QStringLiteral("jose.huaman@example.com"));
        const auto rosa = teammate(QString(), QString(), QStringLiteral("rosa.mamani@example.com"));
        const auto luis = teammate(QStringLiteral("Luis"), QStringLiteral("Vargas"), QStringLiteral("luis.vargas@example.com"));
        server.call("PATCH", QStringLiteral("/api/profile"), {{"firstName", ""}, {"lastName", ""}}, rosa.token);
        server.addMember(admin.bookId, maria.userId, true);
        server.addMember(admin.bookId, jose.userId, false);
        server.addMember(admin.bookId, rosa.userId, false);
        server.addMember(admin.bookId, luis.userId, false);
        // Two people of the admin's other book, to import.
        const qint64 home = server.createBook(admin.token, QStringLiteral("Casa"));
        server.addMember(home, teammate(QStringLiteral("Carmen"), QStringLiteral("Flores"), QStringLiteral("carmen.flores@example.com")).userId, false);
        server.addMember(home, teammate(QStringLiteral("Diego"), QStringLiteral("Salazar"), QStringLiteral("diego.salazar@example.com")).userId, false);
        QVERIFY(AppSession::signIn(server, admin.email, admin.password));
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        ApiService::instance().session().setActiveIssueToTrack(admin.bookId);

        Gallery::Window window;
        auto *screen = pushLoaded(window, new MembersScreen(AppSession::api(), AppSession::session()));
        verifyPicture(window.save(QStringLiteral("members_phone"),
                                  {QStringLiteral("Miembros"), QStringLiteral("Bodega Santa Rosa"),
                                   QStringLiteral("Administrador"), QStringLiteral("Tú"),
                                   QStringLiteral("rosa.mamani@example.com"), QStringLiteral("Agregar miembro")}),
                      Gallery::kPhone);
        verifyAtEachSize(window, QStringLiteral("members"), {QStringLiteral("María Quispe Rojas")});

        screen->editMember(screen->members().at(2));
        verifyAtEachSize(window, QStringLiteral("members_editor"),
                         {QStringLiteral("Editar miembro"), QStringLiteral("Nueva contraseña (opcional)"),
                          QStringLiteral("Guardar")});
        window.navigator()->pop();

        screen->addMember();
        auto *sheet = qobject_cast<AddMemberSheet *>(window.navigator()->topRoute());
        awaitState([sheet] { return sheet->knownPeople().has_value(); });
        verifyAtEachSize(window, QStringLiteral("members_add"),
                         {QStringLiteral("Importar de mis asuntos a controlar"), QStringLiteral("Carmen Flores"),
                          QStringLiteral("Nueva persona")});
        sheet->availability()->setIntervalMs(0);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("newMemberEmail")),
                         QStringLiteral("diego.salazar@example.com"));
        awaitState([sheet] { return sheet->emailBelongsToSomebody(); });
        verifyAtEachSize(window, QStringLiteral("members_add_account"),
                         {QStringLiteral("Ya tiene cuenta en Tarvik — entra con la suya")});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // A customer's order thread as the shop sees it: the customer's words on
    // the left, the shop's answer and a photo on the right, over two days.
    void chatThread() {
        ServerFixture server;
        const auto shop = server.signUp(QStringLiteral("Bodega Sol"), QStringLiteral("PEN"));
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"latitude", -12.08}, {"longitude", -77.03}, {"listed", true}}, shop.token, shop.bookId);
        const qint64 water = server
                                 .call("POST", QStringLiteral("/api/products"),
                                       {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"stockQty", 50}},
                                       shop.token, shop.bookId)
                                 .json.value("id")
                                 .toInteger();
        const QString catalogue = server.call("POST", QStringLiteral("/api/products/catalog-link"), {}, shop.token, shop.bookId)
                                      .json.value("url")
                                      .toString()
                                      .section('/', -1);
        const auto placed = server.upload(QStringLiteral("/m/catalog/%1/order").arg(catalogue),
                                          {{"qty_" + QByteArray::number(water), {}, "2", {}},
                                           {"name", {}, "Luz Paredes", {}}});
        const QString page = QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section('"', 0, 0);
        const qint64 order = server.server().context()->db().scalar("SELECT MAX(id) FROM customer_orders");
        const QString thread = QStringLiteral("/api/orders/%1/messages").arg(order);
        server.callRaw("POST", page + "/messages", "body=Hola%2C+%C2%BFya+est%C3%A1+listo+mi+pedido%3F",
                       "application/x-www-form-urlencoded");
        server.call("POST", thread, {{"body", "Sí, pasa cuando quieras. Te guardamos el agua helada."}}, shop.token,
                    shop.bookId);
        QImage photo(480, 360, QImage::Format_RGB32);
        photo.fill(QColor(0x3b, 0x82, 0xc4));
        {
            QPainter p(&photo);
            p.fillRect(QRect(0, 240, 480, 120), QColor(0xe8, 0xd8, 0xb0));
            p.setBrush(QColor(0xf0, 0xf0, 0xf0));
            p.drawRoundedRect(QRect(170, 90, 140, 200), 30, 30);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        server.upload(thread, {{"body", {}, "Así quedó tu pedido 👇", {}}, {"file", "pedido.png", png, "image/png"}},
                      shop.token, shop.bookId);
        server.call("GET", page);
        server.callRaw("POST", page + "/messages", "body=%C2%A1Gracias%21+Voy+en+10+minutos.",
                       "application/x-www-form-urlencoded");
        QVERIFY(AppSession::signIn(server, shop.email, shop.password));
        AppSession::session().setActiveIssueToTrack(shop.bookId);
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        {
            Gallery::Window window;
            window.show(new QWidget);
            CustomerOrder o;
            o.id = order;
            o.customerName = QStringLiteral("Luz Paredes");
            o.total = 7_money;
            auto *chat = new ChatScreen(AppSession::api(), ChatScreen::orderThread(o, QStringLiteral("PEN")));
            window.navigator()->push(chat);
            awaitState([chat] { return chat->messages().size() == 4; }, 700);
            verifyAtEachSize(window, QStringLiteral("chat"), {QStringLiteral("Luz Paredes"), QStringLiteral("Hoy")});
        }
        ImageCache::shared().setBackend({}, {});
        AppSession::session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The seller's incoming orders in each state (waiting with a delivery and a
    // voucher, a product gone, confirmed with a receipt and unread messages,
    // delivered, turned down, a sale cancelled), in English, at each size and
    // scrolled; the filed view empty; the voucher and the receipt viewers.
    void incomingOrders() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Bodega Sol"), QStringLiteral("PEN")));
        QImage proof(360, 640, QImage::Format_RGB32);
        proof.fill(QColor(0x6d, 0x28, 0xd9));
        {
            QPainter p(&proof);
            p.fillRect(QRect(30, 120, 300, 400), QColor(0xff, 0xff, 0xff));
            p.setPen(QColor(0x1f, 0x29, 0x37));
            QFont f = p.font();
            f.setPixelSize(34);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(30, 180, 300, 60), Qt::AlignCenter, QStringLiteral("S/ 19.50"));
            f.setPixelSize(20);
            f.setBold(false);
            p.setFont(f);
            p.drawText(QRect(30, 260, 300, 40), Qt::AlignCenter, QStringLiteral("Yape a Bodega Sol"));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        proof.save(&buffer, "PNG");
        const std::string orders = R"({"archived":2,"pending":2,"items":[
          {"id":1,"status":"pending","customerName":"Carmen Torres Vega","customerPhone":"+51 987 654 321",
           "note":"Tocar el timbre del segundo piso, por favor.","paidWith":"Yape","voucherUrl":"/api/orders/1/voucher",
           "voucherName":"yape.png","total":19.5,"createdAt":"2026-03-05T15:20:00Z","fulfilment":"delivery",
           "deliveryAddress":"Av. Petit Thouars 2650, Lince","deliveryLat":-12.0951,"deliveryLng":-77.0283,
           "unreadMessages":1,"messageCount":1,
           "items":[{"name":"Agua San Mateo 2.5 L","quantity":3,"lineTotal":10.5},{"name":"Polo","variant":"Rojo · M","quantity":1,"lineTotal":9}]},
          {"id":2,"status":"pending","customerName":"Rosa Quispe","customerPhone":"987 654","total":12,
           "createdAt":"2026-03-05T14:05:00Z","items":[{"name":"Queso fresco","quantity":1,"lineTotal":12,"productExists":false}]},
          {"id":3,"status":"confirmed","customerName":"Luis Huamán","paidWith":"Plin","receiptUrl":"/api/orders/3/receipt",
           "total":32,"saleId":31,"createdAt":"2026-03-05T12:40:00Z","unreadMessages":2,"messageCount":5,
           "items":[{"name":"Arroz Costeño 5 kg","quantity":1,"lineTotal":24},{"name":"Aceite Primor 1 L","quantity":1,"lineTotal":8}]},
          {"id":4,"status":"confirmed","customerName":"María Paredes","total":8.5,"saleId":30,
           "createdAt":"2026-03-04T18:10:00Z","deliveredAt":"2026-03-04T19:02:00Z","fulfilment":"delivery",
           "deliveryAddress":"Jr. Junín 200, Miraflores","messageCount":3,
           "items":[{"name":"Pan francés","quantity":10,"lineTotal":3.5},{"name":"Leche Gloria","quantity":1,"lineTotal":5}]},
          {"id":5,"status":"cancelled","customerName":"Jorge Salas","total":15,"createdAt":"2026-03-04T11:00:00Z",
           "items":[{"name":"Gaseosa 1.5 L","quantity":3,"lineTotal":15}]},
          {"id":6,"status":"confirmed","customerName":"Ana Flores","total":6,"saleId":28,"saleCancelled":true,
           "createdAt":"2026-03-03T09:30:00Z","items":[{"name":"Huevos","quantity":12,"lineTotal":6}]}]})";
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/orders", [orders](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.has_param("archived") ? R"({"archived":0,"pending":2,"items":[]})" : orders,
                            "application/json");
        });
        const std::string image = png.toStdString();
        for (const char *path : {"/api/orders/1/voucher", "/api/orders/3/receipt"})
            script.on("GET", path, [image](const httplib::Request &, httplib::Response &res) {
                res.set_content(image, "image/png");
            });
        config::setBackendBaseUrlForTests(script.baseUrl());
        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setBackend(script.baseUrl(), [] { return AppSession::session().authHeaders(); });
        ImageCache::setShared(&cache);
        LocaleController::instance().setCode(QStringLiteral("en"));
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new OrdersScreen(AppSession::api(), AppSession::session()), 400);
        };
        {
            Gallery::Window window(QSize(1200, 800));
            OrdersScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("orders_1200"),
                                      {QStringLiteral("Orders"), QStringLiteral("To confirm · 2"),
                                       QStringLiteral("Send to the rider"), QStringLiteral("See the receipt")}),
                          QSize(1200, 800));
            verifyAtEachSize(window, QStringLiteral("orders"), {QStringLiteral("Carmen Torres Vega")});
            screen->listBody()->scrollArea()->verticalScrollBar()->setValue(
                screen->listBody()->scrollArea()->verticalScrollBar()->maximum());
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("orders_1200_scrolled"), {QStringLiteral("Turned down")}),
                          QSize(1200, 800));
            screen->openVoucher(screen->visible().at(0));
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("orders_voucher_1200")), QSize(1200, 800));
            if (auto *viewer = screen->findChild<OrderProofViewer *>())
                viewer->dismiss();
            screen->openReceipt(screen->visible().at(2));
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("orders_receipt_1200"), {QStringLiteral("Open outside the app")}),
                          QSize(1200, 800));
            if (auto *viewer = screen->findChild<OrderProofViewer *>())
                viewer->dismiss();
            screen->setFilter(OrderFilter::Archived);
            awaitState([screen] { return !screen->isLoading(); }, 200);
            verifyPicture(window.save(QStringLiteral("orders_filed_empty_1200"),
                                      {QStringLiteral("You have not filed any orders yet")}),
                          QSize(1200, 800));
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        {
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("orders_phone_es"), {QStringLiteral("Por confirmar · 2")}),
                          Gallery::kPhone);
        }
        ImageCache::setShared(nullptr);
        AppSession::session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // A shop's messages and its own purchases: customers' orders (one
    // unread), a quote's thread and purchases in other shops, in the
    // conversations list; the purchases in both views; and a purchase's
    // thread as the buyer sees it.
    void conversationsAndPurchases() {
        ServerFixture server;
        const auto me = server.signUp(QStringLiteral("Bodega Sol"), QStringLiteral("PEN"));
        auto listShop = [&](const ServerFixture::Account &shop, double lat) {
            server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"latitude", lat}, {"longitude", -77.03}, {"listed", true}},
                        shop.token, shop.bookId);
            return server.call("POST", QStringLiteral("/api/products/catalog-link"), {}, shop.token, shop.bookId)
                .json.value("url")
                .toString()
                .section('/', -1);
        };
        auto product = [&](const ServerFixture::Account &shop, const char *name, double price) {
            return server
                .call("POST", QStringLiteral("/api/products"),
                      {{"name", name}, {"salePrice", price}, {"costPrice", price / 2}, {"stockQty", 40}}, shop.token,
                      shop.bookId)
                .json.value("id")
                .toInteger();
        };
        const qint64 water = product(me, "Agua mineral", 3.5);
        const qint64 rice = product(me, "Arroz extra 5 kg", 24);
        const QString myCatalogue = listShop(me, -12.08);
        const qint64 lastOrderBefore = server.server().context()->db().scalar("SELECT COALESCE(MAX(id), 0) FROM customer_orders");
        // Customers without the app order on the web page and write there.
        auto webOrder = [&](const char *name, qint64 item, int qty, const QByteArray &words) {
            const auto placed = server.upload(QStringLiteral("/m/catalog/%1/order").arg(myCatalogue),
                                              {{"qty_" + QByteArray::number(item), {}, QByteArray::number(qty), {}},
                                               {"name", {}, name, {}}});
            const QString page = QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section('"', 0, 0);
            server.callRaw("POST", page + "/messages", "body=" + words, "application/x-www-form-urlencoded");
            return server.server().context()->db().scalar("SELECT MAX(id) FROM customer_orders");
        };
        const qint64 jorge = webOrder("Jorge Ramírez", rice, 2, "Buenas%2C+%C2%BFhacen+factura%3F");
        server.call("POST", QStringLiteral("/api/orders/%1/confirm").arg(jorge), {}, me.token, me.bookId);
        server.call("GET", QStringLiteral("/api/orders/%1/messages").arg(jorge), {}, me.token, me.bookId);
        server.call("POST", QStringLiteral("/api/orders/%1/messages").arg(jorge), {{"body", "Sí, con RUC."}}, me.token,
                    me.bookId);
        const qint64 luz = webOrder("Luz Paredes", water, 6, "Hola%2C+%C2%BFya+est%C3%A1+listo+mi+pedido%3F");
        QVERIFY(luz > lastOrderBefore);
        // A quote whose customer writes on its public page.
        const QJsonObject q{{"name", "Boda Díaz–Ramos"},       {"serviceLabel", "Boda"},
                            {"kind", "service"},               {"chargeExpenses", false},
                            {"serviceAmount", 1850},           {"currency", "PEN"},
                            {"exchangeRate", 1},               {"serviceMarginPct", QJsonValue()},
                            {"occurredAt", "2025-03-05"},      {"customerName", "Rosa Díaz"},
                            {"paymentInstalments", QJsonArray{}}, {"items", QJsonArray{}}};
        const qint64 quote = server.call("POST", QStringLiteral("/api/budgets"), q, me.token, me.bookId).json.value("id").toInteger();
        const QString quotePage = server.call("POST", QStringLiteral("/api/budgets/%1/preview").arg(quote), {}, me.token, me.bookId)
                                      .json.value("publicUrl")
                                      .toString()
                                      .section(QStringLiteral("/m/"), 1);
        server.callRaw("POST", "/m/" + quotePage + "/messages", "body=%C2%BFIncluye+el+sonido%3F",
                       "application/x-www-form-urlencoded");
        // Purchases of the shop in two other shops.
        const auto bakery = server.signUp(QStringLiteral("Panadería Santa Rosa"), QStringLiteral("PEN"));
        const auto florist = server.signUp(QStringLiteral("Florería Lima"), QStringLiteral("PEN"));
        const qint64 bread = product(bakery, "Pan de yema", 0.5);
        const qint64 cake = product(bakery, "Torta de chocolate", 45);
        const qint64 roses = product(florist, "Ramo de rosas", 60);
        const QString bakeryCatalogue = listShop(bakery, -12.081);
        const QString floristCatalogue = listShop(florist, -12.09);
        server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"delivers", true}}, florist.token, florist.bookId);
        auto buy = [&](const QString &catalogue, const QJsonArray &items, bool delivery) {
            QJsonObject body{{"token", catalogue}, {"items", items}, {"fulfilment", delivery ? "delivery" : "pickup"}};
            if (delivery) {
                body.insert("deliveryAddress", "Av. Petit Thouars 2650, Lince");
                body.insert("lat", -12.0951);
                body.insert("lng", -77.0283);
            }
            return server.call("POST", QStringLiteral("/api/purchases"), body, me.token, me.bookId).json.value("id").toInteger();
        };
        auto line = [](qint64 id, int qty) { return QJsonObject{{"productId", id}, {"quantity", qty}}; };
        const qint64 filed = buy(bakeryCatalogue, {line(bread, 10)}, false);
        server.call("POST", QStringLiteral("/api/orders/%1/cancel").arg(filed), {}, bakery.token, bakery.bookId);
        server.call("POST", QStringLiteral("/api/purchases/%1/archive").arg(filed), {{"archived", true}}, me.token, me.bookId);
        const qint64 turnedDown = buy(bakeryCatalogue, {line(cake, 1)}, false);
        server.call("POST", QStringLiteral("/api/orders/%1/cancel").arg(turnedDown), {}, bakery.token, bakery.bookId);
        const qint64 flowers = buy(floristCatalogue, {line(roses, 2)}, true);
        server.call("POST", QStringLiteral("/api/orders/%1/confirm").arg(flowers), {}, florist.token, florist.bookId);
        server.call("POST", QStringLiteral("/api/purchases/%1/messages").arg(flowers), {{"body", "¿Pueden entregar antes de las 6?"}},
                    me.token, me.bookId);
        server.call("POST", QStringLiteral("/api/orders/%1/messages").arg(flowers), {{"body", "Sí, salen a las 4."}},
                    florist.token, florist.bookId);
        const qint64 bag = buy(bakeryCatalogue, {line(bread, 30), line(cake, 1)}, false);
        const QString bagThread = QStringLiteral("/api/purchases/%1/messages").arg(bag);
        server.call("POST", bagThread, {{"body", "Hola, ¿la torta puede decir «Feliz día»?"}}, me.token, me.bookId);
        const QString bakerThread = QStringLiteral("/api/orders/%1/messages").arg(bag);
        server.call("POST", bakerThread, {{"body", "¡Claro! Sin costo extra."}}, bakery.token, bakery.bookId);
        server.call("POST", bakerThread, {{"body", "Estará lista a las 11 para recoger."}}, bakery.token, bakery.bookId);

        QVERIFY(AppSession::signIn(server, me.email, me.password));
        AppSession::session().setActiveIssueToTrack(me.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *list = new ConversationsScreen(AppSession::api(), QStringLiteral("PEN"));
            window.navigator()->push(list);
            awaitState([list] { return !list->isLoading() && list->conversations().size() == 5; }, 100);
            verifyAtEachSize(window, QStringLiteral("conversations"),
                             {QStringLiteral("Mensajes"), QStringLiteral("Luz Paredes"), QStringLiteral("Rosa Díaz"),
                              QStringLiteral("Panadería Santa Rosa")});
        }
        {
            Gallery::Window window;
            auto *purchases = pushLoaded(window, new PurchasesScreen(AppSession::api()));
            verifyAtEachSize(window, QStringLiteral("purchases"),
                             {QStringLiteral("Mis compras"), QStringLiteral("Florería Lima"), QStringLiteral("Rechazado"),
                              QStringLiteral("Escribir al vendedor")});
            purchases->switchView();
            awaitState([purchases] { return !purchases->isLoading(); }, 100);
            verifyAtEachSize(window, QStringLiteral("purchases_filed"),
                             {QStringLiteral("Archivadas"), QStringLiteral("Desarchivar")});
            purchases->switchView();
            awaitState([purchases] { return !purchases->isLoading(); });
            Purchase open;
            for (const Purchase &p : purchases->purchases())
                if (p.id == bag)
                    open = p;
            purchases->openChat(open);
            auto *chat = qobject_cast<ChatScreen *>(window.navigator()->currentPage());
            QVERIFY(chat);
            awaitState([chat] { return chat->messages().size() == 3; }, 300);
            verifyAtEachSize(window, QStringLiteral("chat_purchase"),
                             {QStringLiteral("Panadería Santa Rosa"), QStringLiteral("¡Claro! Sin costo extra.")});
        }
        AppSession::session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The customers screen of a Peruvian shop, its editor there and in a
    // United States book (exemption on, expired, no certificate), and the
    // picker, at each window size.
    void customers() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        const qint64 usBook = server.createBook(account.token, QStringLiteral("Sunny Side Café"), QStringLiteral("USD"));
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"country", "US"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}}, account.token, usBook);
        const QList<QJsonObject> people{
            {{"name", "Distribuidora Los Andes S.A.C."},
             {"isCompany", true},
             {"taxId", "20512345678"},
             {"legalName", "Distribuidora Los Andes S.A.C."}},
            {{"name", "María Quispe Rojas"}, {"documentId", "44556677"}, {"phone", "987 654 321"}},
            {{"name", "José Huamán"}, {"documentId", "40123456"}},
            {{"name", "Rosa Mamani"}, {"phone", "956 112 233"}},
            {{"name", "Comercial Vargas E.I.R.L."}, {"isCompany", true}, {"taxId", "20601234567"}}};
        for (const QJsonObject &p : people)
            server.call("POST", QStringLiteral("/api/customers"), p, account.token, account.bookId);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new CustomersScreen(AppSession::api(), AppSession::session()));
        };
        {
            Gallery::Window window;
            CustomersScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("customers_phone"),
                                      {QStringLiteral("Clientes"), QStringLiteral("Buscar clientes…"),
                                       QStringLiteral("DNI 44556677"), QStringLiteral("RUC 20512345678"),
                                       QStringLiteral("Nuevo cliente")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("customers"), {QStringLiteral("María Quispe Rojas")});
            screen->openEditor(screen->shownOrder().at(2));
            verifyAtEachSize(window, QStringLiteral("customers_editor_pe"),
                             {QStringLiteral("Editar cliente"), QStringLiteral("RUC"), QStringLiteral("DNI"),
                              QStringLiteral("Guardar")});
            window.navigator()->pop();
            screen->confirmDelete(screen->shownOrder().first());
            verifyPicture(window.save(QStringLiteral("customers_delete_dialog"),
                                      {QStringLiteral("¿Eliminar este cliente?"), QStringLiteral("Eliminar")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            CustomerPickerSheet::pick(AppSession::api(), AppSession::session(), screen, screen, {});
            auto *picker = qobject_cast<CustomerPickerSheet *>(window.navigator()->topRoute());
            awaitState([picker] { return !picker->isLoading(); });
            verifyAtEachSize(window, QStringLiteral("customers_picker"),
                             {QStringLiteral("Nuevo cliente"), QStringLiteral("987 654 321 · DNI 44556677")});
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            CustomersScreen *screen = open(window);
            screen->setSort(CustomerSort::Recent);
            screen->openEditor();
            verifyAtEachSize(window, QStringLiteral("customers_editor_new_en"),
                             {QStringLiteral("New customer"), QStringLiteral("Full name"), QStringLiteral("Person"),
                              QStringLiteral("Company"), QStringLiteral("Save")});
            window.navigator()->pop();
            QTest::keyClicks(window.navigator()->topRoute()->findChild<QLineEdit *>(), QStringLiteral("zzz"));
            awaitState([screen] { return screen->customers() && screen->customers()->isEmpty(); });
            verifyPicture(window.save(QStringLiteral("customers_no_match_en"), {QStringLiteral("No products match")}),
                          Gallery::kPhone);
        }
        {
            ApiService::instance().session().setActiveIssueToTrack(usBook);
            Customer sunny;
            sunny.id = server
                           .call("POST", QStringLiteral("/api/customers"),
                                 {{"name", "Green Leaf Co-op"},
                                  {"isCompany", true},
                                  {"taxExempt", true},
                                  {"exemptionReason", "resale"},
                                  {"exemptionNumber", "TX-01-552190"},
                                  {"exemptionState", "TX"},
                                  {"exemptionExpiresAt", "2025-12-31"}},
                                 account.token, usBook)
                           .json.value(QStringLiteral("id"))
                           .toInteger();
            sunny.name = QStringLiteral("Green Leaf Co-op");
            sunny.isCompany = true;
            sunny.taxExempt = true;
            sunny.exemptionReason = QStringLiteral("resale");
            sunny.exemptionNumber = QStringLiteral("TX-01-552190");
            sunny.exemptionState = QStringLiteral("TX");
            sunny.exemptionExpiresAt = localDateTime(QDate(2025, 12, 31), QTime(0, 0));
            Gallery::Window window;
            window.show(new QWidget);
            CustomerEditor::edit(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), sunny,
                                 nullptr, {});
            auto *editor = qobject_cast<CustomerEditor *>(window.navigator()->topRoute());
            QVERIFY(editor);
            verifyAtEachSize(window, QStringLiteral("customers_editor_us_en"),
                             {QStringLiteral("Edit customer"), QStringLiteral("ID fiscal"), QStringLiteral("Save")});
            QTest::qWait(100);
            editor->findChild<QScrollArea *>()->verticalScrollBar()->setValue(10000);
            verifyPicture(window.save(QStringLiteral("customers_editor_us_en_exemption"),
                                      {QStringLiteral("Buys without sales tax"), QStringLiteral("Resale"),
                                       QStringLiteral("The certificate has expired: new sales are taxed again."),
                                       QStringLiteral("Attach certificate")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The quote builder with a loaded service quote (a phone, and each window
    // size), a product quote in dollars, a failed save's banner, and the two
    // template pickers.
    void quoteBuilder() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Eventos Santa Rosa"), QStringLiteral("PEN")));
        auto line = [](const char *label, const char *kind, double cost, double price, int qty) {
            return QJsonObject{{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", qty}};
        };
        QJsonObject wedding{{"name", "Cotización · Boda Quispe · 14 feb 2026"},
                            {"serviceLabel", "Decoración floral para boda"},
                            {"kind", "service"},
                            {"chargeExpenses", true},
                            {"serviceAmount", 1560},
                            {"currency", "PEN"},
                            {"exchangeRate", 1},
                            {"serviceMarginPct", 30},
                            {"occurredAt", "2026-01-10"},
                            {"eventDate", "2026-02-14"},
                            {"eventLocation", "Hacienda Los Ficus, Pachacámac"},
                            {"customerName", "María Quispe Rojas"},
                            {"customerPhone", "+51 987 654 321"},
                            {"customerEmail", "maria.quispe@correo.pe"},
                            {"paymentInstalments", QJsonArray{}},
                            {"items", QJsonArray{line("Arreglos de mesa", "item", 60, 78, 12),
                                                 line("Arco de flores", "item", 480, 624, 1),
                                                 line("Pétalos para la entrada", "extra", 40, 52, 1),
                                                 line("Movilidad", "expense", 80, 0, 1),
                                                 line("Ayudante", "expense", 120, 150, 1)}}};
        const qint64 weddingId =
            server.call("POST", QStringLiteral("/api/budgets"), wedding, account.token, account.bookId).json.value("id").toInteger();
        QJsonObject shirts = wedding;
        shirts["name"] = "Polos para la promo";
        shirts["kind"] = "product";
        shirts["currency"] = "USD";
        shirts["exchangeRate"] = 3.75;
        shirts["chargeExpenses"] = false;
        shirts["items"] = QJsonArray{line("Polo algodón talla M", "item", 6, 9, 40), line("Estampado", "expense", 35, 0, 1)};
        const qint64 shirtsId =
            server.call("POST", QStringLiteral("/api/budgets"), shirts, account.token, account.bookId).json.value("id").toInteger();

        auto open = [](Gallery::Window &window, std::optional<qint64> id, const QString &kind) {
            window.show(new QWidget);
            BudgetBuilderScreen::open(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), id,
                                      kind, nullptr, {});
            auto *screen = qobject_cast<BudgetBuilderScreen *>(window.navigator()->currentPage());
            awaitState([screen] { return screen && !screen->pageDraft().loading; }, 100);
            return screen;
        };
        {
            Gallery::Window window;
            BudgetBuilderScreen *screen = open(window, weddingId, QStringLiteral("service"));
            verifyPicture(window.save(QStringLiteral("quote_builder_phone"),
                                      {QStringLiteral("Presupuesto"), QStringLiteral("Nombre del presupuesto"),
                                       QStringLiteral("Moneda de la cotización")}),
                          Gallery::kPhone);
            auto *scroll = screen->findChild<QScrollArea *>();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            verifyPicture(window.save(QStringLiteral("quote_builder_phone_lines")), Gallery::kPhone);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("quote_builder_phone_summary"),
                                      {QStringLiteral("Guardar presupuesto")}),
                          Gallery::kPhone);
            scroll->verticalScrollBar()->setValue(0);
            verifyAtEachSize(window, QStringLiteral("quote_builder"), {QStringLiteral("Cliente")});
            screen->pickService();
            auto *services = qobject_cast<ServicePickerSheet *>(window.navigator()->topRoute());
            QVERIFY(services);
            QVERIFY(QTest::qWaitFor([services] { return !services->isLoading(); }, 5000));
            verifyAtEachSize(window, QStringLiteral("quote_service_picker"),
                             {QStringLiteral("Decoración floral para boda"), QStringLiteral("Margen 30%")});
            window.navigator()->pop();
            screen->pickExpenseFor(BudgetBuilderScreen::ListKind::Expenses, 0);
            auto *expenses = qobject_cast<ExpensePickerSheet *>(window.navigator()->topRoute());
            QVERIFY(expenses);
            QVERIFY(QTest::qWaitFor([expenses] { return !expenses->isLoading(); }, 5000));
            verifyAtEachSize(window, QStringLiteral("quote_expense_picker"), {QStringLiteral("Movilidad")});
            window.navigator()->pop();
            // A cost that is no amount says so under its own narrow field.
            screen->findChild<QLineEdit *>(QStringLiteral("itemCost0"))->setText(QStringLiteral("1,2,3"));
            screen->save();
            screen->findChild<QScrollArea *>()->ensureWidgetVisible(
                screen->findChild<QWidget *>(QStringLiteral("itemCost0Field")), 0, 160);
            verifyPicture(window.save(QStringLiteral("quote_builder_unreadable_cost"),
                                      {QStringLiteral("No es un monto válido (ej. 1250.50)")}),
                          Gallery::kPhone);
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(Gallery::kDesktop);
            open(window, shirtsId, QStringLiteral("product"));
            verifyPicture(window.save(QStringLiteral("quote_builder_desktop_product_usd_en"),
                                      {QStringLiteral("Quote currency"), QStringLiteral("Exchange rate")}),
                          Gallery::kDesktop);
            Gallery::Window fresh;
            BudgetBuilderScreen *screen = open(fresh, std::nullopt, QStringLiteral("service"));
            screen->findChild<QLineEdit *>(QStringLiteral("serviceLabel"))->setText(QStringLiteral("Birthday balloons"));
            screen->findChild<QLineEdit *>(QStringLiteral("expenseLabel0"))->setText(QStringLiteral("Taxi"));
            screen->save();
            verifyPicture(fresh.save(QStringLiteral("quote_builder_new_error_en"),
                                     {QStringLiteral("New quote"), QStringLiteral("Fill in every item, or remove the empty ones")}),
                          Gallery::kPhone);
            screen->findChild<QLineEdit *>(QStringLiteral("itemPrice0"))->setText(QStringLiteral("0.125"));
            screen->save();
            screen->findChild<QScrollArea *>()->ensureWidgetVisible(
                screen->findChild<QWidget *>(QStringLiteral("itemPrice0Field")), 0, 160);
            verifyPicture(fresh.save(QStringLiteral("quote_builder_unreadable_price_en"),
                                     {QStringLiteral("Not a valid amount (e.g. 1250.50)")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The quote builder in each status (its banner at the top, its actions at
    // the bottom), the sheet that hands a quote over, and the calendar of
    // approved work.
    void quoteStatuses() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Eventos Santa Rosa"), QStringLiteral("PEN")));
        auto call = [&](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return server.call(method, path, body, account.token, account.bookId);
        };
        auto line = [](const char *label, const char *kind, double cost, double price, int qty) {
            return QJsonObject{{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", qty}};
        };
        auto make = [&](const QString &name, const QString &customer, const QString &eventDate, const QString &currency = "PEN") {
            QJsonObject q{{"name", name},
                          {"serviceLabel", "Decoración floral"},
                          {"kind", "service"},
                          {"chargeExpenses", false},
                          {"serviceAmount", 936},
                          {"currency", currency},
                          {"exchangeRate", currency == u"PEN" ? 1 : 3.75},
                          {"occurredAt", "2026-01-10"},
                          {"customerName", customer},
                          {"customerPhone", "+51 987 654 321"},
                          {"customerEmail", "maria.quispe@correo.pe"},
                          {"paymentInstalments", QJsonArray{}},
                          {"items", QJsonArray{line("Arreglos de mesa", "item", 60, 78, 12), line("Movilidad", "expense", 80, 0, 1)}}};
            if (!eventDate.isEmpty())
                q["eventDate"] = eventDate;
            return call("POST", QStringLiteral("/api/budgets"), q).json.value("id").toInteger();
        };
        auto answer = [&](qint64 id, const QByteArray &action, const QByteArray &form) {
            QVERIFY(call("POST", QStringLiteral("/api/budgets/%1/send").arg(id)).status == 200);
            const QString page = call("POST", QStringLiteral("/api/budgets/%1/preview").arg(id)).json.value("publicUrl").toString();
            server.callRaw("POST", QUrl(page).path() + "/" + action, form, "application/x-www-form-urlencoded");
        };
        const qint64 draft = make(QStringLiteral("Boda Quispe"), QStringLiteral("María Quispe"), QStringLiteral("2026-02-14"));
        const qint64 sent = make(QStringLiteral("Cumple de Lucía"), QStringLiteral("Lucía Díaz"), QStringLiteral("2026-02-20"));
        QVERIFY(call("POST", QStringLiteral("/api/budgets/%1/send").arg(sent)).status == 200);
        const qint64 approved = make(QStringLiteral("Aniversario Torres"), QStringLiteral("Rosa Torres"), QStringLiteral("2026-02-14"));
        answer(approved, "approve", "signerName=Rosa+Torres");
        const qint64 dollars = make(QStringLiteral("Congreso de ventas"), QStringLiteral("Andes SAC"), QStringLiteral("2026-02-14"), "USD");
        answer(dollars, "approve", "signerName=Luis+Prado");
        const qint64 party = make(QStringLiteral("Pedida de mano"), QStringLiteral("Jorge Salas"), QStringLiteral("2026-02-14"));
        answer(party, "approve", "signerName=Jorge+Salas");
        const qint64 undated = make(QStringLiteral("Bautizo Mendoza"), QString(), QString());
        answer(undated, "approve", "signerName=Ana");
        const qint64 declined = make(QStringLiteral("Fiesta de promoción"), QStringLiteral("Colegio Santa Ana"), QString());
        answer(declined, "decline", {});

        auto open = [](Gallery::Window &window, qint64 id) {
            window.show(new QWidget);
            BudgetBuilderScreen::open(AppSession::api(), AppSession::session(), window.navigator()->currentPage(), id,
                                      QStringLiteral("service"), nullptr, {});
            auto *screen = qobject_cast<BudgetBuilderScreen *>(window.navigator()->currentPage());
            awaitState([screen] { return screen && !screen->pageDraft().loading; }, 100);
            return screen;
        };
        const std::pair<qint64, const char *> statuses[] = {{draft, "draft"}, {sent, "sent"}, {approved, "approved"}, {declined, "declined"}};
        for (const auto &[id, name] : statuses) {
            Gallery::Window window;
            BudgetBuilderScreen *screen = open(window, id);
            QCOMPARE(screen->pageDraft().status, QString::fromLatin1(name));
            verifyPicture(window.save(QStringLiteral("quote_status_%1_top").arg(name)), Gallery::kPhone);
            auto *scroll = screen->findChild<QScrollArea *>();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("quote_status_%1_actions").arg(name)), Gallery::kPhone);
        }
        QVERIFY(call("POST", QStringLiteral("/api/budgets/%1/post").arg(approved)).status == 200);
        {
            Gallery::Window window;
            open(window, approved);
            verifyPicture(window.save(QStringLiteral("quote_status_posted"), {QStringLiteral("Aprobado y firmado por Rosa Torres.")}),
                          Gallery::kPhone);
        }
        {
            Gallery::Window window;
            window.show(new QWidget);
            const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/budgets/%1").arg(sent)).body);
            BudgetShareSheet::show(AppSession::api(), window.navigator()->currentPage(), Budget::fromJson(JsonReader(doc.root())),
                                   QStringLiteral("https://tarvik.app/m/quotes/3hQk2Lr9XwZ1pT7mVb0c4A"), nullptr);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("quote_share_sheet"),
                             {QStringLiteral("Enviar esta cotización"), QStringLiteral("Hola Lucía Díaz, esta es tu cotización:")});
        }
        {
            Clock::setFixed(QDateTime(QDate(2026, 2, 10), QTime(10, 0)));
            Gallery::Window window;
            auto *calendar = new BudgetCalendarScreen(AppSession::api());
            window.show(calendar);
            QVERIFY(QTest::qWaitFor([calendar] { return calendar->quotes().has_value(); }, 5000));
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("quote_calendar"), {QStringLiteral("Calendario"), QStringLiteral("Sin fecha")});
            calendar->tapDay(QDate(2026, 2, 14));
            verifyPicture(window.save(QStringLiteral("quote_calendar_day"), {QStringLiteral("Congreso de ventas")}), Gallery::kPhone);
            Clock::setFixed(std::nullopt);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The sales book in its invoice mode (each kind of document and receipt
    // state, a cancelled sale), its counter mode and its filed view.
    void salesBook() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN")));
        const std::string sales = R"([
          {"id":1,"total":59,"igv":9,"net":50,"customerName":"Distribuidora Los Andes S.A.C.","occurredAt":"2026-03-04T15:20:00Z",
           "receipt":{"id":11,"number":"F001-00027","type":"01","status":"accepted"},"document":{"number":31,"label":"Venta 31"},
           "items":[{"name":"Arroz Costeño 5 kg","quantity":4},{"name":"Aceite Primor 1 L","quantity":6},{"name":"Azúcar rubia 1 kg","quantity":10}]},
          {"id":2,"total":12.5,"customerName":"María Quispe Rojas","occurredAt":"2026-03-04T14:05:00Z",
           "receipt":{"id":12,"number":"B001-00145","type":"03","status":"pending"},"document":{"number":30,"label":"Venta 30"},
           "items":[{"name":"Pan francés","quantity":10},{"name":"Leche Gloria","quantity":1}]},
          {"id":3,"total":8,"customerName":"José Huamán","occurredAt":"2026-03-03T18:40:00Z","status":"cancelled",
           "document":{"number":29,"label":"Venta 29"},"items":[{"name":"Gaseosa 1.5 L","quantity":2}]},
          {"id":4,"total":106.25,"taxTotal":6.25,"taxState":"TX","currency":"USD","customerName":"Green Leaf Co-op",
           "occurredAt":"2026-03-02T16:00:00Z","items":[{"name":"Coffee beans","quantity":5}]},
          {"id":5,"total":3.5,"occurredAt":"2026-03-01T09:10:00Z","items":[{"name":"Chicle","quantity":7}]}])";
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/sales", [sales](const httplib::Request &req, httplib::Response &res) {
            const bool filed = req.has_param("archived");
            res.set_content(filed ? R"({"archived":2,"items":[{"id":9,"total":20,"customerName":"Rosa Mamani",
                                     "occurredAt":"2026-02-10T10:00:00Z","archivedAt":"2026-02-12T10:00:00Z",
                                     "document":{"number":3,"label":"Venta 3"},"items":[{"name":"Huevos","quantity":30}]}]})"
                                  : R"({"archived":2,"items":)" + sales + "}",
                            "application/json");
        });
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto open = [](Gallery::Window &window, bool invoices) {
            return pushLoaded(window, new SalesScreen(AppSession::api(), AppSession::session(), invoices));
        };
        {
            Gallery::Window window;
            SalesScreen *screen = open(window, true);
            verifyAtEachSize(
                window, QStringLiteral("sales_invoices"),
                {QStringLiteral("Facturas"), QStringLiteral("FACTURA  F001-00027"), QStringLiteral("Aceptado")});
            screen->setArchivedView(true);
            awaitState([screen] { return !screen->isLoading(); });
            verifyAtEachSize(window, QStringLiteral("sales_filed"),
                             {QStringLiteral("Archivadas"), QStringLiteral("Desarchivar")});
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            open(window, false);
            verifyAtEachSize(window, QStringLiteral("sales_counter_en"),
                             {QStringLiteral("Sales"), QStringLiteral("BOLETA  B001-00145"), QStringLiteral("To send")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The SUNAT screen of a book without an issuer, then of one set up with a
    // receipt in each state (a withdrawal pending and one refused), and the
    // share sheet of one of them.
    void sunat() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN")));
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/sunat", ScriptServer::reply(200, R"({"counts":{},"issuer":null})"));
        script.on("GET", "/api/sunat/documents", ScriptServer::reply(200, R"({"items":[]})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new SunatScreen(AppSession::api(), AppSession::session()));
        };
        const QSize desk(1200, 800);
        // The list may still be laid out again after a resize: scroll until its end stays put.
        auto bottom = [](SunatScreen *screen) {
            QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
            int last = -1, steady = 0;
            QTest::qWaitFor([&] {
                steady = bar->maximum() == last ? steady + 1 : 0;
                last = bar->maximum();
                bar->setValue(last);
                return steady >= 3;
            }, 2000);
        };
        {
            Gallery::Window window(desk);
            SunatScreen *screen = open(window);
            verifyAtEachSize(window, QStringLiteral("sunat_empty"),
                             {QStringLiteral("Facturación electrónica"), QStringLiteral("Emitir comprobantes"),
                              QStringLiteral("Pruebas")});
            bottom(screen);
            verifyPicture(window.save(QStringLiteral("sunat_empty_end"), {QStringLiteral("Elegir archivo .pfx o .pem"),
                                                                          QStringLiteral("Todavía no hay comprobantes")}),
                          desk);
        }
        script.on("GET", "/api/sunat",
                  ScriptServer::reply(200, R"({"counts":{"accepted":12,"pending":1,"sent":1,"error":1,"rejected":1,"voided":2},
            "issuer":{"ruc":"20601234565","razonSocial":"Bodega Santa Rosa S.A.C.","nombreComercial":"Bodega Santa Rosa",
            "direccion":"Av. Los Próceres 245","distrito":"Santiago de Surco","provincia":"Lima","departamento":"Lima",
            "ubigeo":"150140","solUser":"FACTURA1","enabled":true,"production":true,"configured":true,"hasSolPass":true,
            "hasCertificate":true,"certExpiresAt":"2027-01-31T05:00:00Z"}})"));
        const auto doc = [](int id, const char *number, const char *status, const char *name, const char *extra) {
            return QStringLiteral(R"({"id":%1,"number":"%2","status":"%3","issuedAt":"2026-03-04T10:00:00-05:00",)"
                                  R"("customerName":"%4","total":%5,"igv":9%6})")
                .arg(id)
                .arg(QLatin1String(number), QLatin1String(status), QString::fromUtf8(name))
                .arg(40 + id * 3.5)
                .arg(QString::fromUtf8(extra));
        };
        const QStringList items{
            doc(9, "B001-00000152", "pending", "Carmen Flores", R"(,"pdfUrl":"/api/sunat/documents/9/pdf")"),
            doc(8, "B001-00000151", "sent", "Cliente Varios", R"(,"pdfUrl":"/api/sunat/documents/8/pdf")"),
            doc(7, "F001-00000034", "accepted", "Distribuidora El Sol S.A.C.",
                R"(,"customerDoc":"20512345678","currency":"USD","cdrCode":"SIM-0","cdrDescription":"La factura F001-00000034 fue aceptada por el simulador local de SUNAT. Simulación local: nada se envió a SUNAT.")"),
            doc(6, "B001-00000150", "error", "Jorge Ramírez",
                R"(,"lastError":"El simulador local de SUNAT no responde (está configurado como inalcanzable).")"),
            doc(5, "F001-00000033", "rejected", "Comercial Vargas E.I.R.L.",
                R"(,"customerDoc":"20601234565","cdrDescription":"El simulador local de SUNAT rechazó la factura F001-00000033.")"),
            doc(4, "B001-00000149", "accepted", "María Quispe Huamán",
                R"(,"customerDoc":"41234567","void":{"status":"sent"})"),
            doc(3, "B001-00000148", "accepted", "Rosa Chávez",
                R"(,"void":{"status":"rejected","cdrCode":"SIM-2002","cdrDescription":"El simulador local de SUNAT rechazó la baja."})"),
            doc(2, "B001-00000147", "voided", "Luis Paredes",
                R"(,"cdrDescription":"El simulador local de SUNAT aceptó la baja.")")};
        script.on("GET", "/api/sunat/documents",
                  ScriptServer::reply(200, QStringLiteral(R"({"items":[%1]})").arg(items.join(',')).toStdString()));
        {
            Gallery::Window window(desk);
            SunatScreen *screen = open(window);
            verifyAtEachSize(
                window, QStringLiteral("sunat_receipts"),
                {QStringLiteral("Producción"), QStringLiteral("Los comprobantes son reales y quedan en SUNAT.")});
            screen->scrollArea()->ensureWidgetVisible(screen->findChild<QWidget *>(QStringLiteral("sunatSave")));
            verifyPicture(window.save(QStringLiteral("sunat_certificate"),
                                      {QStringLiteral("Certificado cargado"), QStringLiteral("Reemplazar certificado")}),
                          desk);
            screen->scrollArea()->ensureWidgetVisible(screen->findChild<QWidget *>(QStringLiteral("receiptRetry")));
            verifyPicture(window.save(QStringLiteral("sunat_receipts_failed"),
                                      {QStringLiteral("Falló el envío"), QStringLiteral("Reintentar")}),
                          desk);
            bottom(screen);
            verifyPicture(window.save(QStringLiteral("sunat_receipts_list"),
                                      {QStringLiteral("Anulación rechazada"), QStringLiteral("Anulado")}),
                          desk);
            window.frame()->resize(420, 800);
            QTest::qWait(100);
            bottom(screen);
            verifyPicture(window.save(QStringLiteral("sunat_receipts_list_narrow"), {QStringLiteral("Anulado")}),
                          QSize(420, 800));
            window.frame()->resize(desk);
            TaxDocument shared;
            shared.id = 7;
            shared.number = QStringLiteral("F001-00000034");
            shared.customerName = QStringLiteral("Distribuidora El Sol S.A.C.");
            shared.customerPhone = QStringLiteral("+51 987 654 321");
            ReceiptShareSheet::show(AppSession::api(), screen, shared, screen);
            verifyAtEachSize(window, QStringLiteral("receipt_share"),
                             {QStringLiteral("Enviar F001-00000034"), QStringLiteral("+51 987 654 321"),
                              QStringLiteral("Te preguntamos a qué correo")});
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The invoice form of a Peruvian book that does not file yet (a factura,
    // two lines, a currency outside the table, read by its code) and of a
    // United States book.
    void invoiceForm() {
        ScriptServer script;
        QVERIFY(script.start());
        script.on(
            "GET", "/api/invoices/context",
            ScriptServer::reply(
                200,
                R"({"country":"PE","currency":"PEN","currencies":["PEN","USD","EUR","JPY"],"sunat":{"ready":false}})"));
        script.on("GET", "/api/invoices/rate", ScriptServer::reply(200, R"({"rate":0.03})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new InvoiceFormScreen(AppSession::api(), AppSession::session()));
        };
        auto fill = [](InvoiceFormScreen *screen) {
            SaleCustomer buyer;
            buyer.name = QStringLiteral("Distribuidora El Sol S.A.C.");
            buyer.ruc = QStringLiteral("20512345678");
            screen->setCustomer(buyer);
            screen->addLine();
            const QStringList concepts{QStringLiteral("Consultoría de sistemas — agosto"),
                                       QStringLiteral("Soporte remoto")};
            const QStringList prices{QStringLiteral("1180"), QStringLiteral("59")};
            for (int i = 0; i < 2; ++i) {
                // As typed: insert() tells the form the way a keystroke does, accents included.
                screen->findChild<QLineEdit *>(QStringLiteral("invoiceConcept_%1").arg(i))->insert(concepts.at(i));
                screen->findChild<QLineEdit *>(QStringLiteral("invoicePrice_%1").arg(i))->insert(prices.at(i));
            }
        };
        {
            Gallery::Window window(QSize(1200, 800));
            InvoiceFormScreen *screen = open(window);
            fill(screen);
            verifyAtEachSize(window, QStringLiteral("invoice_form_pe"),
                             {QStringLiteral("Nueva factura"), QStringLiteral("Distribuidora El Sol S.A.C."),
                              QStringLiteral("Total a facturar"), QStringLiteral("Emitir")});
            screen->chooseCurrency(QStringLiteral("JPY"));
            QTest::qWait(200);
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("invoice_form_pe_lines"),
                                      {QStringLiteral("Agregar concepto"), QStringLiteral("JPY 1,239.00"),
                                       QStringLiteral("En tu libro: ≈ S/37.17")}),
                          QSize(1200, 800));
        }
        script.on("GET", "/api/invoices/context",
                  ScriptServer::reply(200, R"({"country":"US","currency":"USD","currencies":["USD"]})"));
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(QSize(1200, 800));
            open(window);
            verifyAtEachSize(
                window, QStringLiteral("invoice_form_us"),
                {QStringLiteral("New invoice"), QStringLiteral("Choose a customer"), QStringLiteral("Lines")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        config::setBackendBaseUrlForTests({});
    }

    // A United States book's sales tax: its rates with the counter's state and
    // the address card, the state picker, the rate dialog, and the report
    // empty and full with its range dialog.
    void salesTax() {
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/issue-to-track/sales-tax", ScriptServer::reply(200, R"({"collecting":true,"homeState":"TX",
            "items":[{"state":"CA","rate":7.25,"note":"Statewide base rate"},{"state":"NY","rate":8.875,"note":"New York City"},
                     {"state":"TX","rate":8.25,"note":"Austin: 6.25% state + 2% local"}],
            "baseRates":{"AZ":5.6,"CA":7.25,"FL":6,"NY":4,"OR":0,"TX":6.25,"WA":6.5},"lookupAvailable":true,
            "address":{"street":"210 Congress Ave","city":"Austin","postalCode":"78701"}})"));
        script.on("GET", "/api/reports/sales-tax", ScriptServer::reply(200, R"({"items":[
            {"state":"TX","grossSales":1840.5,"exemptSales":120,"taxableSales":1720.5,"taxCollected":141.94},
            {"state":"CA","grossSales":310,"exemptSales":0,"taxableSales":310,"taxCollected":22.48},
            {"state":"—","grossSales":95,"exemptSales":95,"taxableSales":0,"taxCollected":0}],
            "totals":{"grossSales":2245.5,"taxCollected":164.42,"sales":57}})"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        LocaleController::instance().setCode(QStringLiteral("en"));
        // A United States book's amounts, as its active book would make them.
        const QString currency = defaultCurrency();
        setDefaultCurrency(QStringLiteral("USD"));
        {
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *screen = new SalesTaxScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000));
            verifyAtEachSize(
                window, QStringLiteral("sales_tax"),
                {QStringLiteral("Sales tax"), QStringLiteral("Charge sales tax"), QStringLiteral("Add a state")});
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(
                window.save(QStringLiteral("sales_tax_rates"), {QStringLiteral("Counter"), QStringLiteral("8.875%")}),
                QSize(1200, 800));
            screen->editRate();
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("sales_tax_states"),
                                      {QStringLiteral("Add a state"), QStringLiteral("Base 5.6%")}),
                          QSize(1200, 800));
            window.navigator()->pop();
            QTest::qWait(100);
            screen->editRate(screen->settings()->items.at(2));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("sales_tax_rate"),
                                      {QStringLiteral("TX · Rate"), QStringLiteral("What it is made of")}),
                          QSize(1200, 800));
        }
        {
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *report = new SalesTaxReportScreen(AppSession::api());
            window.navigator()->push(report);
            QVERIFY(QTest::qWaitFor([report] { return !report->isLoading(); }, 5000));
            verifyAtEachSize(
                window, QStringLiteral("sales_tax_report"),
                {QStringLiteral("Sales tax report"), QStringLiteral("Tax collected"), QStringLiteral("No state")});
            report->pickRange();
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("sales_tax_range")), QSize(1200, 800));
        }
        script.on("GET", "/api/reports/sales-tax",
                  ScriptServer::reply(200, R"({"items":[],"totals":{"grossSales":0,"taxCollected":0,"sales":0}})"));
        {
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *report = new SalesTaxReportScreen(AppSession::api());
            window.navigator()->push(report);
            QVERIFY(QTest::qWaitFor([report] { return !report->isLoading(); }, 5000));
            verifyAtEachSize(window, QStringLiteral("sales_tax_report_empty"),
                             {QStringLiteral("No sales in this period.")});
        }
        setDefaultCurrency(currency);
        LocaleController::instance().setCode(QStringLiteral("es"));
        config::setBackendBaseUrlForTests({});
    }

    // The quotes list (two columns on the wide sizes, one on the narrow, a
    // name too long for two lines), its More sheet, its archive, and the
    // payments of a recorded quote over it.
    void quotesList() {
        ServerFixture server;
        ServerFixture::Account account;
        QVERIFY(AppSession::signInToNewBook(server, account, QStringLiteral("Eventos Rosa"), QStringLiteral("PEN")));
        const std::string plan = R"([{"position":0,"amount":1350,"note":"Adelanto","dueDate":"2026-02-20","paidAt":"2026-02-19","paidWith":"Yape"},
             {"position":1,"amount":1350,"dueDate":"2026-03-01","overdue":true},
             {"position":2,"amount":1800,"dueDate":"2026-04-15"}])";
        const std::string posted = R"({"id":1,"name":"Boda Quispe Rojas – decoración y mobiliario","kind":"service","status":"posted","onBooks":true,
            "customerName":"Lucía Quispe","occurredAt":"2026-03-04","currency":"PEN","serviceAmount":4500,"expenseTotal":2950,"margin":1550,
            "paidTotal":1350,"outstanding":3150,"paymentTermsLabel":"30/30/40","messageCount":3,"unreadMessages":2,"instalments":)" + plan + "}";
        const std::string list = "[" + posted + R"(,
          {"id":2,"name":"Quinceañero Flores","kind":"product","status":"sent","customerName":"Marco Flores","occurredAt":"2026-03-03",
           "currency":"USD","serviceAmount":1200,"expenseTotal":700,"margin":500},
          {"id":3,"name":"Cena de fin de año de la empresa Agroexportadora del Sur con show, buffet criollo, barra libre y traslado de los invitados","kind":"service","status":"draft","occurredAt":"2026-03-02","currency":"PEN",
           "serviceAmount":800,"expenseTotal":950,"margin":-150},
          {"id":4,"name":"Bautizo Huamán","kind":"service","status":"posted","onBooks":true,"customerName":"Rosa Huamán","occurredAt":"2026-02-20",
           "currency":"PEN","serviceAmount":900,"expenseTotal":500,"margin":400,"paidTotal":900,"outstanding":0,
           "instalments":[{"position":0,"amount":450,"paidAt":"2026-02-10"},{"position":1,"amount":450,"paidAt":"2026-02-18"}]},
          {"id":5,"name":"Aniversario Torres","kind":"service","status":"abandoned","onBooks":true,"occurredAt":"2026-01-15","currency":"PEN",
           "serviceAmount":2000,"expenseTotal":1200,"margin":800,"paidTotal":600,"outstanding":1400,
           "instalments":[{"position":0,"amount":600,"paidAt":"2026-01-20"},{"position":1,"amount":1400,"dueDate":"2026-02-15"}]},
          {"id":6,"name":"Graduación Ramos","kind":"service","status":"cancelled","occurredAt":"2026-01-10","currency":"PEN",
           "serviceAmount":1500,"expenseTotal":900,"margin":600}])";
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/budgets", [list](const httplib::Request &req, httplib::Response &res) {
            const bool filed = req.has_param("archived") && req.get_param_value("archived") != "0";
            res.set_content(filed ? R"({"archived":2,"items":[{"id":9,"name":"Feria escolar","kind":"product","status":"approved",
                                     "customerName":"Colegio San José","occurredAt":"2025-11-10","currency":"PEN","serviceAmount":3000,
                                     "expenseTotal":2100,"margin":900,"archivedAt":"2025-12-01T10:00:00Z"},
                                     {"id":10,"name":"Cumpleaños Vega","kind":"service","status":"declined","occurredAt":"2025-10-02",
                                     "currency":"PEN","serviceAmount":600,"expenseTotal":350,"margin":250,"archivedAt":"2025-10-20T10:00:00Z"}]})"
                                  : R"({"archived":2,"items":)" + list + "}",
                            "application/json");
        });
        config::setBackendBaseUrlForTests(script.baseUrl());
        auto waitFor = [](BudgetsScreen *screen) {
            awaitState([screen] { return !screen->isLoading(); }, 100);
        };
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new BudgetsScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            waitFor(screen);
            verifyAtEachSize(window, QStringLiteral("quotes_list"),
                             {QStringLiteral("Presupuestos"), QStringLiteral("Registrado"), QStringLiteral("Borrador"),
                              QStringLiteral("Cobros"), QStringLiteral("Nuevo presupuesto")});
            screen->openMore();
            verifyAtEachSize(window, QStringLiteral("quotes_more"),
                             {QStringLiteral("Calendario"), QStringLiteral("Reglas de pago")});
            window.navigator()->pop();
            const JsonDocument doc = JsonDocument::parse(QByteArray::fromStdString(posted));
            QuotePaymentsSheet::show(AppSession::api(), AppSession::session(), screen,
                                     Budget::fromJson(JsonReader(doc.root())), screen, {});
            verifyAtEachSize(window, QStringLiteral("quotes_payments"),
                             {QStringLiteral("Cobros de la cotización"), QStringLiteral("Registrar pago")});
            window.navigator()->pop();
            screen->setArchivedView(true);
            waitFor(screen);
            verifyAtEachSize(window, QStringLiteral("quotes_archived"), {QStringLiteral("Archivados")});
        }
        {
            // In English, where the rows' texts are longest: a card's actions
            // from the card at the window's right edge, and the payment dialog
            // of a Peruvian book with its IGV treatments.
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(QSize(1200, 800));
            window.show(new QWidget);
            auto *screen = new BudgetsScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            waitFor(screen);
            const JsonDocument doc = JsonDocument::parse(QByteArray::fromStdString(posted));
            const Budget budget = Budget::fromJson(JsonReader(doc.root()));
            QWidget *card = screen->findChild<QWidget *>(QStringLiteral("budget_1"));
            QVERIFY(card);
            screen->openActions(budget, card->findChild<QWidget *>(QStringLiteral("budgetActions")));
            verifyPicture(window.save(QStringLiteral("quotes_actions_en"),
                                      {QStringLiteral("Cancel quote"), QStringLiteral("out of the ledger")}),
                          QSize(1200, 800));
            window.navigator()->pop();
            PaymentDialog::ask(screen, QStringLiteral("S/1,350.00"), true, QStringLiteral("20512345678"),
                               ApiService::instance().session().today(), screen, {});
            verifyPicture(window.save(QStringLiteral("quote_payment_dialog_en"),
                                      {QStringLiteral("IGV treatment"), QStringLiteral("Out of scope"),
                                       QStringLiteral("Export")}),
                          QSize(1200, 800));
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The debts list with the demo book's debts (open, overdue, in
    // instalments, settled, written off, in dollars), the new-debt sheet with
    // and without a plan, each kind of debt's sheet, and the small sheets and
    // dialogs of its actions.
    void debts() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.seedDemo = true;
        options.demoPassword = QStringLiteral("demo-pass-gallery");
        ServerFixture server(options);
        QVERIFY(AppSession::signIn(server, QStringLiteral("demo@example.com"), QStringLiteral("demo-pass-gallery")));
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        const qint64 book = server.server().context()->db().scalar(
            "SELECT id FROM issues_to_track WHERE name = 'Bodega Santa Rosa'");
        ApiService::instance().session().setActiveIssueToTrack(book);
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new DebtsScreen(AppSession::api(), AppSession::session()));
        };
        auto named = [](DebtsScreen *screen, const QString &name) {
            for (const Debt &d : screen->debts())
                if (d.partyName.startsWith(name))
                    return d;
            return Debt();
        };
        auto sheet = [](Gallery::Window &window) {
            QTest::qWait(150);
            return qobject_cast<DebtDetailSheet *>(window.navigator()->topRoute());
        };
        // A plan written off after a part payment, 3.00 of it to a late fee:
        // no instalment paid in full, each one grey as written off.
        {
            ApiService &api = ApiService::instance();
            NewDebt plan;
            plan.partyName = QStringLiteral("Pedro Salas");
            plan.amount = 300_money;
            plan.currency = QStringLiteral("PEN");
            plan.issuedAt = api.session().today().addDays(-3);
            plan.instalments = 3;
            plan.lateFeeRate = 1;
            plan.firstDueAt = plan.issuedAt;
            const auto made = AppSession::await<Debt>([&](QObject *ctx, Callback<Debt> cb) {
                return api.debts().createDebt(plan, QStringLiteral("gallery-plan"), ctx, std::move(cb));
            });
            QVERIFY(made && made->ok());
            const qint64 id = made->value().id;
            QVERIFY(AppSession::await<Debt>([&](QObject *ctx, Callback<Debt> cb) {
                        return api.debts().payDebt(id, 50_money, std::nullopt, QStringLiteral("gallery-pay"), ctx,
                                                   std::move(cb));
                    })->ok());
            QVERIFY(AppSession::await<Debt>([&](QObject *ctx, Callback<Debt> cb) {
                        return api.debts().settleDebt(id, false, true, ctx, std::move(cb));
                    })->ok());
        }
        {
            Gallery::Window window;
            DebtsScreen *screen = open(window);
            verifyAtEachSize(window, QStringLiteral("debts_list"),
                             {QStringLiteral("Deudas"), QStringLiteral("Me deben"), QStringLiteral("Vencida"),
                              QStringLiteral("Anotar una deuda")});
            screen->create();
            verifyAtEachSize(window, QStringLiteral("debts_new"),
                             {QStringLiteral("Anotar una deuda"), QStringLiteral("Dilo y yo lo anoto"),
                              QStringLiteral("¿Con quién?"), QStringLiteral("Guardar")});
            auto *form = qobject_cast<DebtFormSheet *>(window.navigator()->topRoute());
            QVERIFY(form);
            form->findChild<QLineEdit *>(QStringLiteral("debtAmount"))->setText(QStringLiteral("1000"));
            form->findChild<QLineEdit *>(QStringLiteral("debtInterest"))->setText(QStringLiteral("5"));
            form->setPlan(true);
            form->findChild<QLineEdit *>(QStringLiteral("debtInterest"))->setFocus();
            QTest::qWait(100);
            form->findChild<QScrollArea *>(QStringLiteral("debtFormScroll"))
                ->ensureWidgetVisible(form->findChild<QWidget *>(QStringLiteral("debtPreview")));
            verifyPicture(window.save(QStringLiteral("debts_new_plan"),
                                      {QStringLiteral("Número de cuotas"), QStringLiteral("Total a pagar: S/1,150.00")}),
                          Gallery::kPhone);
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("María")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_instalments"),
                             {QStringLiteral("Cuotas"), QStringLiteral("Paga con demora")});
            DebtDetailSheet *instalments = sheet(window);
            qobject_cast<QScrollArea *>(instalments->parentWidget()->parentWidget())->verticalScrollBar()->setValue(10000);
            verifyPicture(window.save(QStringLiteral("debts_sheet_instalments_end"),
                                      {QStringLiteral("Cobrar la cuota 2"), QStringLiteral("Adjuntar comprobante")}),
                          Gallery::kPhone);
            instalments->instalmentActions(instalments->debt().instalments.at(2));
            verifyAtEachSize(window, QStringLiteral("debts_instalment_choices"),
                             {QStringLiteral("Pagar hasta la cuota 3")});
            window.navigator()->pop();
            instalments->giveTime(instalments->debt().nextInstalment());
            verifyAtEachSize(window, QStringLiteral("debts_give_time"),
                             {QStringLiteral("Dar plazo · Cuota 2"), QStringLiteral("Elegir otra fecha")});
            window.navigator()->pop();
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Jorge")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_overdue"),
                             {QStringLiteral("Movimientos"), QStringLiteral("Dar plazo")});
            sheet(window)->markLost();
            verifyAtEachSize(window, QStringLiteral("debts_write_off"),
                             {QStringLiteral("No permitir más préstamos a este contacto")});
            window.navigator()->pop();
            sheet(window)->remove();
            verifyAtEachSize(window, QStringLiteral("debts_delete"), {QStringLiteral("Borrar la deuda")});
            window.navigator()->pop();
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Carlos")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_dollars"), {QStringLiteral("$250.00")});
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Luis")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_settled"),
                             {QStringLiteral("Saldada"), QStringLiteral("Volver a abrir")});
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Carmen")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_written_off"), {QStringLiteral("Perdida")});
            window.navigator()->pop();

            screen->open(named(screen, QStringLiteral("Pedro")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_written_off_plan"),
                             {QStringLiteral("0 de 3 cuotas pagadas"), QStringLiteral("S/3.00 a la mora")});
            window.navigator()->pop();
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            DebtsScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("debts_list_en"),
                                      {QStringLiteral("Debts"), QStringLiteral("Owed to me"), QStringLiteral("I owe")}),
                          Gallery::kPhone);
            screen->open(named(screen, QStringLiteral("Distribuidora")));
            QVERIFY(sheet(window));
            verifyPicture(window.save(QStringLiteral("debts_sheet_payable_en"),
                                      {QStringLiteral("Total to pay"), QStringLiteral("Pay instalment 1")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            screen->open(named(screen, QStringLiteral("Pedro")));
            QVERIFY(sheet(window));
            verifyAtEachSize(window, QStringLiteral("debts_sheet_written_off_plan_en"),
                             {QStringLiteral("0 of 3 instalments paid"), QStringLiteral("S/3.00 to the late fee")});
            window.navigator()->pop();
            QTest::keyClicks(screen->findChild<SearchSortBar *>()->edit(), QStringLiteral("zzz"));
            QTest::qWait(100);
            verifyPicture(
                window.save(QStringLiteral("debts_no_match_en"), {QStringLiteral("Nothing matches that search.")}),
                Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The counter with a cart in a Peruvian shop (narrow, two rows of
    // checkout) and in a Texas café (wide, with its tax line; and on a short
    // window, the one-row checkout), and the who-is-buying sheet in each book.
    void saleCounter() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        const qint64 usBook = server.createBook(account.token, QStringLiteral("Sunny Side Café"), QStringLiteral("USD"));
        const qint64 emptyBook = server.createBook(account.token, QStringLiteral("Feria"), QStringLiteral("PEN"));
        server.call("PATCH", QStringLiteral("/api/issue-to-track"),
                    {{"country", "US"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}}, account.token, usBook);
        standin::ServerContext &ctx = *server.server().context();
        standin::sales::setStateRate(ctx.db(), usBook, QStringLiteral("TX"), 82500, QStringLiteral("Austin"),
                                     ctx.nowText());
        auto seed = [&](qint64 book, const QList<QJsonObject> &products) {
            QList<qint64> ids;
            for (const QJsonObject &p : products)
                ids << server.call("POST", QStringLiteral("/api/products"), p, account.token, book)
                           .json.value(QStringLiteral("id"))
                           .toInteger();
            return ids;
        };
        const QList<qint64> pe = seed(
            account.bookId, {{{"name", "Arroz Costeño 5 kg"}, {"salePrice", 24.5}, {"costPrice", 19}, {"stockQty", 30}},
                             {{"name", "Aceite Primor 1 L"}, {"salePrice", 11.9}, {"costPrice", 9.4}, {"stockQty", 12}},
                             {{"name", "Inca Kola 500 ml"},
                              {"salePrice", 2.5},
                              {"costPrice", 1.6},
                              {"stockQty", 48},
                              {"packSize", 12},
                              {"packPrice", 27},
                              {"packLabel", "Caja"}},
                             {{"name", "Leche Gloria tarro"}, {"salePrice", 4.2}, {"stockQty", 0}},
                             {{"name", "Azúcar rubia 1 kg"}, {"salePrice", 4.8}, {"stockQty", 25}},
                             {{"name", "Fideos Don Vittorio"}, {"salePrice", 3.6}, {"stockQty", 40}}});
        const QList<qint64> us = seed(
            usBook, {{{"name", "Coffee beans 1 lb"}, {"salePrice", 14}, {"costPrice", 8}, {"stockQty", 20}},
                     {{"name", "Oat milk"}, {"salePrice", 4.5}, {"costPrice", 2.5}, {"stockQty", 12}, {"taxable", false}},
                     {{"name", "Blueberry muffin"}, {"salePrice", 3.25}, {"costPrice", 1}, {"stockQty", 18}},
                     {{"name", "Cold brew"}, {"salePrice", 5}, {"costPrice", 1.5}, {"stockQty", 30}},
                     {{"name", "Bagel"}, {"salePrice", 2.75}, {"stockQty", 0}}});
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                }).has_value());
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new SaleScreen(AppSession::api(), AppSession::session()));
        };
        // Looked up before anything is added: a product without variants leaves the catalogue once in the cart.
        auto find = [](SaleScreen *screen, qint64 id) {
            static QHash<qint64, Product> seen;
            for (const Product &p : screen->shown())
                seen.insert(p.id, p);
            return seen.value(id);
        };
        ApiService::instance().session().setActiveIssueToTrack(emptyBook);
        {
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("sale_counter_empty"),
                                      {QStringLiteral("Primero agrega productos para poder venderlos"),
                                       QStringLiteral("Nuevo producto")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        {
            Gallery::Window window;
            SaleScreen *screen = open(window);
            screen->addLine(find(screen, pe[0]), std::nullopt);
            screen->addLine(find(screen, pe[0]), std::nullopt);
            screen->addLine(find(screen, pe[2]), std::nullopt, true);
            screen->addLine(find(screen, pe[1]), std::nullopt);
            verifyPicture(window.save(QStringLiteral("sale_counter_phone"),
                                      {QStringLiteral("Nueva venta"), QStringLiteral("VENTA"),
                                       QStringLiteral("Inca Kola 500 ml · Caja ×12"), QStringLiteral("Total · 4 ítems"),
                                       QStringLiteral("S/87.90"), QStringLiteral("Registrar venta")}),
                          Gallery::kPhone);
            screen->record();
            QTest::qWait(150);
            verifyPicture(
                window.save(QStringLiteral("sale_customer_pe"),
                            {QStringLiteral("¿Quién compra?"), QStringLiteral("Boleta"), QStringLiteral("Factura"),
                             QStringLiteral("Gravado 18%"), QStringLiteral("Confirmar venta · S/87.90")}),
                Gallery::kPhone);
        }
        LocaleController::instance().setCode(QStringLiteral("en"));
        ApiService::instance().session().setActiveIssueToTrack(usBook);
        for (const QSize size : {QSize(1400, 900), QSize(1024, 480)}) {
            Gallery::Window window(size);
            SaleScreen *screen = open(window);
            if (!QTest::qWaitFor([screen] { return screen->taxRate().has_value(); }, 5000))
                QTest::qFail("the tax rate never came", __FILE__, __LINE__);
            screen->addLine(find(screen, us[0]), std::nullopt);
            screen->addLine(find(screen, us[0]), std::nullopt);
            screen->addLine(find(screen, us[1]), std::nullopt);
            screen->addLine(find(screen, us[2]), std::nullopt);
            const bool compact = size.height() < 500;
            verifyPicture(
                window.save(compact ? QStringLiteral("sale_counter_short") : QStringLiteral("sale_counter_wide"),
                            {QStringLiteral("New sale"), QStringLiteral("Share QR"), QStringLiteral("$38.33"),
                             QStringLiteral("Subtotal $35.75 · Sales tax TX 8.25% $2.58"), QStringLiteral("Record sale")}),
                size);
            if (!compact) {
                // The shortcuts under "More", at the window's right edge.
                QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("saleMoreAction")), Qt::LeftButton);
                QTest::qWait(100);
                verifyPicture(window.save(QStringLiteral("sale_counter_more"),
                                          {QStringLiteral("PRICE LIST"), QStringLiteral("Share catalogue")}),
                              size);
                window.navigator()->pop();
                screen->record();
                QTest::qWait(150);
                // The customer editor's document labels, not Peru's RUC and DNI.
                verifyPicture(window.save(QStringLiteral("sale_customer_us"),
                                          {QStringLiteral("Who is buying?"), QStringLiteral("Customer full name"),
                                           QStringLiteral("ID fiscal"), QStringLiteral("Documento"),
                                           QStringLiteral("Confirm sale · $38.33")}),
                              size);
                // A buyer exempt from Texas sales tax: the button leaves the tax out and says why.
                const QByteArray exempt =
                    server
                        .call("POST", QStringLiteral("/api/customers"),
                              {{"name", "Hill Country Catering"}, {"isCustomer", true}, {"taxExempt", true},
                               {"exemptionReason", "Resale"}, {"exemptionNumber", "TX-88120"}, {"exemptionState", "TX"}},
                              account.token, usBook)
                        .body;
                auto *sheet = qobject_cast<SaleCustomerSheet *>(window.navigator()->topRoute());
                QVERIFY(sheet);
                sheet->pick(Customer::fromJson(JsonReader(JsonDocument::parse(exempt).root())));
                QTest::qWait(150);
                verifyPicture(window.save(QStringLiteral("sale_customer_exempt"),
                                          {QStringLiteral("Customer exempt from TX sales tax: the sale carries no tax."),
                                           QStringLiteral("Confirm sale · $35.75")}),
                              size);
            }
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The app lock after a refused prompt, its plain cover, and the offline banner over a sheet.
    void shellLockAndBanner() {
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        prefs.setFlag(QStringLiteral("app_lock_enabled"), true);
        {
            AppLock lock(prefs);
            lock.load();
            lock.setProbe([] { return LockKind::Passcode; });
            lock.setPrompt([](const QString &, std::function<void(bool)> done) { done(false); });
            Gallery::Window window;
            auto *gate = new LockGate(new QWidget, AppSession::session(), lock);
            window.show(gate);
            QTRY_VERIFY(gate->lockScreen() && gate->lockScreen()->hasFailed());
            verifyPicture(
                window.save(QStringLiteral("lock_screen_failed"), {QStringLiteral("Tarvik está bloqueado"),
                                                                   QStringLiteral("No se pudo verificar tu identidad"),
                                                                   QStringLiteral("Entrar con otra cuenta")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("lock_screen_failed"));
            lock.setPrompt([](const QString &, std::function<void(bool)> done) { done(true); });
            gate->lockScreen()->findChild<QPushButton *>(QStringLiteral("lockUnlock"))->click();
            QTRY_VERIFY(!lock.locked());
            AppLifecycle::instance().report(LifecycleState::Inactive);
            verifyPicture(window.save(QStringLiteral("lock_cover")), Gallery::kPhone);
            AppLifecycle::instance().report(LifecycleState::Resumed);
        }
        SecretStore secrets(QStringLiteral("tarvik-gallery"), dir.path());
        ApiService api(prefs, secrets);
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        api.refreshAiStatus(nullptr, {});
        QTRY_VERIFY(api.offline());
        config::setBackendBaseUrlForTests({});
        Gallery::Window window;
        window.frame()->setBanner(new OfflineBanner(api));
        window.show(statesPage());
        OptionsSheet::pick(window.navigator()->currentPage(), QStringLiteral("Más opciones"), moreOptions(), nullptr, {});
        verifyPicture(window.save(QStringLiteral("offline_banner_sheet"), {QStringLiteral("MÁS OPCIONES")}),
                      Gallery::kPhone);
        verifyAtEachSize(window, QStringLiteral("offline_banner_sheet"));
    }
    // The share sheet: a shared file with two books and their categories, a
    // shared text in English with a category chosen, and many books with the
    // search and the footer.
    void shareSheet() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        for (const char *name : {"Comida", "Ventas", "Transporte", "Servicios", "Alquiler", "Mercadería"})
            server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QString::fromUtf8(name)}},
                        account.token, account.bookId);
        const qint64 casa = server.createBook(account.token, QStringLiteral("Casa"), QStringLiteral("PEN"));
        server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("themeColor"), QStringLiteral("blue")}},
                    account.token, casa);
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        auto sheetIn = [](Gallery::Window &window, bool isText) {
            auto *base = new QWidget;
            window.show(base);
            auto *sheet = static_cast<ShareTargetSheet *>(ShareTargetSheet::ask(AppSession::api(), AppSession::session(), window.navigator(), isText, base, {}));
            awaitState([sheet] { return !sheet->isLoadingCategories(); });
            return sheet;
        };
        {
            Gallery::Window window;
            sheetIn(window, false);
            verifyPicture(
                window.save(QStringLiteral("share_sheet_file"),
                            {QStringLiteral("¿A dónde va esto?"), QStringLiteral("¿A qué asunto a controlar?"),
                             QStringLiteral("¿En qué categoría? (opcional)"), QStringLiteral("Registrar con la IA")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("share_sheet_file"));
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window;
            ShareTargetSheet *sheet = sheetIn(window, true);
            sheet->toggleCategory(sheet->loadedCategories().value(1).id);
            verifyPicture(window.save(QStringLiteral("share_sheet_text_en"),
                                      {QStringLiteral("Where does this go?"), QStringLiteral("Which issue to track?"),
                                       QStringLiteral("Record it with AI")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        const QStringList more{QStringLiteral("Ahorros para la moto"), QStringLiteral("Pollada del colegio San Martín de Porres"),
                               QStringLiteral("Taller Quispe"), QStringLiteral("Viajes 2025"), QStringLiteral("Junta"),
                               QStringLiteral("Cumpleaños de Lucía"), QStringLiteral("Huerto"), QStringLiteral("Regalos"),
                               QStringLiteral("Mascotas"), QStringLiteral("Colegio"), QStringLiteral("Salud")};
        for (const QString &name : more)
            server.createBook(account.token, name, name.size() % 3 ? QStringLiteral("PEN") : QStringLiteral("USD"));
        AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        {
            Gallery::Window window;
            sheetIn(window, false);
            verifyPicture(window.save(QStringLiteral("share_sheet_many"),
                                      {QStringLiteral("Buscar asunto a controlar"), QStringLiteral("Colegio")}),
                          Gallery::kPhone);
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            sheetIn(window, false);
            verifyPicture(window.save(QStringLiteral("share_sheet_desktop"),
                                      {QStringLiteral("¿A dónde va esto?"), QStringLiteral("Buscar asunto a controlar"),
                                       QStringLiteral("Colegio")}),
                          Gallery::kDesktop);
        }
        ApiService::instance().session().logout();
    }

    // The outgoing share sheet: a text alone on a phone, a catalogue PDF with its message on a phone, and the PDF on a desktop window as a centred card.
    void sendSheet() {
        const QString text = QStringLiteral("Mira nuestra lista de precios:\nhttps://tarvik.app/c/bodega-rosa?lang=es");
        const std::optional<QString> pdf = PrivateFiles::write(QStringLiteral("Catalogo-Bodega-Rosa.pdf"), "%PDF-1.4\n%%EOF\n");
        QVERIFY(pdf);
        auto open = [](Gallery::Window &window, const ShareContent &content) {
            auto *base = new QWidget;
            window.show(base);
            ShareSheet::show(base, content, base);
            QTest::qWait(50);
        };
        {
            Gallery::Window window;
            open(window, {text, {}, {}, {}, {}});
            verifyPicture(
                window.save(QStringLiteral("send_sheet_text"),
                            {QStringLiteral("Compartir"), QStringLiteral("https://tarvik.app/c/bodega-rosa?lang=es")}),
                Gallery::kPhone);
        }
        {
            Gallery::Window window;
            open(window, {QStringLiteral("Nuestra lista de precios\nhttps://tarvik.app/c/bodega-rosa/pdf?lang=es"), *pdf,
                          QStringLiteral("application/pdf"), {}, {}});
            verifyPicture(window.save(QStringLiteral("send_sheet_pdf"),
                                      {QStringLiteral("Catalogo-Bodega-Rosa.pdf"), QStringLiteral("Copiar texto"),
                                       QStringLiteral("Guardar como…")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("send_sheet_pdf"));
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(Gallery::kDesktop);
            open(window, {QStringLiteral("Our price list\nhttps://tarvik.app/c/bodega-rosa/pdf?lang=en"), *pdf,
                          QStringLiteral("application/pdf"), {}, {}});
            verifyPicture(window.save(QStringLiteral("send_sheet_pdf_desktop_en"),
                                      {QStringLiteral("Share"), QStringLiteral("Copy text"), QStringLiteral("Save as…"),
                                       QStringLiteral("Open")}),
                          Gallery::kDesktop);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
    }
    // The products screen empty, on a phone and in two columns on wider
    // windows, and the product editor for a new product and for one sold by the pack.
    void products() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
                }).has_value());
        // Product photos come from the backend, as the shell wires them at start.
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        auto open = [](Gallery::Window &window) {
            return pushLoaded(window, new ProductsScreen(AppSession::api(), AppSession::session()), 600);
        };
        {
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("products_empty"),
                                      {QStringLiteral("Aún no hay productos"), QStringLiteral("Nuevo producto")}),
                          Gallery::kPhone);
        }
        struct Item {
            const char *name;
            double price;
            int stock;
            const char *sku;
            QRgb picture;
        };
        const QList<Item> items{{"Agua de mesa sin gas 625 ml", 2.5, 48, "AG-625", 0xff2f80ed},
                                {"Galletas de vainilla 6 x 40 g", 4.2, 0, nullptr, 0xfff2994a},
                                {"Leche evaporada entera 400 g", 3.9, 120, "LE-400", 0},
                                {"Arroz extra 5 kg", 21.9, 7, nullptr, 0},
                                {"Aceite vegetal de girasol, botella familiar con asa de un litro", 11.5, 15, "AC-1L", 0xffe2b93b},
                                {"Café tostado en grano", 32, 3, nullptr, 0xff6d4c41},
                                {"Delivery a domicilio", 5, 999, nullptr, 0},
                                {"Jabón de tocador", 1.8, 60, nullptr, 0},
                                {"Ñoquis frescos", 9.5, 4, nullptr, 0}};
        for (const Item &item : items) {
            QJsonObject body{{QStringLiteral("name"), QString::fromUtf8(item.name)}, {QStringLiteral("salePrice"), item.price},
                             {QStringLiteral("costPrice"), item.price * 0.7}, {QStringLiteral("stockQty"), item.stock}};
            if (item.sku)
                body.insert(QStringLiteral("sku"), QString::fromLatin1(item.sku));
            const qint64 id = server.call("POST", QStringLiteral("/api/products"), body, account.token, account.bookId)
                                  .json.value(QStringLiteral("id"))
                                  .toInteger();
            if (!item.picture)
                continue;
            QImage photo(160, 160, QImage::Format_RGB32);
            photo.fill(QColor::fromRgb(item.picture));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "PNG");
            server.upload(QStringLiteral("/api/products/%1/image").arg(id), {{"image", "photo.png", png, "image/png"}},
                          account.token, account.bookId);
        }
        {
            Gallery::Window window;
            ProductsScreen *screen = open(window);
            verifyPicture(window.save(QStringLiteral("products_phone"),
                                      {QStringLiteral("Productos"), QStringLiteral("Buscar por nombre, código o barras"),
                                       QStringLiteral("Sin stock"), QStringLiteral("Nuevo producto")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("products"), {QStringLiteral("Productos"), QStringLiteral("Sin stock")});
            screen->openEditor();
            verifyPicture(window.save(QStringLiteral("product_editor_new"),
                                      {QStringLiteral("Nuevo producto"), QStringLiteral("Redactar con IA"),
                                       QStringLiteral("Nombre del producto"), QStringLiteral("Precio de venta")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("product_editor_new"), {QStringLiteral("Nuevo producto")});
            window.navigator()->pop();
            Product pack = screen->products().first();
            pack.packSize = 12;
            pack.packTotal = 27_money;
            pack.packLabel = QStringLiteral("Paquete");
            pack.category = QStringLiteral("Bebidas");
            screen->openEditor(pack);
            verifyPicture(window.save(QStringLiteral("product_editor_edit"),
                                      {QStringLiteral("Editar producto"), QStringLiteral("También se vende por caja")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("product_editor_edit"), {QStringLiteral("Editar producto")});
            window.navigator()->pop();
        }
        {
            LocaleController::instance().setCode(QStringLiteral("en"));
            Gallery::Window window(Gallery::kDesktop);
            open(window);
            verifyPicture(window.save(QStringLiteral("products_desktop_en"),
                                      {QStringLiteral("Products"), QStringLiteral("Out of stock"), QStringLiteral("New product")}),
                          Gallery::kDesktop);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
    // The assistant's price list: its question form, rows arriving from a
    // paced stream, and the error that stops the stream above the add button.
    void catalogueAi() {
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.aiEnabled = true;
        options.catalogueLinePacingMs = 250;
        options.catalogueFaults.errorAfterItems = 5;
        options.catalogueFaults.errorText = QStringLiteral("El asistente se quedó sin tiempo.");
        ServerFixture server(options);
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Ferretería El Perno"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            QPointer<CatalogueAiScreen> screen = new CatalogueAiScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            screen->findChild<QLineEdit *>(QStringLiteral("businessType"))->setText(QStringLiteral("ferretería"));
            screen->findChild<QPlainTextEdit *>(QStringLiteral("brief"))->setPlainText(QStringLiteral("sin pinturas"));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("catalogue_ai_form"),
                                      {QStringLiteral("Llenar la lista de precios"), QStringLiteral("¿Qué vende la tienda?"),
                                       QStringLiteral("Proponer la lista")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("catalogue_ai_form"), {QStringLiteral("Cuántos artículos")});
            screen->propose();
            QVERIFY(QTest::qWaitFor([&] { return screen->rows() && screen->rows()->size() >= 3; }, 10000));
            verifyPicture(window.save(QStringLiteral("catalogue_ai_arriving"), {QStringLiteral("Revisa la lista")}),
                          Gallery::kPhone);
            QVERIFY(QTest::qWaitFor([&] { return !screen->isStreaming(); }, 10000));
            QTest::qWait(100);
            verifyPicture(window.save(QStringLiteral("catalogue_ai_error"),
                                      {QStringLiteral("El asistente se quedó sin tiempo."), QStringLiteral("Agregar 5 productos")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("en"));
            verifyAtEachSize(window, QStringLiteral("catalogue_ai_error_en"),
                             {QStringLiteral("Review the list"), QStringLiteral("Add 5 products")});
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
    // The ways to get paid as a list with a wallet QR and a bank account, the
    // sheet for a new QR and for an account, and the colours-and-sizes page.
    void payments() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        const qint64 qr = server.call("POST", QStringLiteral("/api/payment-methods"),
                                      {{QStringLiteral("kind"), QStringLiteral("qr")}, {QStringLiteral("label"), QStringLiteral("Yape")},
                                       {QStringLiteral("phone"), QStringLiteral("999 888 777")}},
                                      account.token, account.bookId)
                              .json.value(QStringLiteral("id"))
                              .toInteger();
        QImage code(160, 160, QImage::Format_RGB32);
        code.fill(Qt::white);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((x * 7 + y * 3) % 5 < 2)
                    QPainter(&code).fillRect(x * 10, y * 10, 10, 10, Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        code.save(&buffer, "PNG");
        server.upload(QStringLiteral("/api/payment-methods/%1/image").arg(qr), {{"image", "qr.png", png, "image/png"}},
                      account.token, account.bookId);
        server.call("POST", QStringLiteral("/api/payment-methods"),
                    {{QStringLiteral("kind"), QStringLiteral("qr")}, {QStringLiteral("label"), QStringLiteral("Plin")}},
                    account.token, account.bookId);
        server.call("POST", QStringLiteral("/api/payment-methods"),
                    {{QStringLiteral("kind"), QStringLiteral("bank")}, {QStringLiteral("label"), QStringLiteral("BCP soles")},
                     {QStringLiteral("bankName"), QStringLiteral("BCP")}, {QStringLiteral("accountNumber"), QStringLiteral("191-2345678-0-12")},
                     {QStringLiteral("cci"), QStringLiteral("00219100234567801255")}, {QStringLiteral("holder"), QStringLiteral("Rosa Quispe")}},
                    account.token, account.bookId);
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new PaymentMethodsScreen(AppSession::api());
            window.navigator()->push(screen);
            if (!QTest::qWaitFor([screen] { return screen->methods().has_value(); }, 5000))
                QTest::qFail("the list never came", __FILE__, __LINE__);
            QTest::qWait(600);
            verifyPicture(window.save(QStringLiteral("payment_methods"),
                                      {QStringLiteral("Formas de cobro"), QStringLiteral("Falta subir el QR"),
                                       QStringLiteral("Agregar QR"), QStringLiteral("Agregar cuenta")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("payment_methods"), {QStringLiteral("Formas de cobro")});
            screen->edit(QStringLiteral("qr"));
            verifyPicture(window.save(QStringLiteral("payment_method_sheet_qr"),
                                      {QStringLiteral("Nuevo QR"), QStringLiteral("Subir QR"), QStringLiteral("Titular")}),
                          Gallery::kPhone);
            window.navigator()->pop();
            screen->edit(QStringLiteral("bank"), screen->methods()->last());
            verifyPicture(window.save(QStringLiteral("payment_method_sheet_account"),
                                      {QStringLiteral("Editar cuenta"), QStringLiteral("Eliminar"), QStringLiteral("Guardar")}),
                          Gallery::kPhone);
            window.navigator()->pop();
        }
        {
            Product polo;
            polo.id = 1;
            polo.name = QStringLiteral("Polo de algodón");
            polo.salePrice = 25_money;
            const QList<std::pair<const char *, const char *>> combos{{"Rojo", "S"}, {"Rojo", "M"}, {"Azul", "S"}, {"Azul", "M"}};
            qint64 count = 0;
            for (const auto &[colour, size] : combos) {
                ProductVariant v = ProductVariant::newCombination(QString::fromUtf8(colour), QString::fromUtf8(size),
                                                                  25_money);
                v.stockQty = count++ * 2;
                if (count == 2)
                    v.ownPrice = 29.9_money;
                polo.variants.append(v);
            }
            Gallery::Window window;
            window.show(new QWidget);
            ProductVariantsScreen::open(AppSession::api(), window.navigator()->topRoute(), polo, nullptr, {});
            verifyPicture(window.save(QStringLiteral("product_variants"),
                                      {QStringLiteral("Colores y tallas"), QStringLiteral("Rojo · M"),
                                       QStringLiteral("Igual que el producto")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("product_variants"), {QStringLiteral("Colores y tallas")});
        }
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
    // Payment plans: the plan panel in a page of its own (a custom split and a
    // preset), the saved rules with a rule's sheet, and the services catalogue
    // with a template's sheet.
    void quotePlans() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto account = server.signUp(QStringLiteral("Eventos Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        const auto rule = [&](const QString &label, const QJsonArray &shares) {
            server.call("POST", QStringLiteral("/api/payment-terms"),
                        {{QStringLiteral("label"), label}, {QStringLiteral("instalments"), shares}}, account.token,
                        account.bookId);
        };
        const auto share = [](double percent, const QString &note) {
            QJsonObject o{{QStringLiteral("percent"), percent}};
            if (!note.isEmpty())
                o.insert(QStringLiteral("note"), note);
            return o;
        };
        rule(QStringLiteral("30-40-30"),
             {share(30, QStringLiteral("A la firma")), share(40, QStringLiteral("Al iniciar el montaje")),
              share(30, QStringLiteral("Contra entrega"))});
        rule(QStringLiteral("Señal y saldo"), {share(20, QStringLiteral("Reserva de fecha")), share(80, QString())});
        for (const auto &[service, amount] : QList<std::pair<QString, double>>{
                 {QStringLiteral("Decoración floral para boda"), 1800},
                 {QStringLiteral("Saxofonista"), 650},
                 {QStringLiteral("Barra de tragos con bartender y cristalería completa"), 2400},
                 {QStringLiteral("Fotografía"), 1200},
                 {QStringLiteral("Mesa de dulces"), 480}}) {
            const QJsonObject body{{QStringLiteral("name"), service},
                                   {QStringLiteral("serviceLabel"), service},
                                   {QStringLiteral("kind"), QStringLiteral("service")},
                                   {QStringLiteral("chargeExpenses"), false},
                                   {QStringLiteral("serviceAmount"), amount},
                                   {QStringLiteral("currency"), QStringLiteral("PEN")},
                                   {QStringLiteral("exchangeRate"), 1},
                                   {QStringLiteral("occurredAt"), QStringLiteral("2025-03-05")},
                                   {QStringLiteral("paymentInstalments"), QJsonArray{}},
                                   {QStringLiteral("items"), QJsonArray{}}};
            server.call("POST", QStringLiteral("/api/budgets"), body, account.token, account.bookId);
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            auto *page = new Page(QStringLiteral("Forma de pago"));
            auto *section = new Card(page);
            section->body()->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding,
                                                Metrics::kCardPadding);
            PaymentInstalment first;
            first.percent = 40;
            first.note = QStringLiteral("A la firma");
            first.dueDate = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
            PaymentInstalment second;
            second.percent = 35;
            second.note = QStringLiteral("Al iniciar el montaje");
            PaymentInstalment third;
            third.percent = 25;
            auto *panel = new BudgetPaymentPanel(AppSession::api(), std::nullopt, {first, second, third}, section);
            panel->setTotal(4850_money, QStringLiteral("PEN"));
            section->body()->addWidget(panel);
            page->body()->addWidget(section);
            page->body()->addStretch();
            QSignalSpy loaded(panel, &BudgetPaymentPanel::savedTermsLoaded);
            window.show(page);
            QVERIFY(loaded.wait(5000));
            panel->startCustom();
            verifyPicture(window.save(QStringLiteral("budget_payment_panel"),
                                      {QStringLiteral("Personalizada"), QStringLiteral("30-40-30"),
                                       QStringLiteral("Agregar cuota"), QStringLiteral("Guardar para reusar"),
                                       QStringLiteral("2 mar 2026")}),
                          Gallery::kDesktop);
            panel->choose(QStringLiteral("30-40-30"), {first, second, third});
            verifyPicture(window.save(QStringLiteral("budget_payment_panel_rule"),
                                      {QStringLiteral("Al contado"), QStringLiteral("Elegir fecha")}),
                          Gallery::kDesktop);
        }
        {
            // The panel in its place in the builder, a saved rule chosen, the amounts of the quote's total.
            Gallery::Window window(Gallery::kDesktop);
            window.show(new QWidget);
            auto *builder = new BudgetBuilderScreen(AppSession::api(), AppSession::session(), std::nullopt,
                                                    QStringLiteral("service"));
            BudgetPaymentPanel *panel = builder->paymentPanel();
            QVERIFY(panel);
            QSignalSpy loaded(panel, &BudgetPaymentPanel::savedTermsLoaded);
            window.navigator()->push(builder);
            QVERIFY(loaded.wait(5000));
            const auto type = [builder](const char *name, const QString &text) {
                for (QLineEdit *e : builder->findChildren<QLineEdit *>(QString::fromLatin1(name)))
                    e->setText(text);
            };
            type("serviceLabel", QStringLiteral("Decoración floral para boda"));
            type("itemLabel0", QStringLiteral("Arreglos de mesa"));
            type("itemPrice0", QStringLiteral("4850"));
            const PaymentTerm rule = panel->savedTerms().first();
            panel->choose(rule.label, rule.instalments);
            QApplication::processEvents();
            builder->scrollArea()->ensureWidgetVisible(panel, 0, 160);
            verifyPicture(window.save(QStringLiteral("budget_builder_payment"),
                                      {QStringLiteral("Forma de pago"), QStringLiteral("30-40-30"),
                                       QStringLiteral("S/1,455.00"), QStringLiteral("Elegir fecha")}),
                          Gallery::kDesktop);
        }
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new PaymentTermsScreen(AppSession::api());
            window.navigator()->push(screen);
            if (!QTest::qWaitFor([screen] { return screen->terms().has_value(); }, 5000))
                QTest::qFail("the rules never came", __FILE__, __LINE__);
            verifyPicture(window.save(QStringLiteral("payment_terms"),
                                      {QStringLiteral("Reglas de pago"), QStringLiteral("30-40-30"),
                                       QStringLiteral("Señal y saldo")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("payment_terms"), {QStringLiteral("Reglas de pago")});
            screen->edit(screen->terms()->at(1));
            auto *percent =
                window.navigator()->topRoute()->findChildren<QLineEdit *>(QStringLiteral("termPercent")).value(1);
            QVERIFY(percent);
            percent->setText(QStringLiteral("70"));
            verifyPicture(window.save(QStringLiteral("payment_term_sheet"),
                                      {QStringLiteral("Editar regla"), QStringLiteral("Suman 90%"),
                                       QStringLiteral("Agregar cuota")}),
                          Gallery::kPhone);
        }
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *screen = new BudgetCatalogScreen(AppSession::api(), BudgetCatalogKind::Service);
            window.navigator()->push(screen);
            if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000))
                QTest::qFail("the templates never came", __FILE__, __LINE__);
            verifyPicture(
                window.save(QStringLiteral("budget_catalog_services"),
                            {QStringLiteral("Servicios"), QStringLiteral("Saxofonista"), QStringLiteral("S/650.00")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("budget_catalog_services"), {QStringLiteral("Servicios")});
            screen->edit(screen->ordered().first());
            verifyPicture(window.save(QStringLiteral("template_sheet"),
                                      {QStringLiteral("Editar servicio"), QStringLiteral("Guardar cambios"),
                                       QStringLiteral("Eliminar")}),
                          Gallery::kPhone);
        }
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
    // The barcode scanner without a camera (its card with the typed code and the picture file) on a phone and a desktop, over a camera's picture of a packet, and the camera page with its shutter.
    // The ticketed events: the list, a new event's form, the editor, the
    // detail page of a meal, a raffle with its numbers still to make and an
    // admission without products, and the product sheet.
    void ticketEvents() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        // The events list names days as the book's zone has them ("Mañana"), whatever the machine's zone.
        const QDate today = Clock::todayIn(QStringLiteral("America/Lima"));
        auto event = [&](const QString &name, const QString &kind, int days, const QString &hours, const QString &place,
                         const QString &status) {
            return call("POST", QStringLiteral("/api/ticket-events"),
                        {{"name", name},
                         {"kind", kind},
                         {"heldOn", today.addDays(days).toString(Qt::ISODate)},
                         {"heldAtText", hours},
                         {"location", place},
                         {"organiser", "Comité de padres"},
                         {"notes", "Cocina la señora Nilda; el año pasado se juntaron S/ 3,200."},
                         {"status", status}})
                .json.value("id")
                .toInteger();
        };
        auto product = [&](qint64 id, const QString &name, const QString &kind, const QString &price, int quantity,
                           std::optional<qint64> parent = std::nullopt) {
            const QJsonArray list = call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                                         {{"name", name},
                                          {"kind", kind},
                                          {"price", price},
                                          {"cost", "8.00"},
                                          {"quantity", quantity},
                                          {"parentId", parent ? QJsonValue(*parent) : QJsonValue()}})
                                        .json.value("products")
                                        .toArray();
            return list.last().toObject().value("id").toInteger();
        };
        const qint64 meal = event("Pollada pro fondos", "comida", 1, "12:00-16:00", "Local comunal de Surco", "active");
        const qint64 plate = product(meal, "Pollada", "plato", "25.00", 120);
        product(meal, "Pachamanca", "plato", "30.00", 0);
        product(meal, "Gaseosa", "extra", "5.00", 0);
        product(meal, "Papas extra", "extra", "4.00", 40, plate);
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(meal), {{"productId", plate}});
        const qint64 raffle = event("Rifa de una bicicleta montañera para la promoción 2026 del colegio", "rifa", 20,
                                    "18:00", "Colegio San Martín de Porres", "draft");
        product(raffle, "Bicicleta montañera", "plato", "10.00", 100);
        const qint64 entry = event("Fiesta de aniversario", "entrada", 3, "21:00-23:30", "Club Regatas", "active");
        event("Anticuchada de julio", "comida", -30, "17:00-21:00", "Parroquia del barrio", "done");
        event("Bingo familiar", "comida", 12, "16:00", "", "draft");
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        auto stored = [&](qint64 id) {
            const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body);
            for (const TicketEvent &e : JsonReader(doc.root()).list<TicketEvent>("items"))
                if (e.id == id)
                    return e;
            return TicketEvent{};
        };
        {
            Gallery::Window window;
            auto *screen = pushLoaded(window, new TicketEventsScreen(AppSession::api(), AppSession::session()));
            verifyAtEachSize(window, QStringLiteral("tickets_events"),
                             {QStringLiteral("Eventos con tickets"), QStringLiteral("Pollada pro fondos"),
                              QStringLiteral("Mañana"), QStringLiteral("Nuevo evento")});
            screen->setFinishedView(true);
            verifyAtEachSize(window, QStringLiteral("tickets_events_finished"), {QStringLiteral("Anticuchada de julio")});
        }
        auto page = [&](Gallery::Window &window, const std::optional<TicketEvent> &e, bool editing) {
            window.show(new QWidget);
            auto *p = new TicketEventPage(AppSession::api(), AppSession::session(), e, editing);
            window.navigator()->push(p);
            QTest::qWait(100);
            return p;
        };
        {
            Gallery::Window window;
            page(window, std::nullopt, false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_new"),
                             {QStringLiteral("Nuevo evento"), QStringLiteral("Crearlo con la IA"),
                              QStringLiteral("¿Qué vas a vender?"), QStringLiteral("Crear el evento")});
            page(window, stored(meal), true);
            verifyAtEachSize(window, QStringLiteral("tickets_event_edit"),
                             {QStringLiteral("Editar"), QStringLiteral("¿Cómo va el evento?"), QStringLiteral("Guardar")});
        }
        {
            Gallery::Window window;
            page(window, stored(meal), false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_meal"),
                             {QStringLiteral("Pollada pro fondos"), QStringLiteral("Lo que vendes"),
                              QStringLiteral("Agregar un extra"), QStringLiteral("VENDIENDO")});
            page(window, stored(raffle), false);
            // On a short window the notice's button lies under the actions bar until the page scrolls.
            verifyAtEachSize(window, QStringLiteral("tickets_event_raffle"),
                             {QStringLiteral("Qué se rifa"), QStringLiteral("Falta generar los números"),
                              QStringLiteral("Entregar")});
            page(window, stored(entry), false);
            verifyAtEachSize(window, QStringLiteral("tickets_event_entry"),
                             {QStringLiteral("Agrega la entrada y su precio"), QStringLiteral("Agregar la entrada")});
            auto *detail = page(window, stored(meal), false);
            const TicketEvent e = stored(meal);
            detail->editProduct(e.products.first());
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_product_sheet"),
                             {QStringLiteral("Qué vendes"), QStringLiteral("Te cuesta"), QStringLiteral("Guardar")});
        }
        ApiService::instance().session().logout();
    }

    // Selling at the counter and handing out to a seller: the two pages with
    // a basket counted, and the sheets after a sale and a hand-over with the
    // send block (one event with payment lines, one without).
    void ticketSelling() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        call("POST", QStringLiteral("/api/payment-methods"), {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}});
        const qint64 id = call("POST", QStringLiteral("/api/ticket-events"),
                               {{"name", "Pollada pro fondos"}, {"kind", "comida"},
                                {"heldOn", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                                {"heldAtText", "12:00-16:00"}, {"location", "Local comunal de Surco"}, {"status", "active"}})
                              .json.value("id")
                              .toInteger();
        auto product = [&](const QString &name, const QString &kind, const QString &price, int quantity,
                           std::optional<qint64> parent = std::nullopt) {
            return call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                        {{"name", name}, {"kind", kind}, {"price", price}, {"cost", "0.00"}, {"quantity", quantity},
                         {"parentId", parent ? QJsonValue(*parent) : QJsonValue()}})
                .json.value("products")
                .toArray()
                .last()
                .toObject()
                .value("id")
                .toInteger();
        };
        const qint64 pollada = product("Pollada", "plato", "25.00", 120);
        product("Pachamanca", "plato", "30.00", 0);
        product("Gaseosa", "extra", "5.00", 0);
        product("Papas extra", "extra", "4.00", 40, pollada);
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(id), {{"productId", pollada}});
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body);
        const TicketEvent event = JsonReader(doc.root()).list<TicketEvent>("items").first();
        auto count = [](QWidget *page, int plate, int times) {
            for (int i = 0; i < times; ++i) {
                QTest::qWait(30);
                QTest::mouseClick(page->findChildren<QAbstractButton *>(QStringLiteral("platePlus")).at(plate),
                                  Qt::LeftButton);
            }
            QTest::qWait(60);
        };
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *sell = new TicketSellScreen(AppSession::api(), event);
            window.navigator()->push(sell);
            count(sell, 0, 2);
            QTest::mouseClick(sell->findChildren<QAbstractButton *>(QStringLiteral("extraAdd")).at(0), Qt::LeftButton);
            QTest::qWait(60);
            sell->setPaidInFull(false);
            verifyAtEachSize(window, QStringLiteral("tickets_sell"),
                             {QStringLiteral("Vender tickets"), QStringLiteral("Pollada"), QStringLiteral("Pagó todo"),
                              QStringLiteral("¿Cuánto te pagó?")});
            auto *assign = new TicketAssignScreen(AppSession::api(), event);
            window.navigator()->push(assign);
            count(assign, 0, 3);
            verifyAtEachSize(window, QStringLiteral("tickets_assign"),
                             {QStringLiteral("Entregar tickets"), QStringLiteral("Quién los va a vender"),
                              QStringLiteral("Entregar 3")});
        }
        const QJsonArray sold = call("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(id),
                                     {{"items", QJsonArray{QJsonObject{{"productId", pollada}, {"quantity", 3}}}},
                                      {"name", "Rosa Quispe"}, {"phone", "987 654 321"}})
                                    .json.value("tickets")
                                    .toArray();
        QList<Ticket> tickets;
        for (const QJsonValue &v : sold)
            tickets << Ticket::fromJson(JsonReader(JsonDocument::parse(QJsonDocument(v.toObject()).toJson()).root()));
        {
            Gallery::Window window;
            window.show(new QWidget);
            TicketSoldSheet::show(AppSession::api(), window.navigator()->currentPage(), event, tickets, "987 654 321",
                                  TicketSoldSheet::Order::AsSold, nullptr, {});
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_sold_sheet"),
                             {QStringLiteral("3 tickets vendidos"), QStringLiteral("Enviar los 3 tickets"),
                              QStringLiteral("Enviar por WhatsApp")});
            window.navigator()->pop();
            TicketEvent unpaid = event;
            unpaid.howToPay.clear();
            SheetOptions options;
            window.navigator()->showSheet(
                new TicketHandedSheet(AppSession::api(), unpaid, tickets, "Nilda Tavemo", "999 888 777", 75_money),
                nullptr, {}, options);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_handed_sheet"),
                             {QStringLiteral("Con Nilda Tavemo"), QStringLiteral("#1 – #3 · 3"),
                              QStringLiteral("Copiar el mensaje")});
        }
        ApiService::instance().session().logout();
    }

    // Fields stay under the pointer while the user types or clicks: a picture
    // before and one after, and every named field where it stood. The event
    // product sheet as "You make … on each" comes, the who-is-buying sheet as
    // its note goes, and the ticket sale page's plates after the first "+".
    void fieldsStayUnderThePointer() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        const qint64 id = call("POST", QStringLiteral("/api/ticket-events"),
                               {{"name", "Pollada pro fondos"},
                                {"kind", "comida"},
                                {"heldOn", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                                {"heldAtText", "12:00-16:00"},
                                {"status", "active"}})
                              .json.value("id")
                              .toInteger();
        for (const char *name : {"Pollada", "Gaseosa", "Anticucho", "Picarones", "Chicha", "Tamal", "Causa"})
            call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                 {{"name", name},
                  {"kind", name == QLatin1String("Gaseosa") ? "extra" : "plato"},
                  {"price", "5.00"},
                  {"cost", "0.00"},
                  {"quantity", 0}});
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        const TicketEvent event = JsonReader(
                                      JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body).root())
                                      .list<TicketEvent>("items")
                                      .first();
        const QSize size(1200, 800);
        auto stayed = [](const QMap<QString, QRect> &before, const QMap<QString, QRect> &after) {
            QVERIFY(!before.isEmpty());
            // A border drawn thicker round a chosen card is no move.
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QVERIFY2((after.value(it.key()).center() - it.value().center()).manhattanLength() <= 2,
                         qPrintable(QStringLiteral("%1 moved from %2,%3 to %4,%5")
                                        .arg(it.key())
                                        .arg(it.value().x())
                                        .arg(it.value().y())
                                        .arg(after.value(it.key()).x())
                                        .arg(after.value(it.key()).y())));
        };
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            TicketProductSheet::show(AppSession::api(), window.navigator()->currentPage(), event, std::nullopt,
                                     std::nullopt, nullptr, {});
            QTest::qWait(100);
            const QStringList fields{QStringLiteral("productCostField"), QStringLiteral("productQuantityField"),
                                     QStringLiteral("productSave")};
            verifyPicture(window.save(QStringLiteral("typing_product_before")), size);
            const auto before = Gallery::places(window.frame(), fields);
            QTest::keyClicks(window.navigator()->topRoute()->findChild<QLineEdit *>(QStringLiteral("productPrice")),
                             QStringLiteral("15"));
            QTest::qWait(100);
            verifyPicture(
                window.save(QStringLiteral("typing_product_after"), {QStringLiteral("Ganas S/15.00 por cada uno")}),
                size);
            stayed(before, Gallery::places(window.frame(), fields));
        }
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            SaleCustomerSheet::show(AppSession::api(), AppSession::session(), window.navigator()->currentPage(),
                                    QStringLiteral("Confirmar venta"), nullptr, {});
            QTest::qWait(300);
            const QStringList fields{QStringLiteral("saleCustomerFirstNameField"), QStringLiteral("saleCustomerRucField"),
                                     QStringLiteral("saleCustomerEmailField"), QStringLiteral("saleCustomerConfirm")};
            verifyPicture(window.save(QStringLiteral("typing_customer_before"),
                                      {QStringLiteral("Aún no tienes clientes guardados — se guardan solos al registrar una "
                                                      "venta.")}),
                          size);
            const auto before = Gallery::places(window.frame(), fields);
            QTest::keyClicks(window.navigator()->topRoute()->findChild<QLineEdit *>(QStringLiteral("saleCustomerName")),
                             QStringLiteral("Rosa Quispe"));
            QTest::qWait(600);
            verifyPicture(window.save(QStringLiteral("typing_customer_after")), size);
            stayed(before, Gallery::places(window.frame(), fields));
        }
        {
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *sell = new TicketSellScreen(AppSession::api(), event);
            window.navigator()->push(sell);
            QTest::qWait(100);
            // Scrolled down to the last plate, whose "+" is clicked twice on the same spot.
            sell->scrollArea()->verticalScrollBar()->setValue(sell->scrollArea()->verticalScrollBar()->maximum());
            QTest::qWait(60);
            const QString last = QStringLiteral("platePlus#%1").arg(event.products.size() - 2);
            const QStringList fields{QStringLiteral("platePlus")};
            verifyPicture(window.save(QStringLiteral("typing_sell_before")), size);
            const auto before = Gallery::places(window.frame(), fields);
            const QPoint spot = before.value(last).center();
            for (int i = 0; i < 2; ++i) {
                QWidget *under = window.frame()->childAt(spot);
                QVERIFY(under);
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.frame(), spot));
                QTest::qWait(60);
            }
            verifyPicture(window.save(QStringLiteral("typing_sell_after")), size);
            QCOMPARE(sell->findChildren<QLabel *>(QStringLiteral("plateCount")).constLast()->text(), QStringLiteral("2"));
            stayed(before, Gallery::places(window.frame(), fields));
        }
        ApiService::instance().session().logout();
    }

    // After the sale: a meal's ticket list with its figures and paper rows,
    // a purchase's sheet with one ticket (the full card) and with five
    // (tiles two across) and what they owe, the rows and cards in each of
    // their states, a raffle's board with numbers chosen, sold, handed out
    // and let in, and the door check's camera view and answers.
    void ticketDesk() {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("Parroquia San Juan"), QStringLiteral("PEN"));
        auto call = [&](const QByteArray &m, const QString &path, const QJsonObject &body = {}) {
            return server.call(m, path, body, account.token, account.bookId);
        };
        call("POST", QStringLiteral("/api/payment-methods"), {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}});
        auto event = [&](const QString &name, const QString &kind, const QString &hours, const QString &place) {
            return call("POST", QStringLiteral("/api/ticket-events"),
                        {{"name", name}, {"kind", kind}, {"heldOn", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                         {"heldAtText", hours}, {"location", place}, {"status", "active"}})
                .json.value("id")
                .toInteger();
        };
        auto plate = [&](qint64 id, const QString &name, const QString &price, int quantity) {
            return call("POST", QStringLiteral("/api/ticket-events/%1/products").arg(id),
                        {{"name", name}, {"kind", "plato"}, {"price", price}, {"cost", "0.00"}, {"quantity", quantity}})
                .json.value("products")
                .toArray()
                .last()
                .toObject()
                .value("id")
                .toInteger();
        };
        auto sell = [&](qint64 id, qint64 product, int n, const QString &name, std::optional<double> paid = std::nullopt) {
            QJsonObject body{{"items", QJsonArray{QJsonObject{{"productId", product}, {"quantity", n}}}},
                             {"name", name}, {"phone", "987 654 321"}};
            if (paid)
                body.insert("paid", *paid);
            return call("POST", QStringLiteral("/api/ticket-events/%1/tickets").arg(id), body).json.value("tickets").toArray();
        };
        const qint64 meal = event("Pollada pro fondos", "comida", "12:00-16:00", "Local comunal de Surco");
        const qint64 pollada = plate(meal, "Pollada", "25.00", 0);
        sell(meal, pollada, 5, "Rosa Quispe", 100);
        const QJsonArray juan = sell(meal, pollada, 1, "Juan Pérez");
        sell(meal, pollada, 2, "Carmen Huamán", 20);
        sell(meal, pollada, 1, "");
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/redeem").arg(meal),
             {{"code", juan.first().toObject().value("code")}});
        const qint64 raffle = event("Rifa de una bicicleta montañera", "rifa", "18:00", "Colegio San Martín de Porres");
        const qint64 bike = plate(raffle, "Bicicleta montañera", "5.00", 120);
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/print-sheet").arg(raffle), {{"productId", bike}});
        call("POST", QStringLiteral("/api/ticket-events/%1/tickets/assign").arg(raffle),
             {{"items", QJsonArray{QJsonObject{{"productId", bike}, {"quantity", 8}}}}, {"sellerName", "Nilda Tavemo"},
              {"sellerPhone", "999 888 777"}});
        QList<qint64> free;
        for (const QJsonValue &v : call("GET", QStringLiteral("/api/ticket-events/%1/tickets").arg(raffle)).json.value("items").toArray())
            if (v.toObject().value("status").toString() == u"available")
                free << v.toObject().value("id").toInteger();
        const QStringList buyers{"Rosa Quispe", "Juan Pérez", "Maximiliano Villanueva", "Ana", "Luis Paz", "Eva Luna"};
        for (int i = 0; i < buyers.size(); ++i)
            call("POST", QStringLiteral("/api/ticket-events/%1/tickets/mark-sold").arg(raffle),
                 {{"ticketIds", QJsonArray{free.at(i * 7 + 3), free.at(i * 7 + 4)}}, {"name", buyers.at(i)}, {"phone", ""}});
        const qint64 party = event("Fiesta de aniversario", "entrada", "21:00-23:30", "Club Regatas");
        const qint64 entry = plate(party, "Entrada general", "20.00", 0);
        const QJsonObject ana = sell(party, entry, 1, "Ana Rojas").first().toObject();

        QVERIFY(AppSession::signIn(server, account.email, account.password));
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        QVERIFY(r && r->ok());
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        auto stored = [&](qint64 id) {
            const JsonDocument doc = JsonDocument::parse(call("GET", QStringLiteral("/api/ticket-events")).body);
            for (const TicketEvent &e : JsonReader(doc.root()).list<TicketEvent>("items"))
                if (e.id == id)
                    return e;
            return TicketEvent{};
        };
        auto settled = [](auto *screen) {
            awaitState([screen] { return !screen->isLoading(); }, 400);
        };
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *list = new TicketListScreen(AppSession::api(), stored(meal), pollada);
            window.navigator()->push(list);
            settled(list);
            verifyAtEachSize(window, QStringLiteral("tickets_list"),
                             {QStringLiteral("Tickets"), QStringLiteral("POR COBRAR"), QStringLiteral("Rosa Quispe"),
                              QStringLiteral("debe S/25.00")});
            QList<Ticket> rosa, juanTicket;
            for (const QList<Ticket> &p : list->purchases()) {
                if (p.first().holderName == u"Rosa Quispe")
                    rosa = p;
                if (p.first().holderName == u"Juan Pérez")
                    juanTicket = p;
            }
            // A row hands its purchase over lowest number first.
            auto byNumber = [](const Ticket &a, const Ticket &b) { return a.number < b.number; };
            std::sort(rosa.begin(), rosa.end(), byNumber);
            list->openPurchase(rosa);
            QTest::qWait(500);
            verifyAtEachSize(window, QStringLiteral("tickets_purchase_sheet"),
                             {QStringLiteral("5 tickets"), QStringLiteral("Registrar abono"),
                              QStringLiteral("Enviar los 5 tickets")});
            window.navigator()->pop();
            QTest::qWait(100);
            list->openPurchase(juanTicket);
            QTest::qWait(500);
            verifyAtEachSize(window, QStringLiteral("tickets_purchase_sheet_one"),
                             {QStringLiteral("POLLADA PRO FONDOS"), QStringLiteral("Juan Pérez"), QStringLiteral("Entregado")});
            window.navigator()->pop();
            QTest::qWait(100);
            // The amount dialog over the list.
            AskAmountDialog::ask(list, 25_money, QStringLiteral("PEN"), nullptr, {});
            QTest::qWait(100);
            verifyAtEachSize(
                window, QStringLiteral("tickets_ask_amount"),
                {QStringLiteral("Deben %1 de esta compra.").arg(moneyInText(25)), QStringLiteral("Registrar abono")});
        }
        {
            // Every state of a row and a card, on tickets made here.
            TicketEvent e = stored(meal);
            auto make = [](qint64 n, const QString &status, const QString &holder, double paid) {
                Ticket t;
                t.id = n;
                t.number = n;
                t.code = QStringLiteral("k7Qx%1Zp2").arg(n);
                t.status = status;
                t.price = 25_money;
                t.paid = Cents(amountCents(paid));
                t.productName = QStringLiteral("Pollada");
                if (!holder.isEmpty())
                    t.holderName = holder;
                t.saleId = n < 10 ? std::optional<qint64>(1) : std::nullopt;
                return t;
            };
            Ticket seller = make(31, "assigned", "", 0);
            seller.sellerName = QStringLiteral("Nilda Tavemo");
            Ticket extras = make(12, "issued", "Luis Paz", 30);
            extras.what = QStringLiteral("Pollada + Gaseosa + Papas extra");
            extras.price = 34_money;
            extras.soldBy = QStringLiteral("Carmen");
            const QList<QList<Ticket>> purchases{
                {make(41, "available", "", 0), make(42, "available", "", 0), make(43, "available", "", 0)},
                {make(3, "issued", "Rosa Quispe", 25), make(4, "issued", "Rosa Quispe", 10), make(8, "issued", "Rosa Quispe", 25)},
                {extras},
                {make(20, "redeemed", "Juan Pérez", 25)},
                {seller},
                {make(22, "refunded", "Eva Luna", 0)},
                {make(23, "issued", "", 25)}};
            auto *rows = new Page(QStringLiteral("Tickets"));
            rows->body()->setSpacing(10);
            for (const QList<Ticket> &p : purchases)
                rows->body()->addWidget(new TicketPurchaseRow(p, e, {}, rows));
            rows->body()->addStretch(1);
            Gallery::Window window;
            window.show(rows);
            verifyAtEachSize(window, QStringLiteral("tickets_rows"),
                             {QStringLiteral("Sin vender"), QStringLiteral("Por entregar"), QStringLiteral("Entregado"),
                              QStringLiteral("Con Nilda Tavemo"), QStringLiteral("Devuelto"), QStringLiteral("Sin nombre"),
                              QStringLiteral("debe S/15.00"), QStringLiteral("Vendió Carmen")});
            auto *cards = new Page(QStringLiteral("Tickets"));
            auto *grid = new CardGrid(cards);
            grid->setSpacing(12);
            grid->followWidth(cards);
            QList<QWidget *> shownCards;
            for (const Ticket &t : {extras, make(20, "redeemed", "Juan Pérez", 25), seller, make(22, "refunded", "Eva Luna", 0)})
                shownCards << new TicketCard(t, e, grid);
            grid->setCards(shownCards);
            cards->body()->addWidget(grid);
            cards->body()->addStretch(1);
            window.show(cards);
            verifyAtEachSize(window, QStringLiteral("tickets_cards"), {QStringLiteral("debe S/4.00"), QStringLiteral("Entregado")});
        }
        {
            Gallery::Window window;
            window.show(new QWidget);
            auto *board = new TicketBoardScreen(AppSession::api(), stored(raffle), bike);
            window.navigator()->push(board);
            settled(board);
            call("POST", QStringLiteral("/api/ticket-events/%1/tickets/redeem").arg(raffle), {{"number", 11}});
            for (const Ticket &t : board->tickets())
                if (t.number == 30 || t.number == 31 || t.number == 45)
                    board->toggle(t.id);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_board"),
                             {QStringLiteral("Elige tu número"), QStringLiteral("3 números · Cobrar S/15.00")});
            board->sell();
            QTest::qWait(200);
            verifyAtEachSize(window, QStringLiteral("tickets_board_buyer"),
                             {QStringLiteral("¿A quién se lo vendiste?"), QStringLiteral("Marcar vendido y cobrar S/15.00")});
        }
        {
            CameraFeed::setStandIn(CameraFeed::StandIn::NoCamera);
            Gallery::Window window;
            window.show(new QWidget);
            auto *door = new TicketScanScreen(AppSession::api(), stored(party));
            window.navigator()->push(door);
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_door"),
                             {QStringLiteral("Entregar en la puerta"), QStringLiteral("Apunta al QR del ticket"),
                              QStringLiteral("Abrir imagen…")});
            const QString code = ana.value("code").toString();
            QVERIFY2(!code.isEmpty(), qPrintable(QJsonDocument(ana).toJson()));
            // The stand-in may first let idle connections of the pictures go.
            auto check = [door](const QString &scanned) {
                door->again();
                door->onScan({scanned});
                return QTest::qWaitFor([door] { return door->last().has_value(); }, 20000);
            };
            QVERIFY(check(code));
            verifyAtEachSize(window, QStringLiteral("tickets_door_let_in"),
                             {QStringLiteral("Puede entrar"), QStringLiteral("Ana Rojas"), QStringLiteral("Escanear otro")});
            QVERIFY(check(code));
            verifyAtEachSize(window, QStringLiteral("tickets_door_already"),
                             {QStringLiteral("Esta entrada ya se usó"), QStringLiteral("Ana Rojas")});
            QVERIFY(check(QStringLiteral("not-a-ticket")));
            verifyAtEachSize(window, QStringLiteral("tickets_door_unknown"), {QStringLiteral("Ese ticket no es de este evento")});
            // "Scan another" brings the card that says what to do without a camera back.
            door->again();
            QTest::qWait(100);
            verifyAtEachSize(window, QStringLiteral("tickets_door_again"),
                             {QStringLiteral("Esta pantalla necesita una cámara. Si esta computadora no tiene, escribe el "
                                             "número del ticket abajo.")});
            CameraFeed::setStandIn(CameraFeed::StandIn::None);
        }
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    void scanner() {
        CameraFeed::setStandIn(CameraFeed::StandIn::NoCamera);
        verifyPicture(Gallery::save(new BarcodeScannerScreen, QStringLiteral("scanner_no_camera")), Gallery::kPhone);
        {
            Gallery::Window window;
            window.show(new BarcodeScannerScreen);
            verifyAtEachSize(window, QStringLiteral("scanner_no_camera"),
                             {QStringLiteral("Escanear"), QStringLiteral("Usar este código"), QStringLiteral("Abrir imagen…")});
        }
        LocaleController::instance().setCode(QStringLiteral("en"));
        verifyPicture(Gallery::save(new BarcodeScannerScreen, QStringLiteral("scanner_no_camera_desktop_en"), Gallery::kDesktop),
                      Gallery::kDesktop);
        LocaleController::instance().setCode(QStringLiteral("es"));
        CameraFeed::setStandIn(CameraFeed::StandIn::Camera);
        // A packet on a counter, its label turned to the camera.
        QImage packet(1280, 720, QImage::Format_RGB32);
        {
            packet.fill(QColor(0x6B5B4B));
            QPainter p(&packet);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0xE9D8A6));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRect(290, 120, 700, 480), 24, 24);
            p.setBrush(Qt::white);
            p.drawRect(QRect(460, 270, 360, 180));
            const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(10).encode("775012345678", 340, 160);
            for (int y = 0; y < bits.height(); ++y)
                for (int x = 0; x < bits.width(); ++x)
                    if (bits.get(x, y))
                        packet.setPixel(470 + x, 280 + y, qRgb(0, 0, 0));
        }
        {
            Gallery::Window window;
            auto *screen = new BarcodeScannerScreen;
            screen->cameraView()->feed()->setDecoding({});
            window.show(screen);
            screen->cameraView()->feed()->feed(packet);
            verifyPicture(window.save(QStringLiteral("scanner_camera")), Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("scanner_camera"), {QStringLiteral("Escanear")});
        }
        {
            Gallery::Window window(Gallery::kDesktop);
            auto *screen = new CameraCaptureScreen({1600, 70});
            window.show(screen);
            screen->cameraView()->feed()->feed(packet);
            verifyPicture(window.save(QStringLiteral("camera_capture_desktop")), Gallery::kDesktop);
            verifyAtEachSize(window, QStringLiteral("camera_capture"), {QStringLiteral("Tomar una foto")});
        }
        CameraFeed::setStandIn(CameraFeed::StandIn::None);
    }

    // The about page with a full company card and a newer version named, at a desktop's size
    // and on a phone, and after a first load that failed.
    void about() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        auto write = [&server](const char *name, const QByteArray &json) {
            QFile file(QDir(server.dataDir()).filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(json);
        };
        const QJsonObject company{{QStringLiteral("name"), QStringLiteral("Norte Digital S.A.C.")},
                                  {QStringLiteral("ruc"), QStringLiteral("20601234567")},
                                  {QStringLiteral("ceo"), QStringLiteral("Lucía Ramos")},
                                  {QStringLiteral("phone"), QStringLiteral("+51 1 234 5678")},
                                  {QStringLiteral("email"), QStringLiteral("hola@norte.pe")},
                                  {QStringLiteral("address"), QStringLiteral("Miraflores, Lima")},
                                  {QStringLiteral("website"), QStringLiteral("https://norte.pe")}};
        write("about.json", QJsonDocument(QJsonObject{{QStringLiteral("company"), company}}).toJson());
        write("version.json", R"({"latest":"1.5.0"})");
        config::setBackendBaseUrlForTests(server.baseUrl());
        AboutScreen::setVersionLookup([] { return AboutScreen::InstalledVersion{QStringLiteral("1.4.2"), QStringLiteral("37")}; });
        const QSize desktop(1200, 800);
        for (const QSize size : {desktop, Gallery::kPhone}) {
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *screen = new AboutScreen(AppSession::api());
            window.navigator()->push(screen);
            QTRY_VERIFY(!screen->isLoading());
            const QString name = size == desktop ? QStringLiteral("about_desktop") : QStringLiteral("about_phone");
            verifyPicture(window.save(name, {QStringLiteral("QUIÉN LO HACE"), QStringLiteral("Norte Digital S.A.C.")}), size);
            if (size == desktop)
                verifyAtEachSize(window, QStringLiteral("about"));
        }
        AboutScreen::setVersionLookup([] { return std::optional<AboutScreen::InstalledVersion>(); });
        {
            Gallery::Window window(desktop);
            window.show(new QWidget);
            auto *screen = new AboutScreen(AppSession::api());
            window.navigator()->push(screen);
            QTRY_VERIFY(!screen->isLoading());
            verifyPicture(window.save(QStringLiteral("about_failed"), {QStringLiteral("Reintentar")}), desktop);
        }
        AboutScreen::setVersionLookup({});
        config::setBackendBaseUrlForTests({});
    }

    // The profile on a phone and in two panes (with a photo, the lock row and the audit tile of a
    // super administrator), as a plain member, and the two questions before the account goes.
    void profile() {
        ServerFixture server;
        QVERIFY(server.isRunning());
        const auto owner = server.signUp(QStringLiteral("Bodega Santa Rosa"), QStringLiteral("PEN"));
        QCOMPARE(server.call("PATCH", QStringLiteral("/api/profile"),
                             {{QStringLiteral("firstName"), QStringLiteral("Rosa")}, {QStringLiteral("lastName"), QStringLiteral("Quispe")}},
                             owner.token).status, 200);
        QImage photo(400, 400, QImage::Format_RGB32);
        photo.fill(QColor(0xC9, 0x8B, 0x5E));
        {
            QPainter p(&photo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x5A, 0x3A, 0x28));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(110, 70, 180, 200));
            p.drawEllipse(QRectF(50, 260, 300, 260));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        QCOMPARE(server.upload(QStringLiteral("/api/profile/photo"), {ServerFixture::Part{"photo", "me.png", png, "image/png"}},
                               owner.token).status, 200);
        QVERIFY(server.server().setSuperAdmin(owner.email, true));
        const auto member = server.signUp(QStringLiteral("Casa"), QStringLiteral("USD"));
        server.addMember(owner.bookId, member.userId, false);

        QTemporaryDir dir;
        ImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setBackend(server.baseUrl(), [] { return ApiService::instance().session().authHeaders(); });
        ImageCache::setShared(&cache);
        AccountRoutes::set(AccountRoutes::Target::AuditLog, [] { return new QWidget; });
        AppLock::instance().setProbe([] { return LockKind::Passcode; });
        const QSize desktop(1200, 800);
        auto show = [](Gallery::Window &window) {
            window.show(new QWidget);
            auto *screen = new ProfileScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            (void)QTest::qWaitFor([screen] { return screen->lockKind().has_value(); }, 5000);
            if (auto *picture = screen->findChild<RemoteImage *>(QStringLiteral("profilePhoto")))
                (void)QTest::qWaitFor([picture] { return picture->state() != RemoteImage::State::Loading; }, 5000);
            return screen;
        };
        QVERIFY(AppSession::signIn(server, owner.email, owner.password));
        ApiService::instance().session().setActiveIssueToTrack(owner.bookId);
        {
            Gallery::Window window;
            show(window);
            verifyPicture(window.save(QStringLiteral("profile_phone"), {QStringLiteral("Mi perfil"), QStringLiteral("Rosa Quispe")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("profile"));
        }
        {
            Gallery::Window window(desktop);
            ProfileScreen *screen = show(window);
            verifyPicture(window.save(QStringLiteral("profile_super_admin_desktop"),
                                      {QStringLiteral("Registro de auditoría"), QStringLiteral("Bloquear la app")}),
                          desktop);
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            verifyPicture(window.save(QStringLiteral("profile_super_admin_desktop_foot"), {QStringLiteral("Eliminar cuenta")}),
                          desktop);
            screen->confirmDeleteAccount();
            verifyPicture(window.save(QStringLiteral("profile_delete_word"), {QStringLiteral("¿Eliminar tu cuenta?")}), desktop);
            window.navigator()->pop();
            AccountDeleteDialogs::askCode(screen, owner.email, screen, [](std::optional<QString>) {});
            verifyPicture(window.save(QStringLiteral("profile_delete_code"), {QStringLiteral("Confirma con el código")}), desktop);
            window.navigator()->pop();
        }
        QVERIFY(AppSession::signIn(server, member.email, member.password));
        ApiService::instance().session().setActiveIssueToTrack(owner.bookId);
        AppLock::instance().setProbe([] { return LockKind::None; });
        LocaleController::instance().setCode(QStringLiteral("en"));
        {
            Gallery::Window window(desktop);
            show(window);
            verifyPicture(window.save(QStringLiteral("profile_member_desktop_en"), {QStringLiteral("Member"), QStringLiteral("My profile")}),
                          desktop);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        AccountRoutes::set(AccountRoutes::Target::AuditLog, {});
        ImageCache::setShared(nullptr);
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The invoices inbox: on a server that takes no mail, before the address
    // is made, and with invoices waiting and dealt with (a PDF, a picture, one
    // in dollars, one without an amount); the check sheet with its currency note.
    void inbox() {
        auto open = [](Gallery::Window &window) {
            window.show(new QWidget);
            auto *screen = new InboxScreen(AppSession::api(), AppSession::session());
            window.navigator()->push(screen);
            if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 8000))
                QTest::qFail("the picture's state never came", __FILE__, __LINE__);
            QTest::qWait(100);
            return screen;
        };
        {
            ServerFixture server;
            const auto account = server.signUp(QStringLiteral("Bodega Rosita"), QStringLiteral("PEN"));
            QVERIFY(AppSession::signIn(server, account.email, account.password));
            ApiService::instance().session().setActiveIssueToTrack(account.bookId);
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("inbox_no_domain"), {QStringLiteral("Aún no está disponible")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_no_domain"));
        }
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.mailDomain = QStringLiteral("facturas.tarvik.test");
        options.mailIntakeMs = 0;
        ServerFixture server(options);
        const auto account = server.signUp(QStringLiteral("Bodega Rosita"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        ImageCache::shared().setBackend(server.baseUrl(), [] { return AppSession::session().authHeaders(); });
        {
            Gallery::Window window;
            open(window);
            verifyPicture(window.save(QStringLiteral("inbox_no_address"),
                                      {QStringLiteral("Recibe tus facturas por correo"), QStringLiteral("Crear mi dirección")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_no_address"));
        }
        const QString address = server.call("POST", QStringLiteral("/api/inbox/address"), {}, account.token, account.bookId)
                                    .json.value(QStringLiteral("address"))
                                    .toString();
        auto drop = [&](const QString &name, const QByteArray &from, const QByteArray &subject, const QString &text,
                        const QByteArray &fileName = {}, const QByteArray &type = {}, const QByteArray &bytes = {}) {
            QByteArray m = "From: " + from + "\r\nTo: " + address.toUtf8() + "\r\nSubject: " + subject + "\r\n";
            if (fileName.isEmpty())
                m += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text.toUtf8() + "\r\n";
            else
                m += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                     text.toUtf8() + "\r\n--b\r\nContent-Type: " + type + "\r\nContent-Disposition: attachment; filename=\"" +
                     fileName + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + bytes.toBase64() + "\r\n--b--\r\n";
            QFile f(server.dataDir() + QStringLiteral("/inbound/") + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m);
        };
        drop(QStringLiteral("1.eml"), "Luz del Sur <recibos@luzdelsur.example>", "Recibo de luz diciembre",
             QStringLiteral("Total a pagar: S/ 186.40\nVence el 28."));
        drop(QStringLiteral("2.eml"), "Distribuidora Norte <ventas@dnorte.example>", "Fw: Factura F001-2231",
             QStringLiteral("Te reenvío la factura de las bebidas."), "F001-2231.pdf", "application/pdf",
             pdfOf({QStringLiteral("DISTRIBUIDORA NORTE SAC"), QStringLiteral("FACTURA ELECTRONICA F001-2231"),
                    QStringLiteral("GASEOSAS 24 UND        96.00"), QStringLiteral("TOTAL A PAGAR S/      96.00")}));
        drop(QStringLiteral("3.eml"), "billing@cloudhost.example", "Your invoice", QStringLiteral("Amount due: USD 120.00"));
        drop(QStringLiteral("4.eml"), "Panadería Sol <pedidos@pansol.example>", "Pedido de la semana",
             QStringLiteral("Adjunto la foto de la boleta."), "boleta.png", "image/png",
             pngOf(receiptImage({QStringLiteral("PANADERIA SOL"), QStringLiteral("PAN FRANCES 40 UND"),
                                 QStringLiteral("TOTAL S/ 24.00")})));
        drop(QStringLiteral("5.eml"), "ofertas@tienda.example", "Ofertas de temporada", QStringLiteral("Mira lo nuevo."));
        drop(QStringLiteral("6.eml"), "Agua Pura <cobros@aguapura.example>", "Bidones noviembre",
             QStringLiteral("Total a pagar S/ 40.00"));
        const QJsonArray documents = server.call("GET", QStringLiteral("/api/inbox"), {}, account.token, account.bookId)
                                         .json.value(QStringLiteral("documents"))
                                         .toArray();
        QCOMPARE(documents.size(), 6);
        qint64 offers = 0, water = 0, dollars = 0;
        for (const QJsonValue &d : documents) {
            const QString subject = d.toObject().value(QStringLiteral("subject")).toString();
            const qint64 id = d.toObject().value(QStringLiteral("id")).toInteger();
            if (subject == u"Ofertas de temporada")
                offers = id;
            else if (subject == u"Bidones noviembre")
                water = id;
            else if (subject == u"Your invoice")
                dollars = id;
        }
        server.call("POST", QStringLiteral("/api/inbox/%1/reject").arg(offers), {}, account.token, account.bookId);
        server.call("POST", QStringLiteral("/api/inbox/%1/accept").arg(water),
                    {{QStringLiteral("type"), QStringLiteral("expense")}, {QStringLiteral("amount"), 40},
                     {QStringLiteral("description"), QStringLiteral("Bidones")}},
                    account.token, account.bookId);
        {
            Gallery::Window window;
            InboxScreen *screen = open(window);
            QTest::qWait(300); // the picture's preview
            verifyPicture(window.save(QStringLiteral("inbox_waiting"),
                                      {QStringLiteral("4 facturas esperando"), QStringLiteral("Tu dirección para facturas")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_waiting"));
            QScrollBar *scroll = screen->listBody()->scrollArea()->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            verifyPicture(window.save(QStringLiteral("inbox_settled"), {QStringLiteral("Ya revisadas")}), Gallery::kPhone);
            scroll->setValue(0);
            InboxDocument inDollars;
            // inbox() answers a copy: a loop over a member of it would read it once it is gone.
            const std::optional<Inbox> inbox = screen->inbox();
            QVERIFY(inbox);
            for (const InboxDocument &d : inbox->documents)
                if (d.id == dollars)
                    inDollars = d;
            InboxAcceptSheet::show(screen, inDollars, QStringLiteral("PEN"), screen, {});
            verifyPicture(window.save(QStringLiteral("inbox_accept_sheet"),
                                      {QStringLiteral("Revisa antes de registrar"), QStringLiteral("Registrar")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("inbox_accept_sheet"));
        }
        {
            // As a laptop's window shows it.
            const QSize laptop(1200, 800);
            Gallery::Window window(laptop);
            InboxScreen *screen = open(window);
            QTest::qWait(300);
            verifyPicture(window.save(QStringLiteral("inbox_waiting_laptop"), {QStringLiteral("4 facturas esperando")}), laptop);
            InboxAcceptSheet::show(screen, screen->inbox()->pending().first(), QStringLiteral("PEN"), screen, {});
            verifyPicture(window.save(QStringLiteral("inbox_accept_sheet_laptop"), {QStringLiteral("Revisa antes de registrar")}),
                          laptop);
        }
        ImageCache::shared().setBackend({}, {});
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }

    // The tour's ten pages at a desktop's size, in Spanish with the green
    // palette and in English with the purple one, and a short window that
    // scrolls the page.
    void tour() {
        const QSize size(1200, 800);
        const QList<std::pair<QString, QString>> looks{{QStringLiteral("es"), QStringLiteral("green")},
                                                       {QStringLiteral("en"), QStringLiteral("purple")}};
        for (const auto &[language, palette] : looks) {
            LocaleController::instance().setCode(language);
            Theme::instance().applyPalette(palette);
            Gallery::Window window(size);
            window.show(new QWidget);
            auto *tour = new WalkthroughScreen;
            window.navigator()->push(tour);
            for (int i = 0; i < WalkthroughScreen::kStepCount; ++i) {
                tour->pager()->setPosition(i);
                const QString counter = (language == QStringLiteral("es") ? QStringLiteral("%1 de 10") : QStringLiteral("%1 of 10")).arg(i + 1);
                verifyPicture(window.save(QStringLiteral("tour_%1_%2_%3").arg(i + 1, 2, 10, QLatin1Char('0')).arg(language, palette),
                                          {counter}),
                              size);
            }
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        Theme::instance().applyPalette(QStringLiteral("green"));
        const QSize low(1000, 520);
        Gallery::Window window(low);
        window.show(new QWidget);
        auto *tour = new WalkthroughScreen;
        window.navigator()->push(tour);
        tour->pager()->setPosition(2);
        verifyPicture(window.save(QStringLiteral("tour_short"), {QStringLiteral("3 de 10")}), low);
        verifyAtEachSize(window, QStringLiteral("tour"));
    }
};

TARVIK_TEST_MAIN_SHARDED(TestGallery)
#include "tst_gallery.moc"

