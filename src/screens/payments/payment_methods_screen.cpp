/*
 * Loads the ways to get paid and draws them as tiles, or a spinner, an error or an empty state in
 * their place. load() stores its answer in m_methods or m_error, and render() derives the whole
 * screen from those two. A tile or a floating button opens the editing sheet through edit(), and a
 * sheet that closes with true leads back to load(). The two buttons lie outside the layout, so
 * placeActions() must run again whenever the screen's size or their captions change.
 */
#include "screens/payments/payment_methods_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/products_api.h"
#include "l10n/locale_controller.h"
#include "screens/payments/edit_payment_method_sheet.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/remote_image.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace {
constexpr int kMethodThumbIcon = 28;
constexpr int kMethodsFabRoom = 140; // below the list, so the two floating buttons never cover its last tile

// Both branches return the same kLeadLarge square, so the texts of all tiles start at the same
// distance from the edge. A picture is shown whatever the kind; without one, the kind picks the
// icon.
QWidget *methodThumbnail(const PaymentMethod &method, QWidget *parent) {
    if (method.imageUrl) {
        auto *picture = new RemoteImage(*method.imageUrl, {Metrics::kLeadLarge, Metrics::kLeadLarge, std::nullopt},
                                        new IconView(QStringLiteral("broken_image"), kMethodThumbIcon, ColorRole::Hint),
                                        parent);
        picture->setFixedSize(Metrics::kLeadLarge, Metrics::kLeadLarge);
        picture->setCornerRadius(Metrics::kRadius8);
        return picture;
    }
    auto *box = new QWidget(parent);
    box->setFixedSize(Metrics::kLeadLarge, Metrics::kLeadLarge);
    auto *centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(method.isQr()
                          ? new IconView(QStringLiteral("qr_code_2"), kMethodThumbIcon, ColorRole::Hint, box)
                          : new IconView(QStringLiteral("account_balance"), kMethodThumbIcon, ColorRole::Primary, box),
                      0, Qt::AlignCenter);
    return box;
}

} // namespace

// The setup steps create the widgets without their texts, so retranslate() has to follow them. The
// first render() finds neither a list nor an error while the request is out, and so shows the
// spinner.
PaymentMethodsScreen::PaymentMethodsScreen(ApiService &api, QWidget *parent) : Page(QString(), parent), m_api(api) {
    setObjectName(QStringLiteral("paymentMethodsScreen"));
    body()->setSpacing(Metrics::kSpace10);
    setupStates();
    setupList();
    setupActions();
    // Tiles contain translated text of their own, such as the missing QR warning, so the list is
    // drawn again as well.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    retranslate();
    load();
    render();
}

void PaymentMethodsScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Formas de cobro"), QStringLiteral("Ways to get paid")));
    m_errorView->setTitle(tr2(QStringLiteral("No se pudo cargar"), QStringLiteral("Could not load")));
    m_empty->setTitle(
        tr2(QStringLiteral("Aún no has agregado formas de cobro"), QStringLiteral("No ways to get paid yet")));
    m_empty->setMessage(tr2(QStringLiteral("Agrega el QR de Yape o Plin, y las cuentas a las que te pueden transferir."),
                            QStringLiteral("Add your Yape or Plin QR, and the accounts customers can transfer to.")));
    m_note->setText(tr2(QStringLiteral("Aparecen en el catálogo que compartes con tus clientes."),
                        QStringLiteral("They appear on the catalogue you share with customers.")));
    m_addQr->setCaption(tr2(QStringLiteral("Agregar QR"), QStringLiteral("Add QR")));
    m_addAccount->setCaption(tr2(QStringLiteral("Agregar cuenta"), QStringLiteral("Add account")));
    // New captions change the buttons' size hints, so their widths and positions are worked out
    // again.
    placeActions();
}

