// Pictures of the control kit, states, sheets, dialogs and toasts in both palettes, the shell's
// lock and banner, and the share sheets, written to the gallery folder so their look can be checked
// by eye.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/gallery_case.h"
#include "support/gallery_kit.h"
#include "support/server_fixture.h"
#include "support/test_shard.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/money.h"
#include "core/preferences.h"
#include "core/private_files.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "platform/device_location.h"
#include "platform/speech_recognizer.h"
#include "screens/share/share_target_sheet.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/lock_gate.h"
#include "shell/offline_banner.h"
#include "shell/start_notices.h"
#include "shell/update_available_dialog.h"
#include "ui/activity_book.h"
#include "ui/address_field.h"
#include "ui/app_frame.h"
#include "ui/catalog_photo_field.h"
#include "ui/catalog_thumb.h"
#include "ui/confirm_dialog.h"
#include "ui/dictate_button.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/chip_bar.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_row.h"
#include "ui/kit/page.h"
#include "ui/kit/section_header.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/location_picker_sheet.h"
#include "ui/options_sheet.h"
#include "ui/reading_notice.h"
#include "ui/search_sort_bar.h"
#include "ui/share_sheet.h"
#include "ui/show_more_footer.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Every kit control on one page, the way a screen would put them together.
QWidget *kitSamplePage() {
    // The page is made without a parent, so the caller has to hand it on to a window or to
    // Gallery::save.
    auto *page = new Page(QStringLiteral("Tienda Rosa"));
    // addAction gives back the new button, so the badge can be set on it directly; the second
    // action stays without one for comparison.
    page->appBar()->addAction(QStringLiteral("notifications"), QStringLiteral("Pendientes"), QStringLiteral("bell"))
        ->setBadge(5);
    page->appBar()->addAction(QStringLiteral("more_vert"), QStringLiteral("Cuenta"), QStringLiteral("account"));
    QVBoxLayout *body = page->body();

    auto *balance = new Card;
    balance->body()->addWidget(new TextLabel(QStringLiteral("Saldo total"), TextStyle::BodyStrong, ColorRole::Muted));
    // The sample figures agree with each other: 15200 income less 2359.5 expense is the 12840.5
    // shown as the balance.
    balance->body()->addWidget(new TextLabel(money(12840.5, QStringLiteral("PEN")), TextStyle::Display));
    auto *pills = new QHBoxLayout;
    // The sign is written as text in front of a positive amount, both here and in the rows below,
    // and the colour role repeats its meaning.
    pills->addWidget(new TextLabel(QStringLiteral("+") + money(15200), TextStyle::BodyStrong, ColorRole::Income));
    pills->addWidget(new TextLabel(QStringLiteral("-") + money(2359.5), TextStyle::BodyStrong, ColorRole::Expense));
    balance->body()->addLayout(pills);
    body->addWidget(balance);

    auto *filter = new SegmentedControl({QStringLiteral("Todos"), QStringLiteral("Ingresos"), QStringLiteral("Gastos")});
    // An object name lets a test find this control on the finished page with findChild.
    filter->setObjectName(QStringLiteral("filter"));
    body->addWidget(filter);
    auto *chips = new ChipBar({QStringLiteral("Hoy"), QStringLiteral("Semana"), QStringLiteral("Mes")});
    // Indexes count from zero, so this selects "Semana" and shows a chosen chip that is not the
    // first.
    chips->setCurrentIndex(1);
    body->addWidget(chips);

    body->addWidget(new SectionHeader(QStringLiteral("Hoy")));
    auto *sale = new ListRow(QStringLiteral("Venta mostrador"));
    // The icon takes the strong colour and its background the matching tint. The sale uses the
    // income pair and the rent the expense pair, so both can be compared in a single picture.
    sale->setLeading(QStringLiteral("point_of_sale"), ColorRole::Income, ColorRole::IncomeTint);
    sale->setSubtitle(QStringLiteral("Ventas · 10:24"));
    sale->setTrailing(QStringLiteral("+") + money(320), ColorRole::Income);
    body->addWidget(sale);
    auto *rent = new ListRow(QStringLiteral("Alquiler del local"));
    rent->setLeading(QStringLiteral("receipt_long"), ColorRole::Expense, ColorRole::ExpenseTint);
    rent->setSubtitle(QStringLiteral("Gastos fijos · 09:00"));
    rent->setTrailing(QStringLiteral("-") + money(1500), ColorRole::Expense);
    // Just this row gets the chevron, so the picture shows a row with it and one without it.
    rent->setChevron(true);
    body->addWidget(rent);

    auto *email = new TextField(QStringLiteral("Correo electrónico"));
    email->setLeadingIcon(QStringLiteral("mail_outline"));
    email->setPlaceholder(QStringLiteral("tu@correo.com"));
    // A helper in the income colour reads as good news, while the password field below shows the
    // error look.
    email->setHelper(QStringLiteral("Correo disponible"), ColorRole::Income);
    body->addWidget(email);
    auto *password = new TextField(QStringLiteral("Contraseña"));
    password->setLeadingIcon(QStringLiteral("lock"));
    password->setPassword(true);
    password->setText(QStringLiteral("abc"));
    // The message is set by hand and fits the three letters typed above; nothing on this page
    // checks the length.
    password->setError(QStringLiteral("Al menos 6 caracteres"));
    body->addWidget(password);

    // From here on the button kinds follow one another: gradient, primary with an icon, primary
    // while busy, outline, and then a row of smaller ones.
    body->addWidget(new Button(QStringLiteral("Iniciar sesión"), Button::Kind::Gradient));
    auto *save = new Button(QStringLiteral("Guardar"), Button::Kind::Primary);
    save->setIconName(QStringLiteral("check"));
    body->addWidget(save);
    auto *busy = new Button(QStringLiteral("Guardando"), Button::Kind::Primary);
    // Pictures the button as it looks while work is running; no work is started here and nothing
    // ends the busy state.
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
    // The stretch takes up the free width, which keeps the first two buttons on the left and
    // pushes the red one to the right edge.
    row->addStretch();
    auto *remove = new Button(QStringLiteral("Eliminar"), Button::Kind::Danger);
    remove->setCompact(true);
    // With Maximum the button is not made wider than its size hint, so it stays as wide as its
    // label needs.
    remove->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(remove);
    body->addLayout(row);
    return page;
}

