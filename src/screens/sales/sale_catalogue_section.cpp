// The counter's catalogue: a card per product, and the products clicks added
// kept in place while the pointer is on the catalogue.
#include "screens/sales/sale_catalogue_section.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/sales/sale_draft.h"
#include "ui/auto_paging.h"
#include "ui/catalog_thumb.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSaleTrailingIcon = 22;
constexpr double kSaleOutOfStock = 0.5;
// The room under the list's last card.
constexpr int kSaleListBottomRoom = Metrics::kSpace16;
// How often the counter looks whether the pointer left the catalogue it added from.
constexpr int kStayCheckMs = 100;
} // namespace

SaleCatalogueSection::SaleCatalogueSection(const SaleDraft &draft, QWidget *page, ListPageBody *body)
    : QObject(page), m_draft(draft), m_body(body) {
    m_body->setBottomRoom(kSaleListBottomRoom);
    QWidget *content = m_body->content();
    QVBoxLayout *rows = m_body->contentLayout();
    m_spinner = new Spinner(28, ColorRole::Primary, content);
    m_spinner->setObjectName(QStringLiteral("saleListSpinner"));
    rows->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_noMatch = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, content);
    m_noMatch->setObjectName(QStringLiteral("saleNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    rows->addWidget(m_noMatch);
    m_grid = new CardGrid(content);
    m_grid->setSpacing(Metrics::kGridGap);
    m_grid->setEqualHeights(false);
    m_grid->followWidth(page);
    rows->addWidget(m_grid);

    m_paging = new AutoPaging([this] { return int(m_draft.catalogue.size()); }, this);
    m_paging->attach(m_body->scrollArea());
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &SaleCatalogueSection::render);
    // Two across, the cards shown may no longer reach past the view.
    connect(m_grid, &CardGrid::columnsChanged, this, [this] {
        if (m_grid->footer())
            m_paging->scheduleFillCheck();
    });
}