// Adds three of the four boxes that share the page body; the fourth is the list. render() decides
// which one is visible.
void PaymentMethodsScreen::setupStates() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    auto *spinner = new Spinner(32, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("paymentMethodsSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);

    m_errorView = new ErrorState(this);
    m_errorView->setObjectName(QStringLiteral("paymentMethodsError"));
    connect(m_errorView, &ErrorState::retry, this, &PaymentMethodsScreen::load);
    body()->addWidget(m_errorView);

    m_emptyBox = new QWidget(this);
    auto *column = new QVBoxLayout(m_emptyBox);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace80, Metrics::kSpace24, 0);
    m_empty = new EmptyState(QStringLiteral("account_balance_wallet"), m_emptyBox);
    m_empty->setObjectName(QStringLiteral("paymentMethodsEmpty"));
    column->addWidget(m_empty);
    body()->addWidget(m_emptyBox);
}

void PaymentMethodsScreen::setupList() {
    m_listBox = new QWidget(this);
    auto *column = new QVBoxLayout(m_listBox);
    column->setContentsMargins(0, 0, 0, kMethodsFabRoom);
    column->setSpacing(Metrics::kSpace10);
    m_note = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_listBox);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    // The tiles have a layout of their own inside the column, so renderList() can empty it
    // completely without touching the note above.
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(Metrics::kSpace10);
    column->addLayout(m_tiles);
    body()->addWidget(m_listBox);
}

