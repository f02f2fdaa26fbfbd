/*
 * Builds the alert as a column of title, optional message and action buttons inside a
 * CorvaneRoute, and hands the outcome back as a future. A button pops the route with its own
 * index; the route's popped signal turns that, or a close without a value, into the future's
 * single result. The template in the header maps the index to the caller's value, and
 * showCorvaneConfirm reduces it to a bool. The panel is filled before it goes to the route,
 * because the route measures it at once.
 */
#include "overlays/corvane_dialog.h"

#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "overlays/corvane_route.h"
#include "controls/corvane_accessible.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>

using namespace corvane;

namespace {

// The alert's box: windowBackground, a hairline separator border, radius kSheetRadius.
class DialogPanel : public QWidget {
public:
    explicit DialogPanel(QWidget *parent = nullptr)
        : QWidget(parent)
    {}
    bool hasHeightForWidth() const override { return true; }
    // Needs a layout on the panel; showDialogIndex installs the column before setPanel() leads to
    // the first measurement. CorvaneRoute::panelGeometry() calls this again with the width it
    // really grants, so a window narrower than kDialogWidth still gets a height that fits the
    // rewrapped text.
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
    QSize sizeHint() const override { return {kDialogWidth, heightForWidth(kDialogWidth)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &p = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(p.separator, 1));
        painter.setBrush(p.windowBackground);
        // A pen of width 1 is centred on its path, so the half-pixel inset keeps the hairline
        // inside the widget instead of losing half of it at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSheetRadius,
                                kSheetRadius);
    }
};

} // namespace

namespace corvane::detail {

QFuture<int> showDialogIndex(QWidget *context, const QString &title, const QString &message,
                             const QList<DialogActionView> &actions)
{
    // Shared with the popped handler, so it outlives this call; a QPromise destroyed before
    // finish() would cancel the future.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();

    auto *route = new CorvaneRoute(context);
    route->setObjectName(QStringLiteral("corvane-dialog"));
    route->setBarrierColor(CorvaneTheme::palette().dialogBarrier);
    // Escape keeps the route's default and still closes the dialog, which ends as index -1.
    route->setBarrierDismissible(false);
    route->setAnimated(true);
    route->setPanelShadow(kSheetRadius, QColor::fromRgba(kSheetShadow), kSheetShadowOffset,
                          kSheetShadowBlur);

    auto *panel = new DialogPanel;
    panel->setObjectName(QStringLiteral("dialog-panel"));
    corvane::setAccessibleRole(panel, QAccessible::AlertMessage); // before anyone asks
    panel->setAccessibleName(title);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(kSheetPadX, kSheetPadX, kSheetPadX, kSheetTitleTop);
    column->setSpacing(0);
    auto *titleLabel = new CorvaneLabel(title, CorvaneTextStyle::Headline);
    titleLabel->setObjectName(QStringLiteral("dialog-title"));
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    if (!message.isEmpty()) {
        column->addSpacing(6);
        auto *messageLabel = new CorvaneLabel(message, CorvaneTextStyle::Body);
        messageLabel->setObjectName(QStringLiteral("dialog-message"));
        messageLabel->setWordWrap(true);
        messageLabel->setAlignment(Qt::AlignHCenter);
        column->addWidget(messageLabel);
    }
    column->addSpacing(kSheetTitleTop);
    auto *row = new QHBoxLayout;
    row->setSpacing(kSheetActionGap);
    // Destructive is tested first, so it wins over the last position: in showCorvaneConfirm,
    // Cancel (0) is Secondary and the confirm button (1) is Destructive, not Primary.
    for (int i = 0; i < actions.size(); ++i) {
        const auto &a = actions.at(i);
        // The last action is the default one; a destructive action is drawn in red.
        const CorvaneButtonKind kind = a.destructive             ? CorvaneButtonKind::Destructive
                                       : i == actions.size() - 1 ? CorvaneButtonKind::Primary
                                                                 : CorvaneButtonKind::Secondary;
        auto *button = new CorvaneButton(a.label, kind);
        button->setObjectName(QStringLiteral("dialog-action-%1").arg(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(button, &QAbstractButton::clicked, route, [route, i] { route->pop(i); });
        row->addWidget(button);
    }
    column->addLayout(row);
    route->setPanel(panel);
    // The validity test keeps "closed" apart from the first action: toInt() on an invalid QVariant
    // gives 0, which would read as a click on button 0.
    QObject::connect(route, &CorvaneRoute::popped, route, [promise](const QVariant &result) {
        promise->addResult(result.isValid() ? result.toInt() : -1);
        promise->finish();
    });
    route->open();
    return future;
}

} // namespace corvane::detail

QFuture<bool> showCorvaneConfirm(QWidget *context, const QString &confirmLabel,
                                 const QString &message, const QString &title)
{
    // Each action reads label, value, destructive. Cancel yields a contained false and Escape an
    // empty optional; value_or() makes both false.
    return showCorvaneDialog<bool>(context, title, message,
                                   {{QObject::tr("Cancel"), false, false},
                                    {confirmLabel, true, true}})
        .then([](const std::optional<bool> &chosen) { return chosen.value_or(false); });
}
