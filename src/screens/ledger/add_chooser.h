#pragma once

#include <QWidget>

#include <functional>

// The sheet behind the home screen's Add button: income, expense, scan a
// receipt, or say it to the assistant. Each row closes the sheet first.
class AddChooser : public QWidget {
    Q_OBJECT
public:
    enum class Choice { Income, Expense, Scan, Say };

    explicit AddChooser(QWidget *parent = nullptr);

    // The whole flow from the home screen: the chooser, then the new-entry
    // screen; reload runs when an entry was saved (and after any scan).
    static void run(QWidget *home, std::function<void()> reload);
    // Hands run() to the home screen's Add button.
    static void install();

private:
    static void openAdd(QWidget *home, int type, std::function<void()> reload);
    static void scanReceipt(QWidget *home, std::function<void()> reload);
    static void speakMovement(QWidget *home, std::function<void()> reload);
};
