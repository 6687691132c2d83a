/*
 * Lets the user choose how to add a transaction and opens the add screen filled in to match. Each
 * card closes its sheet with a short string, and the callback given to showSheet() compares that
 * string to pick the next step: an empty form of the chosen type, a receipt to attach, or a spoken
 * draft. The three ways meet in AddTransactionScreen::open(), with what was gathered carried in
 * AddTransactionArgs. The sheets, pickers and drafts answer later, so the home widget is held in a
 * QPointer and checked before each step that uses it.
 */
#include "screens/ledger/add_chooser.h"

#include "api/api_service.h"
#include "api/ledger_api.h"
#include "l10n/locale_controller.h"
#include "models/ledger.h"
#include "platform/image_picker.h"
#include "platform/user_folders.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/routes/home_routes.h"
#include "shell/ai_draft_sheet.h"
#include "ui/camera_capture_screen.h"
#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One card of a sheet: icon square, bold title, grey line; closes the sheet with value.
QPushButton *card(QWidget *sheet, const QString &name, const QString &icon, ColorRole iconRole, ColorRole squareRole,
                  const QString &title, const QString &line, bool tinted, bool chevron, const QString &value) {
    // The value is what the sheet's callback receives, so its spelling must match the comparison
    // made there. squareRole has no effect on a tinted card.
    auto *button = new QPushButton(sheet);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(72);
    button->setProperty("tile", tinted ? QStringLiteral("tinted") : QStringLiteral("plain"));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace10, Metrics::kSpace14, Metrics::kSpace10);
    row->setSpacing(Metrics::kRowGap);
    // On a tinted card the square stands out in white.
    auto *sq = new IconTile(icon, iconRole, tinted ? ColorRole::Surface : squareRole, Metrics::kLeadLarge, button);
    row->addWidget(sq);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *t = new TextLabel(title, TextStyle::CardTitle, tinted ? ColorRole::Primary : ColorRole::Text, button);
    texts->addWidget(t);
    auto *l = new TextLabel(line, TextStyle::Small, ColorRole::Muted, button);
    l->setWordWrap(true);
    texts->addWidget(l);
    // The labels and the square lie over the button; letting the mouse through them makes the
    // whole card react to hover and clicks. The casts give the list one element type.
    for (QWidget *w : {static_cast<QWidget *>(t), static_cast<QWidget *>(l), static_cast<QWidget *>(sq)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretch gives the texts the spare width, which keeps the chevron at the right edge.
    row->addLayout(texts, 1);
    if (chevron) {
        auto *c = new IconView(QStringLiteral("chevron_right"), 22, ColorRole::Muted, button);
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(c);
    }
    // The navigator is looked up at the click, not when the card is built, because the sheet has
    // not been shown yet at that point. The value is captured as a copy, since the lambda outlives
    // this call.
    QObject::connect(button, &QPushButton::clicked, sheet, [sheet, value] {
        if (Navigator *nav = Navigator::of(sheet))
            nav->finish(sheet, value);
    });
    return button;
}

} // namespace

AddChooser::AddChooser(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addChooser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace12);
    column->addWidget(
        new TextLabel(tr2("Agregar transacción", "Add transaction"), TextStyle::TitleMedium, ColorRole::Text, this));
    // The last argument of each card, "income", "expense", "scan" or "say", is compared in run();
    // a new card needs a branch there too, or choosing it only closes the sheet.
    column->addWidget(card(this, QStringLiteral("addIncome"), QStringLiteral("south_west"), ColorRole::Income,
                           ColorRole::IncomeTint, tr2("Ingresos", "Income"), tr2("Dinero que entra", "Money coming in"),
                           false, true, QStringLiteral("income")));
    column->addWidget(card(this, QStringLiteral("addExpense"), QStringLiteral("north_east"), ColorRole::Expense,
                           ColorRole::ExpenseTint, tr2("Gastos", "Expense"), tr2("Dinero que sale", "Money going out"),
                           false, true, QStringLiteral("expense")));
    column->addWidget(card(this, QStringLiteral("addScan"), QStringLiteral("document_scanner"), ColorRole::Primary,
                           ColorRole::Tint, tr2("Escanear un comprobante", "Scan a receipt"),
                           tr2("Yape, Plin, boletas y facturas: se lee el monto solo",
                               "Yape, Plin, boletas and facturas: the amount reads itself"),
                           true, false, QStringLiteral("scan")));
    column->addWidget(card(this, QStringLiteral("addSay"), QStringLiteral("auto_awesome"), ColorRole::Primary,
                           ColorRole::Tint, tr2("Dilo y yo lo anoto", "Say it and I write it down"),
                           tr2("Habla y se llena solo: monto, categoría y descripción",
                               "Speak and it fills in: amount, category and description"),
                           true, false, QStringLiteral("say")));
}