// An empty state and an error state on one page. The empty state gets its icon, title and message
// here, while the error state gets just a message: the title and the retry button that states()
// and english() expect come from the control itself, and so follow the language.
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

// The rows for the options sheet, given by position, so the order of the fields matters: icon,
// title, subtitle, value and two flags. The report is the one row with a subtitle, and signing out
// is the one with both flags turned round, so the sheet shows its plain and its special rows
// together.
QList<SheetOption> moreOptions() {
    return {
        {QStringLiteral("groups"), QStringLiteral("Clientes"), {}, QStringLiteral("customers"), false, true},
        {QStringLiteral("category"), QStringLiteral("Categorías"), {}, QStringLiteral("categories"), false, true},
        {QStringLiteral("picture_as_pdf"), QStringLiteral("Reporte"), QStringLiteral("PDF del mes"),
         QStringLiteral("report"), false, true},
        {QStringLiteral("logout"), QStringLiteral("Cerrar sesión"), {}, QStringLiteral("signOut"), true, false},
    };
}

// A recogniser that is always there, so the dictation pills can be pictured.
class PictureRecognizer : public SpeechRecognizer {
public:
    // Reports success at once, within the call, so the button already knows that dictation is
    // available when the picture is taken.
    void initialize(std::function<void(bool)> done) override { done(true); }
    // Starts nothing and calls nobody back: no words arrive, and the text in the field stays as it
    // was set.
    void listen(const ListenOptions &, ResultFn) override {}
    // The callback may be empty, and calling an empty std::function would throw.
    void stop(std::function<void()> done) override {
        if (done)
            done();
    }
};

// Fills in just what tells the sample covers apart, the id and the colour, and leaves the rest at
// its defaults. An empty colour makes a book for which no colour was chosen.
IssueToTrack coverBook(qint64 id, const QString &themeColor) {
    IssueToTrack book;
    book.id = id;
    book.themeColor = themeColor;
    return book;
}

