#pragma once

#include <QWidget>

class TextLabel;

// The last row of a list while more rows remain than are shown: a spinner,
// "Loading more…" and how many rows are shown of how many (no count while the
// total is not known yet: a negative total).
class ShowMoreFooter : public QWidget {
    Q_OBJECT
public:
    ShowMoreFooter(int shown, int total, QWidget *parent = nullptr);

    // "10 of 11" ("10 de 11" in Spanish), plain integers without grouping.
    static QString countText(int shown, int total);

    // The same footer under a list that narrowed or grew.
    void setCount(int shown, int total);

private:
    void retranslate();

    TextLabel *m_title;
    TextLabel *m_count;
    int m_shown;
    int m_total;
};