void SaleCatalogueSection::retranslate() {
    m_noMatch->setText(tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
}

void SaleCatalogueSection::render() {
    const bool content = m_body->state() == ListPageBody::State::Content;
    m_spinner->setVisible(content && m_draft.loading);
    m_noMatch->setVisible(content && !m_draft.loading && m_draft.catalogue.isEmpty());
    m_grid->setPagedCards(
        content && !m_draft.loading, *m_paging, [this](int i) { return card(m_draft.catalogue.at(i)); },
        QStringLiteral("saleFooter"));
}

QWidget *SaleCatalogueSection::card(const Product &product) {
    const bool inStock = product.stockQty >= 1;
    QPointer<SaleCatalogueSection> self(this);
    std::function<void()> open;
    if (inStock)
        open = [self, product] {
            if (self)
                self->clicked(product);
        };
    auto *box = new ClickCard(m_grid, open);
    box->setObjectName(QStringLiteral("saleProduct_%1").arg(product.id));
    box->setAccessibleName(product.name);
    box->setProperty("chosen", m_draft.inCart(product) > 0);
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kRowGap);
    line->addWidget(new CatalogThumb(product.imageUrl, product.name, Metrics::kLeadLarge, box), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(product.name, TextStyle::CardTitle, ColorRole::Text, box);
    texts->addWidget(name);
    QString second;
    if (!inStock)
        second = tr2(QStringLiteral("Sin stock"), QStringLiteral("Out of stock"));
    else if (product.packSize.value_or(0) < 2)
        second = money(product.salePrice) + QStringLiteral(" · ") + SaleDraft::inStockText(product.stockQty);
    else
        second = money(product.salePrice) + QStringLiteral(" · ") + SaleDraft::packName(product) + QStringLiteral(" ×") +
                 QString::number(*product.packSize) + QStringLiteral(" ") + money(SaleDraft::packPrice(product));
    auto *detail = new ElidedText(second, TextStyle::Small, inStock ? ColorRole::Muted : ColorRole::Danger, box);
    detail->setObjectName(QStringLiteral("saleProductDetail"));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    if (inStock)
        line->addWidget(new IconView(product.hasVariants() ? QStringLiteral("grid_view") : QStringLiteral("add"),
                                     kSaleTrailingIcon, ColorRole::Primary, box),
                        0, Qt::AlignVCenter);
    else {
        auto *faint = new QGraphicsOpacityEffect(box);
        faint->setOpacity(kSaleOutOfStock);
        box->setGraphicsEffect(faint);
    }
    body->addLayout(line);
    return box;
}

// The grid's own cards only: the ones a render replaced wait for their
// deletion under the grid, hidden, where they would hold the old place.
QWidget *SaleCatalogueSection::cardOf(qint64 productId) const {
    const QString name = QStringLiteral("saleProduct_%1").arg(productId);
    const QList<QWidget *> cards = m_grid->cards();
    const auto found = std::find_if(cards.begin(), cards.end(),
                                    [&name](const QWidget *card) { return card->objectName() == name; });
    return found == cards.end() ? nullptr : *found;
}

// A desktop's pointer rests where it clicked, then goes on to the next card:
// the product stays in the catalogue while the pointer is on the catalogue, so
// that no card moves under it, and the clicked card stays at its place in the
// view as the cart grows above it. The next click, on it or on the next card,
// adds what was under the pointer.
void SaleCatalogueSection::clicked(const Product &product) {
    QWidget *row = cardOf(product.id);
    if (!row || !row->rect().contains(row->mapFromGlobal(QCursor::pos()))) {
        emit addAsked(product);
        return;
    }
    const int top = row->mapTo(m_body->scrollArea()->viewport(), QPoint()).y();
    emit stayAsked(product.id);
    if (!m_stayCheck) {
        m_stayCheck = new QTimer(this);
        m_stayCheck->setObjectName(QStringLiteral("saleStayCheck"));
        m_stayCheck->setInterval(kStayCheckMs);
        connect(m_stayCheck, &QTimer::timeout, this, &SaleCatalogueSection::checkStaying);
    }
    m_stayCheck->start();
    emit addAsked(product);
    keepCardAt(product.id, top);
}

void SaleCatalogueSection::keepCardAt(qint64 productId, int top) {
    QScrollArea *area = m_body->scrollArea();
    // The cart and the list shown and laid out now, as they will be drawn.
    auto layOut = [area] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area, &request);
    };
    layOut();
    QWidget *row = cardOf(productId);
    if (!row)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    const int wanted = std::max(0, bar->value() + row->mapTo(area->viewport(), QPoint()).y() - top);
    // A short list gets room below it to scroll by, until the pointer leaves.
    for (int i = 0; i < 3 && wanted > bar->maximum(); ++i) {
        m_stayRoom += wanted - bar->maximum();
        m_body->setBottomRoom(kSaleListBottomRoom + m_stayRoom);
        layOut();
    }
    bar->setValue(wanted);
}

// Once the pointer is off the catalogue, the products added leave it. A
// scroll moves the cards, not the pointer: they stay.
void SaleCatalogueSection::checkStaying() {
    if (!m_draft.staying.isEmpty() && pointerOnCatalogue())
        return;
    endStay();
}

void SaleCatalogueSection::endStay() {
    if (m_stayCheck)
        m_stayCheck->stop();
    if (m_stayRoom > 0) {
        m_stayRoom = 0;
        m_body->setBottomRoom(kSaleListBottomRoom);
    }
    if (!m_draft.staying.isEmpty())
        emit stayEnded();
}

// The part of the cards' grid on view: the cart above it and the bars around
// it are another place.
bool SaleCatalogueSection::pointerOnCatalogue() const {
    if (!m_grid->isVisible())
        return false;
    const QWidget *viewport = m_body->scrollArea()->viewport();
    const QRect grid(m_grid->mapToGlobal(QPoint()), m_grid->size());
    const QRect shown(viewport->mapToGlobal(QPoint()), viewport->size());
    return grid.intersected(shown).contains(QCursor::pos());
}
