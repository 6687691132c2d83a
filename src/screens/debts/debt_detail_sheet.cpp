/*
 * Builds and redraws the sheet for one debt: its figures, due date or instalments, till movements,
 * payment field with receipt, and actions. show() puts it on the navigator; the constructor
 * creates the lasting widgets once, and render() fills them from m_debt, m_standing, the receipt
 * fields and m_busy. Only the details in the middle are thrown away and rebuilt on a redraw. Code
 * that changes one of those fields has to call render() afterwards. The payer's standing comes
 * later from its own request and causes another redraw, and closeWith() passes the outcome back to
 * the callback given to show().
 */
#include "screens/debts/debt_detail_sheet.h"

#include "api/api_service.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/debts/debt_look.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Share of the available height the sheet may take, handed over as maxHeightFraction.
constexpr double kDebtSheetHeight = 0.92;

// Lines made here wrap instead of being cut off. The object name is set only when one is given.
TextLabel *detailLine(const QString &text, TextStyle style, ColorRole role, QWidget *host, const QString &name = {}) {
    auto *label = new TextLabel(text, style, role, host);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Works on a copy of the label's current font, so size and weight stay as the text style set them.
void strikeOut(QWidget *label) {
    QFont f = label->font();
    f.setStrikeOut(true);
    label->setFont(f);
}

// A caption over an amount, one of the three figures of the sheet.
QWidget *debtFigure(const QString &caption, const QString &amount, ColorRole role, const QString &name, QWidget *host) {
    auto *box = new QWidget(host);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kTextGap);
    column->addWidget(detailLine(caption, TextStyle::Label, ColorRole::Hint, box));
    auto *value = detailLine(amount, TextStyle::TitleMedium, role, box);
    value->setObjectName(name);
    column->addWidget(value);
    return box;
}

// The payer's rating as its chip says it; anything the app does not know is no history.
std::pair<QString, ColorRole> ratingLook(const QString &rating) {
    if (rating == u"good")
        return {tr2("Buen pagador", "Good payer"), ColorRole::Income};
    if (rating == u"mostly_good")
        return {tr2("Casi siempre puntual", "Almost always on time"), ColorRole::Income};
    if (rating == u"slow")
        return {tr2("Paga con demora", "Pays late"), ColorRole::Danger};
    if (rating == u"bad")
        return {tr2("Mal pagador", "Bad payer"), ColorRole::Danger};
    return {tr2("Sin historial", "No history yet"), ColorRole::Hint};
}

} // namespace

namespace debt_detail {

// The receipt that goes with the next payment: a paper clip while none is
// attached, the picture's thumbnail or a document icon once one is, its name,
// and a small button that takes it off. A click on the chip picks another.
class ReceiptChip : public QAbstractButton {
public:
    // The chip holds no receipt state of its own. Its two inner buttons call the sheet directly,
    // while a click on the chip itself is connected in setupPayment().
    ReceiptChip(DebtDetailSheet *sheet, QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("debtReceipt"));
        setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
        line->setSpacing(Metrics::kSpace10);
        m_thumb = new ThumbButton(this);
        m_thumb->setObjectName(QStringLiteral("debtReceiptThumb"));
        connect(m_thumb, &QAbstractButton::clicked, sheet, &DebtDetailSheet::showReceipt);
        line->addWidget(m_thumb);
        m_icon = new IconView(QStringLiteral("attach_file"), Metrics::kIconMedium, ColorRole::Muted, this);
        line->addWidget(m_icon);
        m_label = new ElidedText(QString(), TextStyle::BodyStrong, ColorRole::Muted, this);
        m_label->setObjectName(QStringLiteral("debtReceiptLabel"));
        line->addWidget(m_label, 1);
        m_clear = new IconButton(QStringLiteral("close"), QString(), this);
        m_clear->setObjectName(QStringLiteral("debtReceiptClear"));
        m_clear->setDiameter(Metrics::kSpace32);
        connect(m_clear, &QAbstractButton::clicked, sheet, &DebtDetailSheet::clearReceipt);
        line->addWidget(m_clear);
        Theme::repaintOnChange(this);
    }

