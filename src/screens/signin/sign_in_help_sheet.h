#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

// "How Tarvik works": a short tour of the app for someone who has not signed
// in yet, opened from the sign-in screen. Keeps no state and returns nothing.
class SignInHelpSheet : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet over the screen that holds `from`.
    static void show(QWidget *from);

    // The visual tour that "See visual tour" opens as a full page; wired by
    // the layer that owns the account screens. Without one the button is not
    // shown.
    using TourFactory = std::function<QWidget *()>;
    static void setVisualTour(TourFactory factory);
    static bool hasVisualTour();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    SignInHelpSheet();
    void setupHeader(QVBoxLayout *column);
    void setupSections(QVBoxLayout *column);
    void setupFooter(QVBoxLayout *column);
    void openTour();

    QWidget *m_header = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_sections = nullptr;
    QWidget *m_footer = nullptr;
};