// Registers run() as what the home screen's add action does. The handler keeps references to api
// and session, so both must live as long as it can be called.
void AddChooser::install(ApiService &api, Session &session) {
    HomeRoutes::setAdd([&api, &session](QWidget *home, std::function<void()> reload, QWidget *anchor) {
        run(api, session, home, std::move(reload), anchor);
    });
}

// Shows the chooser and hands the choice on. Nothing happens when home has no navigator, which is
// checked before the sheet is created.
void AddChooser::run(ApiService &api, Session &session, QWidget *home, std::function<void()> reload, QWidget *anchor) {
    Navigator *nav = Navigator::of(home);
    if (!nav)
        return;
    QPointer<QWidget> guard(home);
    nav->showSheet(
        new AddChooser, home,
        [&api, &session, guard, reload](const QVariant &result) {
            if (!guard)
                return;
            // A sheet dismissed without a choice gives an empty string here, which matches no
            // branch, so nothing opens.
            const QString choice = result.toString();
            if (choice == u"income")
                openAdd(api, session, guard, int(TxnType::Income), reload);
            else if (choice == u"expense")
                openAdd(api, session, guard, int(TxnType::Expense), reload);
            else if (choice == u"scan")
                scanReceipt(api, session, guard, reload);
            else if (choice == u"say")
                speakMovement(api, session, guard, reload);
        },
        [anchor] {
            // Built in a lambda called on the spot, so that the width can be changed on the
            // options menuFrom() returns while they are still passed as a single argument.
            SheetOptions options = SheetOptions::menuFrom(anchor);
            options.popoverWidth = 440;
            return options;
        }());
}

// The type arrives as an int and is cast back, so callers must pass the value of a TxnType. home
// is both the widget the screen opens from and the context of its answer.
void AddChooser::openAdd(ApiService &api, Session &session, QWidget *home, int type, std::function<void()> reload) {
    AddTransactionArgs args;
    args.type = TxnType(type);
    AddTransactionScreen::open(api, session, home, args, home, [reload](bool saved) {
        // An empty std::function throws when called, so reload is tested first; a form closed
        // without saving leaves the home screen as it is.
        if (saved && reload)
            reload();
    });
}