    // Fills the chip from the sheet's receipt fields at each redraw. It hides QWidget::show(), so
    // visibility of a ReceiptChip goes through setVisible(). The thumbnail and the icon exclude
    // each other: a picture that decodes shows the thumbnail, anything else the icon.
    void show(const QByteArray &picture, const QString &name, bool attached, bool busy) {
        QImage image;
        if (!picture.isEmpty())
            image.loadFromData(picture);
        m_thumb->setImage(image);
        m_thumb->setVisible(!image.isNull());
        m_icon->setVisible(image.isNull());
        m_icon->setName(attached ? QStringLiteral("description") : QStringLiteral("attach_file"));
        m_icon->setRole(attached ? ColorRole::Income : ColorRole::Muted);
        // Attached with an empty name means a camera or gallery picture, since attachReceipt()
        // keeps a name only for files from the file picker.
        m_label->setText(!attached        ? tr2("Adjuntar comprobante", "Attach a receipt")
                         : name.isEmpty() ? tr2("Foto del comprobante", "Photo of the receipt")
                                          : name);
        m_label->setRole(attached ? ColorRole::Text : ColorRole::Muted);
        m_clear->setVisible(attached);
        m_clear->setEnabled(!busy);
        setEnabled(!busy);
        // The thumbnail still opens the receipt while a request runs.
        m_thumb->setEnabled(true);
    }

protected:
    // The hover tint depends on underMouse(), which is read only while painting; the enter and
    // leave handlers below ask for the repaint that makes it follow the pointer.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(themeColor(underMouse() && isEnabled() ? ColorRole::Tint : ColorRole::FieldFill));
        // The half pixel inset puts the centre of the one pixel border on pixel centres, so its
        // straight edges come out sharp and are not cut at the widget's rim.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kControlRadius,
                          Metrics::kControlRadius);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    // A fixed square that shows the picture filling it, with rounded corners and the overhang cut
    // away.
    class ThumbButton : public QAbstractButton {
    public:
        explicit ThumbButton(QWidget *parent) : QAbstractButton(parent) {
            setFixedSize(Metrics::kLeadTile, Metrics::kLeadTile);
            setCursor(Qt::PointingHandCursor);
        }
        // Keeps a reduced copy so that repaints do not scale the full photo. It covers twice the
        // tile's side: with a tile of 40, a photo of 1600 by 1200 is kept as 106 by 80. A null
        // image is stored as it is.
        void setImage(const QImage &image) {
            m_image = image.isNull() ? image
                                     : image.scaled(Metrics::kLeadTile * 2, Metrics::kLeadTile * 2,
                                                    Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            update();
        }

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), Metrics::kRadius8, Metrics::kRadius8);
            p.setClipPath(clip);
            // Grows the picture until it covers the tile, then centres it. With a tile of 40, a
            // copy of 106 by 80 is drawn 53 by 40 starting at x = -6.5, and the clip path removes
            // what sticks out on both sides.
            const QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), m_image);
        }

    private:
        QImage m_image;
    };

    ThumbButton *m_thumb;
    IconView *m_icon;
    ElidedText *m_label;
    IconButton *m_clear;
};

} // namespace debt_detail

// Without a navigator above from, nothing is opened and done is not called. Otherwise done
// receives the boolean that closeWith() hands to finish(); a result holding no value reads as
// false. The session and the API service are kept by reference and must outlive the sheet.
void DebtDetailSheet::show(ApiService &api, Session &session, QWidget *from, const Debt &debt, QObject *context,
                           std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.maxHeightFraction = kDebtSheetHeight;
    navigator->showSheet(
        new DebtDetailSheet(api, session, debt), context,
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.toBool());
        },
        options);
}