// The buttons are direct children of the screen and join no layout; placeActions() gives them size
// and position.
void PaymentMethodsScreen::setupActions() {
    m_addQr = new Button(QString(), Button::Kind::Primary, this);
    m_addQr->setObjectName(QStringLiteral("addQr"));
    m_addQr->setIconName(QStringLiteral("qr_code_2"));
    m_addAccount = new Button(QString(), Button::Kind::Primary, this);
    m_addAccount->setObjectName(QStringLiteral("addAccount"));
    m_addAccount->setIconName(QStringLiteral("account_balance"));
    m_addAccount->setRole(ColorRole::Income);
    for (Button *b : {m_addQr, m_addAccount}) {
        b->setCompact(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(m_addQr, &QAbstractButton::clicked, this, [this] { edit(QStringLiteral("qr")); });
    connect(m_addAccount, &QAbstractButton::clicked, this, [this] { edit(QStringLiteral("bank")); });
    addRefreshKeys(this, [this] { load(); });
}

void PaymentMethodsScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    placeActions();
}

// Stacks the buttons upwards from the bottom right corner, Add account first and Add QR above it.
// For example, at height 600 with buttons 50 high, a margin of 16 and a gap of 12, the first has
// its top at 584 - 50 = 534, and the second at 522 - 50 = 472.
void PaymentMethodsScreen::placeActions() {
    int bottom = height() - Metrics::kSpace16;
    for (Button *b : {m_addAccount, m_addQr}) {
        // The zero width leaves the hint's width as it is; only the height is raised, to at least
        // kFabHeight.
        const QSize size = b->sizeHint().expandedTo(QSize(0, Metrics::kFabHeight));
        b->setFixedSize(size);
        b->move(width() - size.width() - Metrics::kSpace16, bottom - size.height());
        // Keeps the button in front of sibling widgets that it overlaps.
        b->raise();
        bottom -= size.height() + Metrics::kSpace12;
    }
}

// ---- Loading and opening --------------------------------------------------------

void PaymentMethodsScreen::load() {
    // Only the error is cleared: m_methods keeps the earlier list, and a failure does not erase it
    // either. Nothing is drawn here; the answer does that.
    m_error.reset();
    QPointer<PaymentMethodsScreen> self(this);
    m_load = m_api.products().fetchPaymentMethods(this, [self](Result<QList<PaymentMethod>> r) {
        if (!self)
            return;
        if (r.ok())
            self->m_methods = r.value();
        else
            self->m_error = errorText(r.error());
        // Drawn before the signal, so whoever hears loaded() finds the screen already up to date.
        self->render();
        emit self->loaded();
    });
}

void PaymentMethodsScreen::edit(const QString &kind, const std::optional<PaymentMethod> &method) {
    QPointer<PaymentMethodsScreen> self(this);
    // An existing method's own kind wins over the argument: edit("qr", method) with a bank account
    // still opens the account sheet.
    EditPaymentMethodSheet::show(m_api, this, method ? method->kind : kind, method, this, [self](bool changed) {
        // changed is true after a completed save or delete; otherwise the list is neither marked
        // as changed nor fetched again.
        if (!self || !changed)
            return;
        Navigator::markChanged(self);
        self->load();
    });
}

// ---- Drawing ----------------------------------------------------------------------

void PaymentMethodsScreen::render() {
    // Exactly one of the four boxes is visible. An error comes first and hides even a list that
    // was loaded before; without an error, no answer yet gives the spinner, an empty list the
    // empty state, and one or more methods the tiles.
    const bool failed = m_error.has_value();
    m_errorView->setVisible(failed);
    if (failed)
        m_errorView->setMessage(*m_error);
    m_spinnerBox->setVisible(!failed && !m_methods);
    m_emptyBox->setVisible(!failed && m_methods && m_methods->isEmpty());
    m_listBox->setVisible(!failed && m_methods && !m_methods->isEmpty());
    // They come with the first list and stay.
    m_addQr->setVisible(m_methods.has_value());
    m_addAccount->setVisible(m_methods.has_value());
    renderList();
    placeActions();
}

// Rebuilds all tiles from m_methods instead of comparing old and new, so no tile may be held on to
// across a render().
void PaymentMethodsScreen::renderList() {
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() waits for the event loop, so a tile still handling its own click is
            // not destroyed under it. Until then the old tile would remain visible among the new
            // ones, so it is hidden at once.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!m_methods)
        return;
    for (const PaymentMethod &m : *m_methods)
        m_tiles->addWidget(tile(m, m_listBox));
}

QWidget *PaymentMethodsScreen::tile(const PaymentMethod &method, QWidget *parent) {
    QPointer<PaymentMethodsScreen> self(this);
    // The method is captured by value: the reference points into m_methods, which the next load()
    // replaces, while a click may come at any time before the tile is gone.
    auto *box = new ClickCard(parent, [self, method] {
        if (self)
            self->edit(method.kind, method);
    });
    box->setObjectName(QStringLiteral("method_%1").arg(method.id));
    box->setAccessibleName(method.label);
    QVBoxLayout *inside = box->body();
    inside->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kRowGap);
    line->addWidget(methodThumbnail(method, box), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *label = new TextLabel(method.label, TextStyle::BodyStrong, ColorRole::Text, box);
    label->setObjectName(QStringLiteral("methodLabel"));
    texts->addWidget(label);
    // The second line depends on the kind: a QR without a picture gets a warning in the danger
    // colour, a QR with one gets no line, and an account gets its accountLine(). An empty line
    // adds no widget, so it leaves no gap under the name.
    QString second;
    ColorRole role = ColorRole::Muted;
    if (method.isQr() && !method.imageUrl) {
        second = tr2(QStringLiteral("Falta subir el QR"), QStringLiteral("The QR still needs uploading"));
        role = ColorRole::Danger;
    } else if (!method.isQr()) {
        second = method.accountLine();
    }
    if (!second.isEmpty()) {
        auto *caption = new ElidedText(second, TextStyle::Small, role, box);
        caption->setObjectName(QStringLiteral("methodLine"));
        texts->addWidget(caption);
    }
    // The stretch gives the texts all the spare width, which keeps the chevron at the right edge
    // however short the name is.
    line->addLayout(texts, 1);
    line->addWidget(new IconView(QStringLiteral("chevron_right"), Metrics::kIconLarge, ColorRole::Hint, box), 0, Qt::AlignVCenter);
    inside->addLayout(line);
    return box;
}
