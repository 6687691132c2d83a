#pragma once

#include "ui/navigator.h"

#include <QVariant>
#include <QWidget>

#include <functional>

// The screens the quotes list and its payments sheet open that belong to
// other areas (the messages and the receipts). Each registers its opener once
// at start (main.cpp); until one is registered the quotes offer no way to
// it, so they never show an empty stand-in.
namespace QuoteRoutes {

enum class Target {
    Chat,         // arg: QVariantList{quote id, title, subtitle}; closes with true when a message was sent
    ReceiptShare, // arg: the instalment's tax document id (qint64)
};

using Opener = std::function<void(QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done)>;

void set(Target target, Opener opener);
bool has(Target target);
bool open(Target target, QWidget *from, const QVariant &arg, QObject *context, Navigator::ResultFn done = {});

} // namespace QuoteRoutes