// The shared list widgets as a list screen puts them together: covers, the
// search bar, thumbnails and actions, the photo field, dictation and the footer.
QWidget *sharedWidgetsPage(SpeechRecognizer *recognizer, const QString &photo) {
    // The recogniser is kept by the dictation button as a raw pointer, so it must live as long as
    // the page. The photo is a path to a file the caller has already written.
    auto *page = new Page(QStringLiteral("Productos"));
    QVBoxLayout *body = page->body();

    auto *covers = new QHBoxLayout;
    // The covers differ in colour, in size and in the last flag, and two of them have no colour of
    // their own, so the variants stand side by side.
    covers->addWidget(new ActivityBook(coverBook(1, QStringLiteral("blue")), {52, 62}, true));
    covers->addWidget(new ActivityBook(coverBook(2, QStringLiteral("pink")), {52, 62}, false));
    covers->addWidget(new ActivityBook(coverBook(12, QString()), {52, 62}, false));
    covers->addWidget(new ActivityBook(coverBook(3, QString()), {38, 46}, true));
    covers->addWidget(new ActivityBook(coverBook(4, QStringLiteral("yellow")), {30, 36}, false));
    covers->addStretch();
    body->addLayout(covers);

    auto *bar = new SearchSortBar(QStringLiteral("Buscar productos"));
    // One bar with text typed in and one empty, so that both looks of the search field are in the
    // picture.
    bar->edit()->setText(QStringLiteral("pan"));
    // The index picks the label from the list, so 1 chooses "Nombre" here, while the second bar's
    // 0 chooses "Recientes".
    bar->setSortLabels({QStringLiteral("Recientes"), QStringLiteral("Nombre")}, 1, {}, QStringLiteral("Ordenar"));
    body->addWidget(bar);
    auto *plain = new SearchSortBar(QStringLiteral("Buscar clientes"));
    plain->setSortLabels({QStringLiteral("Recientes"), QStringLiteral("Nombre")}, 0, {});
    body->addWidget(plain);

    auto *thumbs = new QHBoxLayout;
    // None of these has an image, so the thumbnail has just the name to work from. The names try
    // two words, a word with digits, a single letter and a first letter with an accent.
    for (const QString &name : {QStringLiteral("Pan dulce"), QStringLiteral("Agua 500ml"), QStringLiteral("x"),
                                QStringLiteral("Émpanada")})
        thumbs->addWidget(new CatalogThumb(std::nullopt, name));
    thumbs->addStretch();
    body->addLayout(thumbs);
    auto *actions = new QHBoxLayout;
    auto *cart = new LabelledAction(QStringLiteral("shopping_cart"), QStringLiteral("Carrito"), 56);
    // A one-digit badge here and the three-digit 120 below show how the badge copes with a short
    // and a long number.
    cart->setBadge(3);
    actions->addWidget(cart);
    auto *orders = new LabelledAction(QStringLiteral("receipt_long"), QStringLiteral("Pedidos"), 56);
    orders->setBadge(120);
    actions->addWidget(orders);
    // The longest label of the three, with a slightly larger size than its neighbours.
    actions->addWidget(new LabelledAction(QStringLiteral("qr_code_scanner"), QStringLiteral("Escanear código"), 58));
    actions->addStretch();
    body->addLayout(actions);

    // The field as it looks before a photo has been chosen, against the filled one that follows.
    auto *emptyPhoto = new CatalogPhotoField;
    body->addWidget(emptyPhoto);
    auto *localPhoto = new CatalogPhotoField;
    localPhoto->setLocalPath(photo);
    // The handler does nothing, but setting one tells the field that its photo can be removed.
    localPhoto->setOnRemove([] {});
    // Gives the filled field a purple accent, where the empty one above keeps its default.
    localPhoto->setAccent(themeColor(ColorRole::AccentPurple));
    body->addWidget(localPhoto);

    auto *brief = new QPlainTextEdit(QStringLiteral("Cotización para 40 invitados"));
    // A fixed height keeps the text box from taking the free space of the page.
    brief->setFixedHeight(64);
    body->addWidget(brief);
    // Takes the recogniser from the caller in place of the device's own, so the pill shows on a
    // machine without a microphone or speech service.
    body->addWidget(new DictateButton(brief, true, nullptr, recognizer));

    // Ten rows shown out of eleven, which is the "10 de 11" that sharedWidgets() looks for.
    body->addWidget(new ShowMoreFooter(10, 11));
    return page;
}

// A delivery form with the address field showing its suggestions and, below,
// one showing the location error.
QWidget *addressPage() {
    // Both fields get their answers from objects made here, so neither the network nor the
    // device's location is asked.
    auto *page = new Page(QStringLiteral("Entrega"));
    PlaceLookups lookups;
    // Answers at once and ignores what was typed, so whatever text is entered brings the same
    // three places.
    lookups.suggest = [](const QString &, const QString &, std::optional<GeoPoint>, QObject *,
                         std::function<void(const QList<PlaceSuggestion> &)> done) {
        // The second place has no short title and no second line, while its neighbours have both.
        // Its full address must therefore stand in for the title, and sharedWidgets() expects to
        // see it in the picture.
        done({{QStringLiteral("1"), QStringLiteral("Av. José Larco 345, Miraflores"), QStringLiteral("Av. José Larco 345"),
               QStringLiteral("Miraflores, Lima, Perú")},
              {QStringLiteral("2"), QStringLiteral("Av. José Larco 1150, Miraflores"), std::nullopt, QString()},
              {QStringLiteral("3"), QStringLiteral("Jr. Larco 12, Barranco"), QStringLiteral("Jr. Larco 12"),
               QStringLiteral("Barranco, Lima, Perú")}});
    };
    auto *field = new AddressField(QStringLiteral("Dirección de entrega"), QStringLiteral("Calle, número, distrito"),
                                   lookups);
    // sharedWidgets() finds the field by this name, which it needs because the page holds two
    // address fields.
    field->setObjectName(QStringLiteral("deliveryAddress"));
    page->body()->addWidget(field);
    // Static because the field keeps a pointer to it and the page lives on after this function
    // returns; a plain local would leave that pointer dangling.
    static class : public DeviceLocation {
    public:
        // Answers within the call: no position, and the reason that location services are switched
        // off.
        void currentPosition(QObject *, Done done) override { done({std::nullopt, Failure::ServicesOff}); }
    } noLocation;
    // The lookups are empty here, so this field offers no suggestions and shows just the location
    // error.
    auto *other = new AddressField(QStringLiteral("Lugar del evento"), QStringLiteral("Dirección"), PlaceLookups{},
                                   nullptr, &noLocation);
    other->setText(QStringLiteral("Parque Kennedy"));
    // Stands for a press on the location button. As the answer comes at once, the error is already
    // set when the page is returned, and it reads "Prende la ubicación" in the picture.
    other->useMyLocation();
    page->body()->addWidget(other);
    page->body()->addStretch();
    return page;
}

} // namespace

