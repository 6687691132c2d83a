/*
 * Builds one entry's widget tree once, in the constructor: a framed card with a badge at the left
 * and a column of text lines at the right. The entry is read just during that construction and not
 * kept, apart from the action code the badge copies, so a changed entry needs a new card. The
 * constructor lays out the frame and hands the empty column to auditEntryLines, which appends the
 * rows from top to bottom. Optional rows are not created at all when their data is missing, so
 * they leave no gap.
 */
#include "screens/account/audit_entry_card.h"

#include "screens/account/audit_log_model.h"
#include "ui/audit_palette.h"
#include "ui/elided_text.h"
#include "ui/fonts.h"
#include "ui/icon.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Icon side and context font size, both in pixels; the icon has to stay smaller than
// Metrics::kLeadSmall, or the inset computed in paintEvent turns negative.
constexpr int kAuditBadgeIcon = 18;
constexpr int kAuditContextPixels = 12;

// The family's icon on its square; the colours are read at paint time, so
// the families that take the palette's follow a switch of book.
class AuditFamilyBadge : public QWidget {
public:
    // The fixed size lets paintEvent take the inset from the metric instead of the widget's
    // current size. The repaint on a theme change is what brings new colours in, since no colour
    // is stored here.
    AuditFamilyBadge(const QString &action, QWidget *parent) : QWidget(parent), m_action(action) {
        setFixedSize(Metrics::kLeadSmall, Metrics::kLeadSmall);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const AuditPalette look = auditPaletteFor(m_action);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), Metrics::kRadius10, Metrics::kRadius10);
        p.fillPath(square, look.background);
        // Centres the icon by taking the same inset off all four sides. Dividing by 2.0 keeps half
        // pixels: a square of 33 with an icon of 18 gives 7.5, where integer division would give 7
        // and shift the icon.
        const qreal inset = (Metrics::kLeadSmall - kAuditBadgeIcon) / 2.0;
        Icon::paint(&p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), look.icon, look.foreground);
    }

private:
    QString m_action;
};

// Declared ahead because the constructor calls it before its body appears; the unnamed namespace
// reopened below is the same one, so both name one function.
void auditEntryLines(const AuditLogEntry &entry, QWidget *card, QVBoxLayout *column);

} // namespace

AuditEntryCard::AuditEntryCard(const AuditLogEntry &entry, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("auditEntry"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setProperty("card", true);
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace14, Metrics::kSpace14, Metrics::kSpace14);
    row->setSpacing(Metrics::kRowGap);
    auto *badge = new AuditFamilyBadge(entry.action, card);
    badge->setObjectName(QStringLiteral("auditEntryBadge"));
    // Top alignment keeps the badge beside the first line when a long context makes the column
    // tall.
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace4);
    row->addLayout(column, 1);
    auditEntryLines(entry, card, column);
}

namespace {

// Appends the rows in reading order. The widgets take card as their parent, while the nested
// layouts start without one and are owned once addLayout puts them into the column.
void auditEntryLines(const AuditLogEntry &entry, QWidget *card, QVBoxLayout *column) {
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace8);
    auto *action = new ElidedText(entry.action, TextStyle::BodyStrong, ColorRole::Text, card);
    action->setObjectName(QStringLiteral("auditEntryAction"));
    // The stretch of 1 gives the action code the spare width and makes it the part that is
    // shortened, while the time beside it keeps its natural width.
    top->addWidget(action, 1);
    auto *when = new TextLabel(audit_log::instantText(entry.createdAt), TextStyle::Caption, ColorRole::Muted, card);
    when->setObjectName(QStringLiteral("auditEntryTime"));
    top->addWidget(when, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(top);

    auto *who = new ElidedText(audit_log::actorText(entry), TextStyle::Small, ColorRole::Muted, card);
    who->setObjectName(QStringLiteral("auditEntryActor"));
    column->addWidget(who);

    if (entry.issueToTrackName) {
        auto *book = new QHBoxLayout;
        book->setSpacing(Metrics::kSpace6);
        book->addWidget(new IconView(QStringLiteral("track_changes"), Metrics::kIconSmall, ColorRole::Muted, card));
        auto *name = new ElidedText(*entry.issueToTrackName, TextStyle::Small, ColorRole::Muted, card);
        name->setObjectName(QStringLiteral("auditEntryBook"));
        book->addWidget(name, 1);
        column->addLayout(book);
    }
    if (const QString summary = audit_log::debtSummary(entry); !summary.isEmpty()) {
        auto *line = new TextLabel(summary, TextStyle::BodyStrong, ColorRole::Text, card);
        line->setObjectName(QStringLiteral("auditEntryDebt"));
        // Wraps where the rows above are elided, so the amounts in the summary stay readable on a
        // narrow card.
        line->setWordWrap(true);
        column->addWidget(line);
    }
    if (const QString json = audit_log::contextText(entry.context); !json.isEmpty()) {
        auto *block = new QFrame(card);
        block->setProperty("well", true);
        auto *inside = new QVBoxLayout(block);
        inside->setContentsMargins(Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace10, Metrics::kSpace8);
        // Server text, so plain; a fixed-width font keeps the JSON's indents lined up.
        auto *text = new QLabel(json, block);
        text->setObjectName(QStringLiteral("auditEntryContext"));
        // Left to itself QLabel guesses the format, and a context value that looks like markup
        // would be rendered as rich text instead of shown as written.
        text->setTextFormat(Qt::PlainText);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(kAuditContextPixels);
        text->setFont(mono);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inside->addWidget(text);
        column->addWidget(block);
    }
    // Both an absent and an empty address skip the row, which would otherwise read "IP: " with
    // nothing after it.
    if (entry.ipAddress && !entry.ipAddress->isEmpty()) {
        auto *ip = new TextLabel(QStringLiteral("IP: %1").arg(*entry.ipAddress), TextStyle::Caption, ColorRole::Muted, card);
        ip->setObjectName(QStringLiteral("auditEntryIp"));
        column->addWidget(ip);
    }
}

} // namespace
