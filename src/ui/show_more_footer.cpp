/*
 * Stacks a spinner, a title and a count in one centred column and keeps both texts in step with
 * the language and the numbers. The constructor creates the labels empty; retranslate() fills them
 * from m_shown and m_total, and runs from the language hook and from setCount(). A negative total
 * both hides the count and blanks its text.
 */
#include "ui/show_more_footer.h"

#include "l10n/locale_controller.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QVBoxLayout>

ShowMoreFooter::ShowMoreFooter(int shown, int total, QWidget *parent)
    : QWidget(parent), m_shown(shown), m_total(total) {
    setObjectName(QStringLiteral("showMoreFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 18);
    column->setSpacing(0);
    auto *spinner = new Spinner(18, ColorRole::Primary, this);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(Metrics::kSpace10);
    m_title = new TextLabel({}, TextStyle::Label, ColorRole::Muted, this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("showMoreTitle"));
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(3);
    m_count = new TextLabel({}, TextStyle::Caption, ColorRole::Hint, this);
    QFont countFont = m_count->font();
    countFont.setPixelSize(12);
    m_count->setFont(countFont);
    m_count->setObjectName(QStringLiteral("showMoreCount"));
    column->addWidget(m_count, 0, Qt::AlignHCenter);
    m_count->setVisible(total >= 0);
    onLanguageChange(this, [this] { retranslate(); });
}

void ShowMoreFooter::setCount(int shown, int total) {
    // The same numbers again touch no label.
    if (shown == m_shown && total == m_total)
        return;
    m_shown = shown;
    m_total = total;
    // The total may become known later: going from -1 to 11 brings the count into view, going back
    // hides it.
    m_count->setVisible(total >= 0);
    // Comes after the two numbers are stored, because retranslate() reads the members and takes no
    // arguments.
    retranslate();
}

void ShowMoreFooter::retranslate() {
    m_title->setText(tr2(QStringLiteral("Cargando más…"), QStringLiteral("Loading more…")));
    m_count->setText(m_total < 0 ? QString() : countText(m_shown, m_total));
}

QString ShowMoreFooter::countText(int shown, int total) {
    return QString::number(shown) + tr2(QStringLiteral(" de "), QStringLiteral(" of ")) + QString::number(total);
}
