/*
 * Builds a button that fetches its link at the moment of the click, so it copies what the view
 * shows then and not what it showed when the button was made. A single-shot timer, owned by the
 * button, puts the caption back afterwards.
 */
#include "ui/common/copy_link.h"

#include "state/timing.h"

#include "controls/corvane_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>

namespace corvane::ui {

namespace {

const QString kCopy = QStringLiteral("Copy Link");
constexpr std::chrono::milliseconds kCopiedFor{1500};

} // namespace

CorvaneButton *createCopyLinkButton(const QString &key, std::function<QString()> link)
{
    auto *button = new CorvaneButton(kCopy, CorvaneButtonKind::Secondary);
    button->setObjectName(key);
    button->setCompact(true);
    button->setAccessibleName(kCopy);
    button->setToolTip(QStringLiteral("Copy a link that opens this in the app"));
    auto *restore = new QTimer(button);
    restore->setSingleShot(true);
    QObject::connect(restore, &QTimer::timeout, button, [button] { button->setText(kCopy); });
    QObject::connect(button, &CorvaneButton::clicked, button, [button, restore, link] {
        const QString text = link();
        if (text.isEmpty())
            return;
        QGuiApplication::clipboard()->setText(text);
        // The name stays "Copy Link"; the text says it worked.
        button->setText(QStringLiteral("Copied"));
        // Starting a running timer restarts it, so a second click keeps "Copied" up for the full
        // time again.
        restore->start(state::Timing::scaled(kCopiedFor));
    });
    return button;
}

} // namespace corvane::ui
