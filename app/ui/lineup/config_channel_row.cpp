/*
 * Shows one channel per row and stacks the rows under their bundle's heading. A row keeps a
 * channel record and takes its labels, lock and switch from it, but does not change the record.
 * Turning the switch only sends out toggled with the channel's id; the screen follows the record
 * again at the next setChannel. A new row is locked until setChannel is called with locked false.
 */
#include "ui/lineup/config_channel_row.h"

#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "controls/corvane_switch.h"
#include "theme/corvane_theme.h"
#include "ui/common/text_format.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kNumberWidth = 44;
constexpr int kRowHeight = 40;
constexpr int kGroupTop = 12;

// A channel row reads as a list item named by its channel.
QAccessibleInterface *rowAccessible(const QString &key, QObject *object)
{
    // Qt passes the class name with its namespaces, so this string must follow if the class is
    // renamed or moved. Null leaves the object to other factories.
    if (key == QLatin1String("corvane::ui::ConfigChannelRow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ListItem);
    return nullptr;
}

void installRowAccessibility()
{
    // A function's static is initialised once, so the factory is installed with the first row and
    // not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// Runs inside ConfigBundleGroup's initialiser list. The heading must exist by then, so _heading
// has to stay declared before _rows.
QVBoxLayout *groupLayout(QWidget *group, CorvaneLabel *heading)
{
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, kGroupTop, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    return layout;
}

} // namespace

// ---- ConfigChannelRow

ConfigChannelRow::ConfigChannelRow(api::Shared<care::Channel> channel, QWidget *parent)
    : QWidget(parent)
    , _number(new CorvaneLabel(QString(), CorvaneTextStyle::Body))
    , _name(new CorvaneLabel)
    , _lock(new CorvaneIcon(CorvaneSymbol::Lock, 12))
    , _required(
          new CorvaneLabel(QStringLiteral("Required by regulation"), CorvaneTextStyle::Caption))
    , _switch(new CorvaneSwitch)
{
    installRowAccessibility();
    const QString id = text(channel->id());
    setObjectName(QStringLiteral("cfg-row-") + id);
    setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(this);
    // The bottom pixel is kept free for the rule that paintEvent draws.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(8);
    _number->setRole(CorvaneRole::SecondaryLabel);
    _number->setFixedWidth(kNumberWidth);
    _name->setElide(true);
    // With its width hint ignored, a long name is elided instead of widening the row; the stretch
    // of 1 below gives it the space left over.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _lock->setRole(CorvaneRole::SecondaryLabel);
    _lock->setAccessibleName(QStringLiteral("Required by regulation"));
    _switch->setObjectName(QStringLiteral("cfg-switch-") + id);
    layout->addWidget(_number);
    layout->addWidget(_name, 1);
    layout->addWidget(_lock);
    layout->addWidget(_required);
    layout->addWidget(_switch);
    // The id is read when the switch changes, so it belongs to the record set last.
    connect(_switch, &CorvaneSwitch::changed, this,
            [this](bool value) { emit toggled(text(_channel->id()), value); });
    setChannel(std::move(channel), true);
}

void ConfigChannelRow::setChannel(api::Shared<care::Channel> channel, bool locked)
{
    _channel = std::move(channel);
    const QString name = text(_channel->name());
    _number->setText(QString::number(_channel->number()));
    _name->setText(name);
    const bool mustCarry = _channel->must_carry();
    _lock->setVisible(mustCarry);
    _required->setVisible(mustCarry);
    _switch->setValue(_channel->active());
    // Only turning a must-carry channel off is barred; one reported off can be turned back on.
    _switch->setEnabled(!locked && !(mustCarry && _channel->active()));
    _switch->setAccessibleName(name);
    setAccessibleName(QString::number(_channel->number()) + QStringLiteral(", ") + name
                      + (mustCarry ? QStringLiteral(", required by regulation") : QString()));
}

void ConfigChannelRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), CorvaneTheme::of(this).separator);
}

// ---- ConfigBundleGroup

ConfigBundleGroup::ConfigBundleGroup(const QString &bundleId, QWidget *parent)
    : QWidget(parent)
    , _heading(new CorvaneLabel(QString(), CorvaneTextStyle::BodySemibold))
    , _rows(groupLayout(this, _heading), 1) // after the heading
{
    _heading->setObjectName(QStringLiteral("cfg-bundle-") + bundleId);
}

void ConfigBundleGroup::setName(const QString &name)
{
    _heading->setText(name);
}

} // namespace corvane::ui