// Asks where the receipt comes from, gets a file path from that source, and opens the add screen
// with the file attached. All three sources end in openWith(), so the form is filled in the same
// way for each.
void AddChooser::scanReceipt(ApiService &api, Session &session, QWidget *home, std::function<void()> reload) {
    Navigator *nav = Navigator::of(home);
    if (!nav)
        return;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("scanSourceSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(new TextLabel(tr2("Escanear un comprobante", "Scan a receipt"), TextStyle::TitleMedium,
                                    ColorRole::Text, sheet));
    // Without a camera the card is left out, and the sheet starts with the files.
    if (ImagePicker::hasCamera())
        column->addWidget(card(sheet, QStringLiteral("scanCamera"), QStringLiteral("photo_camera"), ColorRole::Primary,
                               ColorRole::FieldFill, tr2("Tomar una foto", "Take a photo"),
                               tr2("Apunta a la boleta o a la pantalla", "Point at the receipt or at the screen"),
                               false, false, QStringLiteral("camera")));
    column->addWidget(card(sheet, QStringLiteral("scanGallery"), QStringLiteral("photo_library"), ColorRole::Primary,
                           ColorRole::FieldFill, tr2("Elegir de los archivos", "Choose from the files"),
                           tr2("Una captura que ya tienes guardada", "A screenshot you already have"), false, false,
                           QStringLiteral("gallery")));
    column->addWidget(card(sheet, QStringLiteral("scanFile"), QStringLiteral("picture_as_pdf"), ColorRole::Primary,
                           ColorRole::FieldFill, tr2("Buscar un archivo", "Find a file"),
                           tr2("La factura en PDF que te llegó por correo", "The PDF invoice that arrived by email"),
                           false, false, QStringLiteral("file")));
    QPointer<QWidget> guard(home);
    nav->showSheet(sheet, home, [&api, &session, guard, reload](const QVariant &result) {
        // The validity test matters here: the last branch below takes whatever is neither "file"
        // nor "camera" as the gallery, so a dismissed sheet would otherwise open the picker.
        if (!guard || !result.isValid())
            return;
        // Holds copies of guard and reload because the camera and the gallery call it after this
        // callback has returned. An empty path means that no file was chosen.
        auto openWith = [&api, &session, guard, reload](const QString &path) {
            if (!guard || path.isEmpty())
                return;
            AddTransactionArgs args;
            // A receipt starts as an expense. The name is the last part of the path:
            // "/docs/boleta.pdf" gives "boleta.pdf".
            args.type = TxnType::Expense;
            args.attachmentPath = path;
            args.attachmentName = QFileInfo(path).fileName();
            AddTransactionScreen::open(api, session, guard, args, guard, [reload](bool) {
                if (reload)
                    reload();
            });
        };
        if (result.toString() == u"file") {
            // The dialog runs its own event loop until it closes, and the home widget may go in
            // the meantime; openWith() checks the guard again for that reason. Cancel returns an
            // empty string, which it also turns away.
            openWith(QFileDialog::getOpenFileName(
                guard, tr2("Buscar un archivo", "Find a file"), UserFolders::documents(),
                tr2("Comprobantes", "Receipts") + QStringLiteral(" (*.pdf *.jpg *.jpeg *.png *.webp)")));
            return;
        }
        // These limits go to the camera and the gallery only; a file found through the dialog is
        // attached from its own path.
        ImagePicker::Options options;
        options.maxWidth = 2000;
        options.quality = 80;
        // Turns the pickers' optional path into a call of openWith(), with nothing done when no
        // picture was taken or chosen.
        auto picked = [openWith](std::optional<QString> path) {
            if (path)
                openWith(*path);
        };
        if (result.toString() == u"camera")
            CameraCaptureScreen::capture(guard, options, guard, picked);
        else
            ImagePicker::pickFromGallery(guard, options, guard, picked);
    });
}

// Has the user's words turned into a draft movement, then opens the add screen with the draft's
// values, where saving is still a separate step.
void AddChooser::speakMovement(ApiService &api, Session &session, QWidget *home, std::function<void()> reload) {
    QPointer<QWidget> guard(home);
    // Fits the ledger call to the form the sheet is given: the second argument is left unnamed and
    // std::nullopt is sent in its place, while the context and callback pass through and the
    // call's handle goes back to whoever started it.
    std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>)> draft =
        [&api](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<MovementDraft> cb) {
            return api.ledger().draftMovement(said, std::nullopt, ctx, std::move(cb));
        };
    AiDraftSheet::show<MovementDraft>(
        api, home, draft,
        tr2("ej. añade 50 soles de gasto por el gas, o entraron 80 de la venta de verduras",
            "e.g. add 50 of expense for the gas, or 80 came in from the vegetables"),
        tr2("Dilo y yo lo anoto", "Say it and I write it down"), home,
        [&api, &session, guard, reload](std::optional<MovementDraft> d) {
            if (!guard || !d)
                return;
            AddTransactionArgs args;
            // Whatever is not an income is entered as an expense.
            args.type = d->isIncome() ? TxnType::Income : TxnType::Expense;
            args.description = d->description;
            // Only a positive amount is carried over. A draft of 50 fills in 50; one of 0 leaves
            // args.amount as it was constructed, rather than putting a zero in it.
            if (d->amount > 0)
                args.amount = d->amount;
            args.categoryName = d->category;
            AddTransactionScreen::open(api, session, guard, args, guard, [reload](bool saved) {
                if (saved && reload)
                    reload();
            });
        });
}