// Each slot builds its own page or window, saves pictures and checks them, so slots do not need to
// run in a certain order. What they share is process-wide: the palette, which cleanup() resets,
// and the language, which a slot that switches to English sets back to Spanish at its end. Slots
// with a _data partner run once for each row, and there the row's tag or value becomes part of the
// file name wherever a picture must not overwrite another.
class TestGalleryKit : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first slot, ahead of the _data functions too.
    void initTestCase() { GalleryCase::start(); }
    // Runs after each data row as well, so a row that applies purple or red hands the default
    // palette to the next one.
    void cleanup() { GalleryCase::resetPalette(); }

    // The kit on a phone and on a desktop window, in two palettes.
    void kit_data() {
        // The column types must match the QFETCH lines in kit(), or the test stops there.
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        // The tag is also the picture's file name, so it has to be unique and usable as one.
        QTest::newRow("kit_phone_green") << QStringLiteral("green") << Gallery::kPhone;
        QTest::newRow("kit_phone_purple") << QStringLiteral("purple") << Gallery::kPhone;
        QTest::newRow("kit_desktop_blue") << QStringLiteral("blue") << Gallery::kDesktop;
    }

    void kit() {
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        // Applied before the page is built, so the controls read the right colours when they are
        // made.
        Theme::instance().applyPalette(palette);
        // The tag of the running row names the file, so a new row gets its own picture without a
        // change here.
        verifyPicture(Gallery::save(kitSamplePage(), QString::fromLatin1(QTest::currentDataTag()), size,
                                    {QStringLiteral("Saldo total"), QStringLiteral("Venta mostrador"),
                                     QStringLiteral("Alquiler del local")}),
                      size);
    }

    // Each control of the kit in its variants, one picture per control.
    void kitWidgets_data() {
        QTest::addColumn<QString>("name");
        // The names come from the gallery's own list, so a control added there gets a row here by
        // itself. newRow copies its tag, so the temporary made by qPrintable may go at the end of
        // the line.
        for (const QString &name : Gallery::kitWidgetNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    void kitWidgets() {
        QFETCH(QString, name);
        // One control with its variants fills less than a full screen, so this size is given
        // directly and used both for drawing and for checking.
        const QSize size(390, 700);
        verifyPicture(Gallery::save(Gallery::kitWidgetPage(name), name, size), size);
    }

    // Empty and error states of a list.
    void states() {
        // The last two texts are not set by statesPage(): they are the error state's own title and
        // button.
        verifyPicture(Gallery::save(statesPage(), QStringLiteral("states_phone"), Gallery::kPhone,
                                    {QStringLiteral("Aún no hay transacciones"),
                                     QStringLiteral("No se pudieron cargar tus datos"), QStringLiteral("Reintentar")}),
                      Gallery::kPhone);
    }

    // A bottom sheet and a confirmation over a page, in green and in red.
    void overlays_data() {
        // One column is enough: the size is the same for both rows, and the green one adds the
        // further sizes itself.
        QTest::addColumn<QString>("palette");
        QTest::newRow("green") << QStringLiteral("green");
        QTest::newRow("red") << QStringLiteral("red");
    }

    void overlays() {
        QFETCH(QString, palette);
        // Must come before the page and the sheet are made, so that both are drawn in this
        // palette.
        Theme::instance().applyPalette(palette);
        Gallery::Window window;
        window.show(kitSamplePage());
        // No receiver and no callback are given, because no row is chosen: the sheet is opened to
        // be looked at.
        OptionsSheet::pick(window.navigator()->currentPage(), QStringLiteral("Más opciones"), moreOptions(), nullptr, {});
        // The title was passed as "Más opciones"; the sheet shows it in capitals, so the expected
        // text is in capitals too.
        Gallery::verify(window.save(QStringLiteral("sheet_options_") + palette,
                                    {QStringLiteral("MÁS OPCIONES"), QStringLiteral("Cerrar sesión")}));
        // The name for the size pictures has no palette in it, so a second row would write over
        // the first one's files. Green alone takes them, here and for the dialog below.
        if (palette == u"green")
            verifyAtEachSize(window, QStringLiteral("sheet_options"));
        // The sheet has to go before the dialog opens, or the dialog would be pictured over both.
        window.navigator()->pop();
        // Title, message and the label of the confirming button are given. "Cancelar", expected
        // below, is not among them and so comes from the dialog itself.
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
        // The row's value is used twice, as the language to switch to and as the end of the file
        // name.
        QTest::addColumn<QString>("language");
        QTest::newRow("es") << QStringLiteral("es");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void storeNotice() {
        QFETCH(QString, language);
        // A folder for this run alone, removed with everything in it when the slot ends, so no
        // real settings are touched.
        QTemporaryDir dir;
        {
            // The inner block closes the file before Preferences opens it; otherwise part of the
            // content could still be in the buffer.
            QFile f(dir.filePath(QStringLiteral("preferences.sqlite")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 14 characters repeated 100 times give 1400 bytes. They do not begin with the header
            // of an SQLite file, so the store cannot be opened as a database.
            f.write(QByteArray("not a database").repeated(100));
        }
        Preferences prefs(dir.path());
        // Makes sure that the damaged file was noticed and moved aside; without that there would
        // be no notice to picture.
        QCOMPARE(prefs.health(), Preferences::Health::SetAside);
        // Set before the notice is made, because its title and message are built as finished texts
        // in the current language.
        LocaleController::instance().setCode(language);
        const StartNotices::StoreNotice notice = StartNotices::storeNotice(prefs);
        Gallery::Window window;
        window.show(statesPage());
        ConfirmOptions options;
        options.title = notice.title;
        options.message = notice.message;
        // Marks the dialog as a message to be read and not as a question to be decided.
        options.notice = true;
        ConfirmDialog::ask(window.navigator()->currentPage(), options, nullptr, {});
        // The title is taken from the notice, so the check follows its wording in both languages.
        // The second text is the start of the name given to the damaged file, which the message
        // has to tell the user.
        verifyPicture(window.save(QStringLiteral("notice_settings_reset_") + language,
                                  {notice.title, QStringLiteral("preferences-damaged-")}),
                      Gallery::kPhone);
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // A good and a bad toast, and a snack bar, over a page; then the reading notice.
    void feedback() {
        // The toasts and the notice below all lie over this one page, so their order here is also
        // the order of the pictures.
        Gallery::Window window;
        window.show(kitSamplePage());
        QWidget *page = window.navigator()->currentPage();
        // The 60000 milliseconds keep the toast up for a minute, long enough for the pictures;
        // with a usual short time it could vanish before it is saved.
        say(page, QStringLiteral("Ticket copiado"), false, 60000);
        Gallery::verify(window.save(QStringLiteral("toast_good"), {QStringLiteral("Ticket copiado")}));
        // The flag turns the toast into the bad kind. Its text is long on purpose of the picture,
        // so that it needs more than one line on a phone.
        say(page, QStringLiteral("No se pudo enviar el ticket. Revisa tu conexión e inténtalo de nuevo."), true, 60000);
        // Shown right after the toast, so the picture tells whether the two find room beside each
        // other.
        SnackBar::show(page, QStringLiteral("Algo salió mal. Inténtalo de nuevo."), 60000);
        Gallery::verify(window.save(
            QStringLiteral("toast_bad_and_snack"),
            {QStringLiteral("No se pudo enviar el ticket."), QStringLiteral("Algo salió mal. Inténtalo de nuevo.")}));
        verifyAtEachSize(window, QStringLiteral("toast_bad_and_snack"));
        // The notice stays until it is dismissed, so its handle is kept and used after the
        // picture.
        ReadingNotice notice = ReadingNotice::show(page);
        verifyPicture(window.save(QStringLiteral("reading_notice"), {QStringLiteral("Leyendo tu comprobante")}),
                      Gallery::kPhone);
        notice.dismiss();
    }

    // The shared list widgets, the address field with its suggestions and the
    // location picker over a page.
    void sharedWidgets() {
        // Declared before the page is built, so it outlives the dictation button that points to
        // it.
        PictureRecognizer recognizer;
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("photo.png"));
        // A plain coloured picture, wider than tall, is enough to show how the field fits a photo
        // into its frame.
        QImage picture(240, 160, QImage::Format_RGB32);
        picture.fill(QColor(0xF5, 0xB0, 0x41));
        // The file must be on disk before the page is made, since the field gets just its path.
        QVERIFY(picture.save(photo));
        verifyPicture(
            Gallery::save(sharedWidgetsPage(&recognizer, photo), QStringLiteral("shared_widgets"), Gallery::kPhone,
                          {QStringLiteral("Buscar productos"), QStringLiteral("Escanear código"),
                           QStringLiteral("Foto (opcional)"), QStringLiteral("Dictar"), QStringLiteral("10 de 11")}),
            Gallery::kPhone);

        Gallery::Window window;
        window.show(addressPage());
        // The name is needed here: a search by type alone could return the second field, which has
        // no suggestions.
        auto *field = window.navigator()->findChild<AddressField *>(QStringLiteral("deliveryAddress"));
        // Typing key by key sends the signals that real input sends, which is what makes the field
        // ask for suggestions.
        QTest::keyClicks(field->edit(), QStringLiteral("Larco"));
        // Checks again and again until the three places are there or the time runs out, as the
        // field need not ask at the very moment a key is pressed.
        QTRY_COMPARE(field->suggestions().size(), 3);
        // The three texts cover the first field's label, the suggestion without a short title, and
        // the location error of the second field.
        verifyPicture(window.save(QStringLiteral("address_field"), {QStringLiteral("Dirección de entrega"),
                                                                    QStringLiteral("Av. José Larco 1150, Miraflores"),
                                                                    QStringLiteral("Prende la ubicación")}),
                      Gallery::kPhone);
        // Done while the suggestions are still open, so the further sizes show the list as well.
        verifyAtEachSize(window, QStringLiteral("address_field"));

        // Hands over the list within the call, so the picker has its places when the picture is
        // taken. The last name is much longer than the others and shows what the row does with
        // text that does not fit on a line.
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

    // The kit in English, as a language switch leaves it.
    void english() {
        // Comes before statesPage() is called, because the error state's title and button are
        // expected in English. The texts set by the page itself are fixed Spanish and are
        // therefore not checked here.
        LocaleController::instance().setCode(QStringLiteral("en"));
        verifyPicture(Gallery::save(statesPage(), QStringLiteral("states_phone_en"), Gallery::kPhone,
                                    {QStringLiteral("Couldn't load your data"), QStringLiteral("Retry")}),
                      Gallery::kPhone);
        // Later slots expect Spanish, and cleanup() does not set it.
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // The update dialog, optional and required, in both languages, over a page; the
    // required one in English on a low window, where its body scrolls.
    void updateDialog_data() {
        // The order of the columns must be kept in the rows below, as the values are matched to
        // them by position.
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // Qt Test turns the plain literal into a QString for the language column, so QFETCH can
        // read it as one.
        QTest::newRow("update_optional_es") << false << "es" << Gallery::kPhone;
        QTest::newRow("update_optional_en") << false << "en" << Gallery::kPhone;
        QTest::newRow("update_required_es") << true << "es" << Gallery::kPhone;
        // Just 520 high, so the notes and the buttons do not fit at once and the scrolling body is
        // seen.
        QTest::newRow("update_required_en_low") << true << "en" << QSize(360, 520);
        QTest::newRow("update_optional_desktop") << false << "es" << Gallery::kDesktop;
    }

    void updateDialog() {
        QFETCH(bool, required);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        LocaleController::instance().setCode(language);
        // The two kinds of dialog get different palettes, which also makes their pictures easy to
        // tell apart.
        Theme::instance().applyPalette(required ? QStringLiteral("purple") : QStringLiteral("green"));
        VersionManifest manifest;
        manifest.latest = QStringLiteral("1.6.0");
        // The version running is given as 1.4.2 below. It lies under 1.6.0, which fits an update
        // that must be made, and over 1.0.0, which fits one that may wait.
        manifest.minSupported = required ? QStringLiteral("1.6.0") : QStringLiteral("1.0.0");
        manifest.updateUrl = QStringLiteral("https://tarvik.app/descargar");
        // One text for each language, with a line for each change. Both have an empty line in the
        // middle, so the pictures show how the dialog treats one.
        manifest.notes = {
            {QStringLiteral("es"), QStringLiteral("Lee tus boletas con el asistente, ahora también en fotos torcidas\n"
                                                  "Reportes PDF más rápidos\n\nArreglos en la venta sin conexión")},
            {QStringLiteral("en"), QStringLiteral("The assistant reads your receipts, now from crooked photos too\n"
                                                  "Faster PDF reports\n\nFixes for selling offline")},
        };
        Gallery::Window window(size);
        window.show(kitSamplePage());
        // The dialog is told by the last argument whether the update is required; the manifest
        // above is filled to agree with it.
        UpdateAvailableDialog::open(window.navigator(), QStringLiteral("1.4.2"), manifest, required);
        // Just the label of the update button is checked, in the row's language; the file is named
        // after the row.
        verifyPicture(window.save(QString::fromLatin1(QTest::currentDataTag()),
                                  {language == u"es" ? QStringLiteral("Actualizar ahora") : QStringLiteral("Update now")}),
                      size);
        // currentDataTag() is a plain char pointer, so it is compared through a view, which looks
        // at the characters and not at the address. One row is enough, since the size pictures
        // share a fixed name.
        if (QTest::currentDataTag() == QByteArrayView("update_optional_es"))
            verifyAtEachSize(window, QStringLiteral("update_dialog"));
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // The app lock after a refused prompt, its plain cover, and the offline banner over a sheet.
    void shellLockAndBanner() {
        QTemporaryDir dir;
        // Own settings in a temporary folder. They are declared before the lock and the service
        // that use them and so are destroyed after both.
        Preferences prefs(dir.path());
        // Must be written before lock.load(), which takes the setting from here.
        prefs.setFlag(QStringLiteral("app_lock_enabled"), true);
        {
            // This block ends the lock part: the window with its gate goes first, then the lock,
            // and none of it is left under the banner pictures.
            AppLock lock(prefs);
            lock.load();
            // Says that the device has a passcode, so the lock has something to ask for on a
            // machine without one.
            lock.setProbe([] { return LockKind::Passcode; });
            // Refuses at once, as if the user had failed the check, and so leads to the failed
            // look.
            lock.setPrompt([](const QString &, std::function<void(bool)> done) { done(false); });
            Gallery::Window window;
            // The gate covers an empty widget, because what lies behind the lock is not meant to
            // be seen.
            auto *gate = new LockGate(new QWidget, AppSession::session(), lock);
            window.show(gate);
            // The gate asks by itself, but not necessarily at once, so the test waits. The first
            // half keeps the second from using a lock screen that is not there yet.
            QTRY_VERIFY(gate->lockScreen() && gate->lockScreen()->hasFailed());
            verifyPicture(
                window.save(QStringLiteral("lock_screen_failed"), {QStringLiteral("Tarvik está bloqueado"),
                                                                   QStringLiteral("No se pudo verificar tu identidad"),
                                                                   QStringLiteral("Entrar con otra cuenta")}),
                Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("lock_screen_failed"));
            // Replaced before the button is pressed, so the second try succeeds and the lock
            // opens.
            lock.setPrompt([](const QString &, std::function<void(bool)> done) { done(true); });
            // Goes through the real button, found by its object name, and so tries the same path
            // as a user.
            gate->lockScreen()->findChild<QPushButton *>(QStringLiteral("lockUnlock"))->click();
            // The plain cover belongs to an unlocked app, so the lock must be open before the
            // state changes.
            QTRY_VERIFY(!lock.locked());
            // Reports that the app has lost the foreground, upon which the gate hides the content
            // behind its cover.
            AppLifecycle::instance().report(LifecycleState::Inactive);
            verifyPicture(window.save(QStringLiteral("lock_cover")), Gallery::kPhone);
            // The lifecycle is shared by the whole process, so it must not be left as inactive for
            // the later slots.
            AppLifecycle::instance().report(LifecycleState::Resumed);
        }
        SecretStore secrets(QStringLiteral("tarvik-gallery"), dir.path());
        // A separate service on the temporary settings, so the app's shared one does not end up
        // offline.
        ApiService api(prefs, secrets);
        // No server is started on this port here, so the next request fails to connect.
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        // The answer does not matter and no one waits for it: the request is made to fail, which
        // is what turns the service offline.
        api.refreshAiStatus(nullptr, {});
        // The failure arrives through the event loop, so the test has to wait for it before the
        // banner is built.
        QTRY_VERIFY(api.offline());
        // Put back as soon as the service knows that it is offline, because the address is shared
        // by the whole process.
        config::setBackendBaseUrlForTests({});
        Gallery::Window window;
        // The banner belongs to the frame and not to a page, so it stays visible when a sheet is
        // opened over the page. The window is declared after the service and is therefore
        // destroyed before it.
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
        // Read as UTF-8 because of the accent in "Mercadería"; as Latin-1 it would come out
        // garbled.
        for (const char *name : {"Comida", "Ventas", "Transporte", "Servicios", "Alquiler", "Mercadería"})
            server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), QString::fromUtf8(name)}},
                        account.token, account.bookId);
        // A second book, since the sheet asks which one the shared thing belongs to.
        const qint64 casa = server.createBook(account.token, QStringLiteral("Casa"), QStringLiteral("PEN"));
        // A colour of its own tells this book's cover from the other one.
        server.call("PATCH", QStringLiteral("/api/issue-to-track"), {{QStringLiteral("themeColor"), QStringLiteral("blue")}},
                    account.token, casa);
        // Comes after the categories and the second book were made, so the data read at the
        // sign-in is complete.
        QVERIFY(AppSession::signIn(server, account.email, account.password));
        // Fixes which of the two books is the active one when the sheet opens.
        ApiService::instance().session().setActiveIssueToTrack(account.bookId);
        // Opens the share sheet over an empty page and waits until its categories are loaded, as a
        // picture before that would lack them. The flag says whether a text or a file is shared.
        // The static cast relies on ask() returning the sheet that it has just made.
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
            // Chooses the second category. value() gives an empty entry where at() would stop the
            // program if there were fewer than two.
            sheet->toggleCategory(sheet->loadedCategories().value(1).id);
            verifyPicture(window.save(QStringLiteral("share_sheet_text_en"),
                                      {QStringLiteral("Where does this go?"), QStringLiteral("Which issue to track?"),
                                       QStringLiteral("Record it with AI")}),
                          Gallery::kPhone);
            LocaleController::instance().setCode(QStringLiteral("es"));
        }
        // Eleven more books make thirteen with the two from above, enough to bring up the search
        // field that the last two pictures expect. The names range from one short word to a long
        // phrase.
        const QStringList more{QStringLiteral("Ahorros para la moto"), QStringLiteral("Pollada del colegio San Martín de Porres"),
                               QStringLiteral("Taller Quispe"), QStringLiteral("Viajes 2025"), QStringLiteral("Junta"),
                               QStringLiteral("Cumpleaños de Lucía"), QStringLiteral("Huerto"), QStringLiteral("Regalos"),
                               QStringLiteral("Mascotas"), QStringLiteral("Colegio"), QStringLiteral("Salud")};
        for (const QString &name : more)
            server.createBook(account.token, name, name.size() % 3 ? QStringLiteral("PEN") : QStringLiteral("USD"));
        // The new books were made straight on the server, so the session has to fetch its list
        // again before the sheet can show them.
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
            // The same list on the desktop size, with the window made anew so that the sheet is
            // laid out for it from the start.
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
        // The link stands on a line of its own, and the picture is checked for that whole line.
        const QString text = QStringLiteral("Mira nuestra lista de precios:\nhttps://tarvik.app/c/bodega-rosa?lang=es");
        // Holds just the first and last marks of a PDF, which is enough because the sheet is
        // checked for the file's name and not for its pages.
        const std::optional<QString> pdf = PrivateFiles::write(QStringLiteral("Catalogo-Bodega-Rosa.pdf"), "%PDF-1.4\n%%EOF\n");
        // The path is dereferenced below, so the slot stops here if the file could not be written.
        QVERIFY(pdf);
        // Puts the sheet over an empty page that also serves as its context, then gives it a
        // moment to appear before the picture is taken.
        auto open = [](Gallery::Window &window, const ShareContent &content) {
            auto *base = new QWidget;
            window.show(base);
            ShareSheet::show(base, content, base);
            QTest::qWait(50);
        };
        {
            Gallery::Window window;
            // Just the text is filled in; without a path and a type there is no file to offer.
            open(window, {text, {}, {}, {}, {}});
            verifyPicture(
                window.save(QStringLiteral("send_sheet_text"),
                            {QStringLiteral("Compartir"), QStringLiteral("https://tarvik.app/c/bodega-rosa?lang=es")}),
                Gallery::kPhone);
        }
        {
            Gallery::Window window;
            // Message, path and type are given by position. With a file in place, the sheet is
            // expected to offer copying the text and saving the file as separate actions.
            open(window, {QStringLiteral("Nuestra lista de precios\nhttps://tarvik.app/c/bodega-rosa/pdf?lang=es"), *pdf,
                          QStringLiteral("application/pdf"), {}, {}});
            verifyPicture(window.save(QStringLiteral("send_sheet_pdf"),
                                      {QStringLiteral("Catalogo-Bodega-Rosa.pdf"), QStringLiteral("Copiar texto"),
                                       QStringLiteral("Guardar como…")}),
                          Gallery::kPhone);
            verifyAtEachSize(window, QStringLiteral("send_sheet_pdf"));
        }
        {
            // Switched before the sheet is built; the message is passed in English too, as it is
            // content and is not translated by the sheet.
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
};

// As this class is also defined in a .cpp file with Q_OBJECT, the moc include has to stay after
// it. Slots are found through that meta-object, so a new one needs nothing more than its place
// under private slots.
TARVIK_TEST_MAIN_SHARDED(TestGalleryKit)
#include "tst_gallery_kit.moc"