// The order matters twice. Parts are added to m_column from top to bottom in the order they are
// seen, and render() touches the widgets of each part, so the setup calls must come before
// loadStanding(), which does the first draw.
DebtDetailSheet::DebtDetailSheet(ApiService &api, Session &session, const Debt &debt, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_debt(debt) {
    setObjectName(QStringLiteral("debtSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace16);
    m_column->setSpacing(Metrics::kSectionGap);
    setupHeader();
    // Stays empty here; renderDetails() fills it and empties it again on each redraw, while the
    // parts around it are kept.
    m_details = new QWidget(this);
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    m_detailsLayout->setSpacing(Metrics::kSpace10);
    m_column->addWidget(m_details);
    setupPayment();
    setupActions();
    // Room the sheet has beyond its content stays under it, not between its parts.
    m_column->addStretch(1);
    // Needs the field made by setupPayment(). render() does not write the amount, so without this
    // call the field would start out blank.
    fillAmount();
    onLanguageChange(this, [this] { render(); });
    loadStanding();
}

// Currency code of the book in the session, used beside the debt for reminders, instalment choices
// and amounts.
QString DebtDetailSheet::bookCurrency() const { return m_session.currencyCode(); }

QString DebtDetailSheet::money(Cents amount) const { return DebtLook::money(m_debt, amount, bookCurrency()); }

// The texts and tooltips are left empty here and set in renderHeader(), so a language change
// reaches them too. The same holds for the other setup methods.
void DebtDetailSheet::setupHeader() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    m_name = new TextLabel(QString(), TextStyle::Headline, ColorRole::Text, this);
    m_name->setObjectName(QStringLiteral("debtSheetName"));
    m_name->setWordWrap(true);
    row->addWidget(m_name, 1);
    m_whatsapp = new IconButton(QStringLiteral("chat"), QString(), this);
    m_whatsapp->setObjectName(QStringLiteral("debtWhatsApp"));
    m_whatsapp->setRole(ColorRole::Income);
    connect(m_whatsapp, &QAbstractButton::clicked, this, &DebtDetailSheet::whatsapp);
    row->addWidget(m_whatsapp, 0, Qt::AlignTop);
    m_column->addLayout(row);
}

void DebtDetailSheet::setupPayment() {
    m_payBlock = new QWidget(this);
    auto *column = new QVBoxLayout(m_payBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    m_amount = new TextField(QString(), m_payBlock);
    m_amount->setName(QStringLiteral("debtPayAmount"));
    // Only a hint to on-screen keyboards; a physical one can still enter any text, which is why
    // readPayment() checks it.
    m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Submitting the field and clicking the button below lead to the same method, whose busy test
    // stops a second payment while one is running.
    connect(m_amount, &TextField::submitted, this, &DebtDetailSheet::pay);
    column->addWidget(m_amount);
    m_receipt = new debt_detail::ReceiptChip(this, m_payBlock);
    connect(m_receipt, &QAbstractButton::clicked, this, &DebtDetailSheet::pickReceipt);
    column->addWidget(m_receipt);
    m_pay = new Button(QString(), Button::Kind::Primary, m_payBlock);
    m_pay->setObjectName(QStringLiteral("debtPay"));
    m_pay->setIconName(QStringLiteral("check"));
    m_pay->setDefault(true);
    connect(m_pay, &QPushButton::clicked, this, &DebtDetailSheet::pay);
    column->addWidget(m_pay);
    m_column->addWidget(m_payBlock);

    // Takes the place of the payment block when nothing is outstanding. Both sit in the column,
    // and renderPayment() shows exactly one of them.
    m_closedLine = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Hint, this);
    m_closedLine->setObjectName(QStringLiteral("debtClosedLine"));
    m_closedLine->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_closedLine);
}

// The button on the left gets no click handler here, because its meaning depends on the debt;
// renderActions() connects it.
void DebtDetailSheet::setupActions() {
    auto *row = new QHBoxLayout;
    m_action = new Button(QString(), Button::Kind::Text, this);
    m_action->setObjectName(QStringLiteral("debtAction"));
    row->addWidget(m_action, 1, Qt::AlignLeft);
    row->addStretch(1);
    m_more = new IconButton(QStringLiteral("more_vert"), QString(), this);
    m_more->setObjectName(QStringLiteral("debtMore"));
    connect(m_more, &QAbstractButton::clicked, this, &DebtDetailSheet::moreActions);
    row->addWidget(m_more);
    m_column->addLayout(row);
}

// Replaces whatever was typed, so it is called for a new debt state and not on every redraw. If
// the next instalment has 250.00 outstanding out of 1000.00 for the debt, the field gets 250.00;
// without a next instalment it gets 1000.00.
void DebtDetailSheet::fillAmount() {
    const std::optional<DebtInstalment> next = m_debt.nextInstalment();
    m_amount->setText((next ? next->outstanding : m_debt.outstanding).fixedText());
}

// Safe to repeat: it reads state and sends no request. The amount typed and the chosen receipt
// survive it.
void DebtDetailSheet::render() {
    renderHeader();
    renderDetails();
    renderPayment();
    renderActions();
}

void DebtDetailSheet::renderHeader() {
    m_name->setText(m_debt.partyName);
    // The phone number comes with the standing and not with the debt, so the button stays hidden
    // until that request has succeeded, and also when the number is blank.
    const bool phone = m_standing && !m_standing->phone.value_or(QString()).trimmed().isEmpty();
    m_whatsapp->setVisible(phone && !m_debt.settled && m_debt.outstanding > 0);
    m_whatsapp->setEnabled(!m_busy);
    m_whatsapp->setToolTip(tr2("Enviar por WhatsApp", "Send on WhatsApp"));
}

// Every part made here must have m_details as its parent, also when it sits in a nested row,
// because the cleanup below finds old widgets as direct children of m_details.
void DebtDetailSheet::renderDetails() {
    // Drawn again from the debt: the old parts go once control is back in the event loop.
    for (QWidget *w : m_details->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        // Old widgets live on until the event loop deletes them. Without a name they cannot be
        // mistaken for the new ones in a search by object name.
        w->setObjectName(QString());
        w->deleteLater();
    }
    // Deleting a layout item removes spacing and nested layouts but not the widgets they arranged;
    // those were dealt with above.
    while (QLayoutItem *item = m_detailsLayout->takeAt(0))
        delete item;
    QWidget *host = m_details;
    // The badge needs at least one debt on record or a credit block. A blocked payer with a total
    // of zero still gets it, so the block is not missed.
    if (m_standing && (m_standing->total >= 1 || m_standing->lendingBlocked))
        m_detailsLayout->addWidget(standingBadge(host));
    const QString description = m_debt.description.value_or(QString()).trimmed();
    if (!description.isEmpty())
        m_detailsLayout->addWidget(
            detailLine(description, TextStyle::Body, ColorRole::Muted, host, QStringLiteral("debtSheetDescription")));
    renderFigures(m_detailsLayout, host);
    if (m_debt.inInstalments())
        renderInstalments(m_detailsLayout, host);
    if (!m_debt.payments.isEmpty())
        renderMovements(m_detailsLayout, host);
}

// Shows total, paid and still owed side by side, then interest and late fees only when above zero.
// With interest, the first caption changes to the total to pay, and the line beneath splits that
// total into amount and interest.
void DebtDetailSheet::renderFigures(QVBoxLayout *column, QWidget *host) {
    auto *figures = new QHBoxLayout;
    figures->setSpacing(Metrics::kSpace12);
    figures->addWidget(debtFigure(m_debt.interest > 0 ? tr2("Total a pagar", "Total to pay") : tr2("Monto", "Amount"),
                                  money(m_debt.totalDue), ColorRole::Text, QStringLiteral("debtFigureTotal"), host),
                       1);
    figures->addWidget(
        debtFigure(tr2("Pagado", "Paid"), money(m_debt.paid), ColorRole::Muted, QStringLiteral("debtFigurePaid"), host),
        1);
    figures->addWidget(debtFigure(tr2("Falta", "Still owed"), money(m_debt.outstanding),
                                  DebtLook::directionRole(m_debt), QStringLiteral("debtFigureOwed"), host),
                       1);
    column->addLayout(figures);
    if (m_debt.interest > 0)
        column->addWidget(detailLine(
            tr2(QStringLiteral("Monto: %1  ·  Interés: %2 (%3%)"), QStringLiteral("Amount: %1  ·  Interest: %2 (%3%)"))
                .arg(moneyInText(m_debt.amount), moneyInText(m_debt.interest), DebtLook::rateText(m_debt.interestRate)),
            TextStyle::Small, ColorRole::Muted, host, QStringLiteral("debtInterestLine")));
    if (m_debt.lateFees > 0) {
        auto *fees = detailLine(tr2("Mora acumulada: %1", "Late fees so far: %1").arg(moneyInText(m_debt.lateFees)),
                                TextStyle::BodyStrong, ColorRole::Danger, host, QStringLiteral("debtLateFees"));
        column->addWidget(fees);
    }
    // With instalments the dates stand on their own rows, so the single due line is left out.
    if (m_debt.inInstalments())
        return;
    const bool overdue = m_debt.overdue(DebtLook::bookNow(m_session.timeZone()));
    auto *due = new QHBoxLayout;
    due->setSpacing(Metrics::kSpace8);
    // An originalDueAt means the date has been moved before: it changes the icon and adds the line
    // on the time granted below.
    due->addWidget(new IconView(m_debt.originalDueAt ? QStringLiteral("more_time") : QStringLiteral("event"),
                                Metrics::kIconMedium, overdue ? ColorRole::Danger : ColorRole::Muted, host));
    auto *dueText = new TextLabel(m_debt.dueAt ? tr2("Vence %1", "Due %1").arg(DebtLook::day(*m_debt.dueAt))
                                               : tr2("Vence · Sin fecha", "Due · No date"),
                                  TextStyle::BodyStrong, overdue ? ColorRole::Danger : ColorRole::Muted, host);
    dueText->setObjectName(QStringLiteral("debtDueLine"));
    due->addWidget(dueText, 1);
    column->addLayout(due);
    if (m_debt.originalDueAt)
        column->addWidget(detailLine(DebtLook::timeGranted(*m_debt.originalDueAt), TextStyle::Caption, ColorRole::Hint,
                                     host, QStringLiteral("debtTimeGranted")));
}

// The rows follow the order in m_debt.instalments; nothing is sorted here. The counter above them
// sets the paid ones against the size of that list.
void DebtDetailSheet::renderInstalments(QVBoxLayout *column, QWidget *host) {
    auto *header = new SectionHeader(tr2("Cuotas", "Instalments"), host);
    header->setCapitals(false);
    auto *count = detailLine(tr2(QStringLiteral("%1 de %2 cuotas pagadas"), QStringLiteral("%1 of %2 instalments paid"))
                                 .arg(m_debt.instalmentsPaid())
                                 .arg(m_debt.instalments.size()),
                             TextStyle::Caption, ColorRole::Muted, host, QStringLiteral("debtInstalmentsPaid"));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(header);
    headerRow->addWidget(count, 1);
    column->addLayout(headerRow);
    for (const DebtInstalment &i : m_debt.instalments)
        column->addWidget(instalmentRow(i, host));
}

QWidget *DebtDetailSheet::instalmentRow(const DebtInstalment &instalment, QWidget *host) {
    // Paid; closed unpaid with its debt (written off, or settled without
    // collecting); late; or open. Only late and open ones take a click, and
    // the whole row opens one.
    const bool paid = m_debt.isPaid(instalment);
    // The tests build on each other: paid wins over closed, and closed over late. An unpaid
    // instalment past its date in a settled debt is thus closed, not late. A late one still counts
    // as open.
    const bool closed = !paid && m_debt.settled;
    const bool late = !paid && !closed && instalment.overdue();
    const bool open = !paid && !closed;
    auto *row = new Button(QString(), Button::Kind::Row, host);
    row->setObjectName(QStringLiteral("instalment_%1").arg(instalment.position));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
    line->setSpacing(Metrics::kSpace10);
    line->addWidget(new IconView(paid     ? QStringLiteral("check_circle")
                                 : closed ? QStringLiteral("block")
                                 : late   ? QStringLiteral("error")
                                          : QStringLiteral("radio_button_unchecked"),
                                 Metrics::kIconMedium,
                                 paid     ? ColorRole::Income
                                 : closed ? ColorRole::Hint
                                 : late   ? ColorRole::Danger
                                          : ColorRole::Text,
                                 row),
                    0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new TextLabel(DebtLook::instalmentTitle(instalment), TextStyle::BodyStrong,
                                open ? (late ? ColorRole::Danger : ColorRole::Text) : ColorRole::Hint, row);
    title->setWordWrap(true);
    if (paid)
        strikeOut(title);
    texts->addWidget(title);
    addInstalmentDetails(texts, instalment, closed, late, row);
    line->addLayout(texts, 1);
    // Paid: its amount struck through; closed: what it was left owing; else what it owes now.
    const Cents figure = paid     ? instalment.amount
                         : closed ? std::max(Cents(), instalment.amount - instalment.paidToInstalment())
                                  : instalment.outstanding;
    auto *amount = new TextLabel(money(figure), TextStyle::BodyStrong,
                                 open ? DebtLook::directionRole(m_debt) : ColorRole::Hint, row);
    amount->setObjectName(QStringLiteral("instalmentAmount"));
    if (paid)
        strikeOut(amount);
    line->addWidget(amount, 0, Qt::AlignTop);
    if (open) {
        line->addWidget(new IconView(QStringLiteral("chevron_right"), Metrics::kIconMedium, ColorRole::Hint, row), 0,
                        Qt::AlignTop);
        row->setCursor(Qt::PointingHandCursor);
        row->setEnabled(!m_busy);
        // The lambda keeps its own copy of the instalment, because m_debt and its list are
        // replaced when a request is answered while this row may still exist.
        connect(row, &QAbstractButton::clicked, this, [this, instalment] {
            if (!m_busy)
                instalmentActions(instalment);
        });
    } else {
        // Closed and paid rows leave the tab order and let mouse events pass through. They are not
        // disabled, so their look comes from the colours chosen above.
        row->setFocusPolicy(Qt::NoFocus);
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return row;
}

// The lines under an instalment's title: why a closed one owes nothing, how
// late a late one is, what a part payment went to, and more time given.
void DebtDetailSheet::addInstalmentDetails(QVBoxLayout *texts, const DebtInstalment &instalment, bool closed, bool late,
                                           QWidget *row) {
    // A closed instalment takes its word from the debt as a whole: written off if the debt is
    // lost, settled otherwise.
    if (closed)
        texts->addWidget(detailLine(m_debt.lost ? tr2("Perdida", "Written off") : tr2("Saldada", "Settled"),
                                    TextStyle::Caption, ColorRole::Hint, row, QStringLiteral("instalmentClosed")));
    // Lateness comes before the part payment line, so a late instalment that was partly paid shows
    // only how late it is. A closed one with a part payment shows both its closing word and that
    // line.
    if (late) {
        texts->addWidget(detailLine(DebtLook::lateness(instalment, moneyInText(instalment.lateFee)), TextStyle::Caption,
                                    ColorRole::Danger, row));
    } else if (!m_debt.isPaid(instalment) && instalment.paid > 0) {
        // What went to the instalment over its amount, and apart what went to its late fee.
        QString paidLine = money(instalment.paidToInstalment()) + QStringLiteral(" / ") + money(instalment.amount);
        // With 30.00 paid to an instalment of 100.00 and 5.00 to its late fee, the line gives
        // 30.00 / 100.00 and then 5.00 to the late fee.
        if (instalment.lateFeePaid > 0)
            paidLine += QStringLiteral(" · ") +
                        tr2("%1 a la mora", "%1 to the late fee").arg(money(instalment.lateFeePaid));
        texts->addWidget(detailLine(paidLine, TextStyle::Caption, ColorRole::Hint, row, QStringLiteral("instalmentPaid")));
    }
    if (instalment.originalDueAt)
        texts->addWidget(
            detailLine(DebtLook::timeGranted(*instalment.originalDueAt), TextStyle::Label, ColorRole::Muted, row));
}

// Called only when there are movements, so the header never stands over an empty list. They appear
// in the order the debt holds them.
void DebtDetailSheet::renderMovements(QVBoxLayout *column, QWidget *host) {
    auto *header = new SectionHeader(tr2("Movimientos", "Movements"), host);
    header->setCapitals(false);
    column->addWidget(header);
    for (const DebtMovement &m : m_debt.payments) {
        // Sign, arrow and colour follow the movement's type and not the direction of the debt. Any
        // type but Income is shown as going out, in line with movementsNet().
        const bool income = m.type == TxnType::Income;
        const ColorRole role = income ? ColorRole::Income : ColorRole::Expense;
        auto *line = new QHBoxLayout;
        line->setSpacing(Metrics::kSpace10);
        line->addWidget(new IconView(income ? QStringLiteral("south_west") : QStringLiteral("north_east"),
                                     Metrics::kIconMedium, role, host));
        line->addWidget(new ElidedText(m.description.value_or(QString()), TextStyle::Body, ColorRole::Text, host), 1);
        auto *amount = new TextLabel((income ? QStringLiteral("+") : QStringLiteral("\u2212")) + money(m.amount),
                                     TextStyle::BodyStrong, role, host);
        amount->setObjectName(QStringLiteral("movementAmount"));
        line->addWidget(amount);
        column->addLayout(line);
    }
}

// Reads m_standing without testing it, so it may be called only once the standing has arrived;
// renderDetails() sees to that.
QWidget *DebtDetailSheet::standingBadge(QWidget *host) const {
    auto *row = new QWidget(host);
    row->setObjectName(QStringLiteral("debtStanding"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace6);
    const auto [text, role] = ratingLook(m_standing->rating);
    auto *chip = new StatusPill(text, role, row);
    chip->setObjectName(QStringLiteral("debtRating"));
    line->addWidget(chip);
    if (m_standing->lendingBlocked) {
        auto *blocked = new StatusPill(tr2("Sin crédito", "No credit"), ColorRole::Danger, row);
        blocked->setObjectName(QStringLiteral("debtNoCredit"));
        line->addWidget(blocked);
    }
    // The history text needs a settled or a lost debt; a late count alone does not bring it up.
    // Without it, the stretch keeps the chips at the left edge.
    if (m_standing->settled > 0 || m_standing->lost > 0) {
        auto *history = new ElidedText(AppLocalizations::current().payerHistory(
                                           int(m_standing->settled), int(m_standing->late), int(m_standing->lost)),
                                       TextStyle::Caption, ColorRole::Hint, row);
        history->setObjectName(QStringLiteral("debtHistory"));
        line->addWidget(history, 1);
    } else {
        line->addStretch(1);
    }
    return row;
}

// Chooses between the payment block and the closed line by the outstanding amount alone. The
// button's texts are set even while the block is hidden, so they are right when it appears again.
void DebtDetailSheet::renderPayment() {
    const bool owing = m_debt.outstanding > 0;
    m_payBlock->setVisible(owing);
    m_closedLine->setVisible(!owing);
    m_amount->setLabel(tr2("Registrar abono", "Record a payment"));
    m_receipt->show(m_receiptBytes, m_receiptName, !m_receiptPath.isEmpty(), m_busy);
    const std::optional<DebtInstalment> next = m_debt.nextInstalment();
    // Left empty when there is no next instalment, as the caption chosen then has no place for a
    // number. The caption names the next instalment even if another amount has been typed.
    const QString n = next ? QString::number(next->position) : QString();
    m_pay->setCaption(!next               ? tr2("Registrar abono", "Record a payment")
                      : m_debt.owedByUs() ? tr2("Pagar la cuota %1", "Pay instalment %1").arg(n)
                                          : tr2("Cobrar la cuota %1", "Collect instalment %1").arg(n));
    m_pay->setTone(m_debt.owedByUs() ? Button::Tone::Expense : Button::Tone::Income);
    m_pay->setBusy(m_busy);
    m_pay->setEnabled(!m_busy);
    if (owing)
        return;
    // Nothing outstanding does not mean settled. A debt paid up but not yet closed gets the green
    // line here, and renderActions() can then offer to mark it as settled.
    if (m_debt.settled) {
        m_closedLine->setText(m_debt.lost ? tr2("Perdida", "Written off") : tr2("Saldada", "Settled"));
        m_closedLine->setColorRole(m_debt.lost ? ColorRole::Danger : ColorRole::Hint);
    } else {
        m_closedLine->setText(tr2("Ya está pagada por completo.", "This is paid in full."));
        m_closedLine->setColorRole(ColorRole::Income);
    }
}

// One button serves several actions, and the first branch that fits decides: more time, open
// again, hidden while money is owed without an extension being possible, and last mark as settled.
// A debt with zero outstanding that is neither settled nor extendable reaches the last one.
void DebtDetailSheet::renderActions() {
    // Each redraw connects a new lambda. Without dropping the earlier ones, a click after three
    // redraws would start the action three times, or start one that no longer fits the debt.
    m_action->disconnect(this);
    m_action->setVisible(true);
    if (m_debt.canGiveTime(DebtLook::bookNow(m_session.timeZone())) && !m_debt.settled) {
        m_action->setCaption(tr2("Dar plazo", "Give more time"));
        m_action->setIconName(QStringLiteral("more_time"));
        // The next instalment is looked up at the click. When there is none, giveTime() receives
        // an empty value and extends the debt itself.
        connect(m_action, &QPushButton::clicked, this, [this] { giveTime(m_debt.nextInstalment()); });
    } else if (m_debt.settled) {
        m_action->setCaption(tr2("Volver a abrir", "Open again"));
        m_action->setIconName(QStringLiteral("lock_open"));
        connect(m_action, &QPushButton::clicked, this, [this] { settle(true); });
    } else if (m_debt.outstanding > 0) {
        m_action->setVisible(false);
    } else {
        m_action->setCaption(tr2("Marcar como saldada", "Mark as settled"));
        m_action->setIconName(QStringLiteral("task_alt"));
        connect(m_action, &QPushButton::clicked, this, [this] { settle(false); });
    }
    m_action->setEnabled(!m_busy);
    // Repeats the conditions of moreActions(), so the button is hidden whenever its menu would be
    // empty. A new entry there needs its condition here as well.
    const bool anyEntry = (m_debt.outstanding > 0 && !m_debt.settled) ||
                          (!m_debt.owedByUs() && !m_debt.lost && m_debt.outstanding > 0) || m_debt.canDelete;
    m_more->setVisible(anyEntry);
    m_more->setEnabled(!m_busy);
    m_more->setToolTip(tr2("Más", "More"));
}

// Draws the sheet at once from the debt alone, then asks for the standing if the debt has a party.
// The badge and the WhatsApp button can appear only after that answer.
void DebtDetailSheet::loadStanding() {
    render();
    if (!m_debt.partyId)
        return;
    QPointer<DebtDetailSheet> self(this);
    // Has its own handle, apart from m_call, so a payment started meanwhile does not replace this
    // request. It leaves m_busy alone, and the sheet can be used while it runs.
    m_standingCall = m_api.sales().fetchStanding(*m_debt.partyId, this, [self](Result<PayerStanding> r) {
        // A standing that does not come is no news: nothing is said.
        if (!self || !r.ok())
            return;
        self->m_standing = r.value();
        self->render();
    });
}

// The change is marked before finish(), while the sheet is still on the navigator. The flag also
// goes along as the sheet's result and reaches the done callback of show().
void DebtDetailSheet::closeWith(bool changed) {
    if (changed)
        Navigator::markChanged(this);
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, changed);
}
