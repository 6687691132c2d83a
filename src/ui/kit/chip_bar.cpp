#include "ui/kit/chip_bar.h"

#include "ui/flow_layout.h"
#include "ui/kit/button.h"

ChipBar::ChipBar(const QStringList &labels, QWidget *parent) : QWidget(parent) {
    // Chips that do not fit the width go on to the next line, whole: a
    // squeezed chip would cut its text.
    auto *flow = new FlowLayout(this, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Unnamed segments follow the control's name, which is usually set after construction.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        for (int i = int(m_names.size()); i < m_chips.size(); ++i)
            m_chips[i]->setObjectName(name + QStringLiteral("_%1").arg(i));
    });
    setLabels(labels);
}

void ChipBar::setLabels(const QStringList &labels) {
    if (labels.size() == m_chips.size()) {
        for (int i = 0; i < labels.size(); ++i)
            m_chips[i]->setCaption(labels[i]);
        return;
    }
    qDeleteAll(m_chips);
    m_chips.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new Button(labels[i], Button::Kind::Chip, this);
        chip->setObjectName(i < m_names.size() ? m_names[i] : objectName() + QStringLiteral("_%1").arg(i));
        connect(chip, &QPushButton::clicked, this, [this, i] {
            const bool changed = i != m_current;
            setCurrentIndex(i);
            if (changed)
                emit currentChanged(i);
        });
        layout()->addWidget(chip);
        m_chips.append(chip);
    }
    setCurrentIndex(m_current);
}

void ChipBar::setChipNames(const QStringList &names) {
    m_names = names;
    for (int i = 0; i < m_chips.size() && i < names.size(); ++i)
        m_chips[i]->setObjectName(names[i]);
}

void ChipBar::setCurrentIndex(int index) {
    m_current = index;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == index);
}
