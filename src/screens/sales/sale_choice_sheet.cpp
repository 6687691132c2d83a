/*
 * Shows a sheet of tiles and reports which one the user picked. ask() finds the navigator of the
 * calling widget, hands it a new sheet and wraps the caller's callback; the constructor builds the
 * tiles, and a click finishes the sheet with the tile's position in the list. The navigator brings
 * that number back as a QVariant, which ask() turns into the index for the callback.
 */
#include "screens/sales/sale_choice_sheet.h"

#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kSaleChoiceIcon = 22;
constexpr double kSaleChoiceFaint = 0.45;
constexpr double kSaleChoiceMaxHeight = 0.8;

} // namespace

void SaleChoiceSheet::ask(QWidget *from, const QString &title, const QString &question,
                          const QList<SaleChoice> &choices, QObject *context, std::function<void(int)> done) {
    // Without a navigator for the calling widget no sheet opens and done is not called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.maxHeightFraction = kSaleChoiceMaxHeight;
    navigator->showSheet(
        new SaleChoiceSheet(title, question, choices), context,
        [done = std::move(done)](const QVariant &result) {
            // An invalid result means that no tile finished the sheet, and it becomes -1; a click
            // on the second tile arrives as 1.
            if (done)
                done(result.isValid() ? result.toInt() : -1);
        },
        options);
}

SaleChoiceSheet::SaleChoiceSheet(const QString &title, const QString &question, const QList<SaleChoice> &choices,
                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("saleChoiceSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace4);
    auto *heading = new TextLabel(title, TextStyle::TitleMedium, ColorRole::Text, this);
    heading->setObjectName(QStringLiteral("saleChoiceTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    // An empty question adds no label, so no blank line opens under the title.
    if (!question.isEmpty())
        column->addWidget(new TextLabel(question, TextStyle::Small, ColorRole::Muted, this));
    column->addSpacing(Metrics::kSpace8);
    for (int i = 0; i < choices.size(); ++i) {
        const SaleChoice &choice = choices.at(i);
        auto *tile = new Button(QString(), Button::Kind::Row, this);
        tile->setObjectName(choice.objectName);
        auto *line = new QHBoxLayout(tile);
        line->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *name = new TextLabel(choice.title, TextStyle::BodyStrong, ColorRole::Text, tile);
        // The texts and the icon lie on top of the button and let the mouse through, so a click on
        // them reaches the tile.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        auto *sub = new TextLabel(choice.subtitle, TextStyle::Small, choice.subtitleRole, tile);
        sub->setObjectName(QStringLiteral("saleChoiceSubtitle"));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        if (choice.enabled) {
            auto *icon = new IconView(QStringLiteral("add_circle_outline"), kSaleChoiceIcon, ColorRole::Primary, tile);
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(icon, 0, Qt::AlignVCenter);
        } else {
            // The effect sits on the tile, so it fades the labels inside along with it.
            auto *faint = new QGraphicsOpacityEffect(tile);
            faint->setOpacity(kSaleChoiceFaint);
            tile->setGraphicsEffect(faint);
        }
        tile->setEnabled(choice.enabled);
        // The button's caption is empty, so the height it needs is taken from the layout of the
        // labels inside it.
        tile->setMinimumHeight(line->sizeHint().height());
        // The index is captured by value, as the loop has ended by the time a click comes.
        connect(tile, &QPushButton::clicked, this, [this, i] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this, i);
        });
        column->addWidget(tile);
    }
}
