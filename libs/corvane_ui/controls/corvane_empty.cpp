/*
 * Stacks a spinner over a wrapped message and keeps the pair vertically centred. The message text
 * lives only in the label, while the loading flag is kept here and drives the spinner's
 * visibility.
 */
#include "controls/corvane_empty.h"

#include "controls/corvane_label.h"
#include "controls/corvane_spinner.h"
#include "theme/metrics.h"

#include <QVBoxLayout>

using namespace corvane;

CorvaneEmpty::CorvaneEmpty(const QString &message, bool loading, QWidget *parent)
    : QWidget(parent)
    , _loading(loading)
    , _spinner(new CorvaneSpinner(kEmptySpinnerRadius, this))
    , _message(new CorvaneLabel(message, CorvaneTextStyle::Secondary, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kEmptySpinnerGap);
    // This stretch and the equal one at the end share the spare height, which centres the content
    // between them.
    layout->addStretch(1);
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(_message); // full width: a wrapped label needs it to find its height
    layout->addStretch(1);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _spinner->setObjectName(QStringLiteral("empty-spinner"));
    _message->setObjectName(QStringLiteral("empty-message"));
    _spinner->setVisible(loading);
}

void CorvaneEmpty::setMessage(const QString &message)
{
    _message->setText(message);
}

QString CorvaneEmpty::message() const
{
    return _message->text();
}

void CorvaneEmpty::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    // The layout gives a hidden spinner no room, so the message alone is then centred.
    _spinner->setVisible(loading);
}
