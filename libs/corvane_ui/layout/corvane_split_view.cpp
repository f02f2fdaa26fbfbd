/*
 * Places a sidebar, a divider and a content pane side by side by setting their geometry directly,
 * without a QLayout. The divider only reports whole-pixel movement; the view turns it into a new
 * _sideWidth and lays out again. _sideWidth is the wished width and sidebarWidth() limits it to
 * the current size, so a sidebar squeezed by a narrow window widens again with it.
 */
#include "layout/corvane_split_view.h"

#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QMouseEvent>
#include <QPainter>

using namespace corvane;

CorvaneSplitDivider::CorvaneSplitDivider(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("split-divider"));
    setCursor(Qt::SplitHCursor);
    setAccessibleName(tr("Sidebar divider"));
}

void CorvaneSplitDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(width() / 2, 0, 1, height()), CorvaneTheme::of(this).separator);
}

void CorvaneSplitDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _dragging = true;
    // Global coordinates, because the divider moves during the drag and local ones would shift
    // with it.
    _lastPointerX = event->globalPosition().x();
    event->accept();
}

void CorvaneSplitDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return QWidget::mouseMoveEvent(event);
    const qreal x = event->globalPosition().x();
    const int dx = qRound(x - _lastPointerX);
    if (dx != 0) {
        // Advances by the pixels reported, not to x, so fractions carry over. From 100, a pointer
        // at 100.8 reports 1 and stores 101; 101.2 then reports 0.
        _lastPointerX += dx;
        emit dragged(dx);
    }
    event->accept();
}

void CorvaneSplitDivider::mouseReleaseEvent(QMouseEvent *event)
{
    _dragging = false;
    event->accept();
}

CorvaneSplitView::CorvaneSplitView(QWidget *sidebar, QWidget *content, int initialSidebarWidth,
                                   QWidget *parent)
    : QWidget(parent)
    , _sidebar(sidebar)
    , _content(content)
    , _divider(new CorvaneSplitDivider(this))
    , _sideWidth(initialSidebarWidth)
{
    // With no layout to adopt them, the panes are parented here, which also makes the view their
    // owner.
    sidebar->setParent(this);
    content->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(_divider, &CorvaneSplitDivider::dragged, this, &CorvaneSplitView::drag);
    relayout();
}

int CorvaneSplitView::maxSidebarWidth(int available)
{
    // The result is at least kSidebarMinWidth even in a tiny window, so sidebarWidthFor() gets a
    // valid range.
    return qBound(kSidebarMinWidth, int(available * kSidebarMaxFraction), kSidebarMaxWidth);
}

int CorvaneSplitView::sidebarWidthFor(int available, int sideWidth)
{
    return qBound(kSidebarMinWidth, sideWidth, maxSidebarWidth(available));
}

int CorvaneSplitView::sidebarWidth() const
{
    return sidebarWidthFor(width(), _sideWidth);
}

// Starting from the shown width lets a drag take effect at once: with 400 stored but limited to
// 300, a dx of -5 aims for 295, not 395.
void CorvaneSplitView::drag(int dx)
{
    // The movement is added to the current (limited) width and limited again.
    _sideWidth = qBound(kSidebarMinWidth, sidebarWidth() + dx, maxSidebarWidth(width()));
    relayout();
}

void CorvaneSplitView::relayout()
{
    const int side = sidebarWidth();
    _sidebar->setGeometry(0, 0, side, height());
    _divider->setGeometry(side, 0, kDividerWidth, height());
    // A view narrower than sidebar and divider leaves the content 0 wide, not negative.
    _content->setGeometry(side + kDividerWidth, 0, qMax(0, width() - side - kDividerWidth),
                          height());
}

void CorvaneSplitView::resizeEvent(QResizeEvent *)
{
    relayout();
}

QSize CorvaneSplitView::sizeHint() const
{
    const QSize c = _content->sizeHint();
    // Uses the wished width, since the limited one depends on the current width(), which this hint
    // helps to decide.
    return {_sideWidth + kDividerWidth + qMax(c.width(), 400),
            qMax(c.height(), _sidebar->sizeHint().height())};
}

QSize CorvaneSplitView::minimumSizeHint() const
{
    // A widget without a layout reports -1 for its minimum size hint, so both values are raised to
    // 0.
    return {kSidebarMinWidth + kDividerWidth + qMax(0, _content->minimumSizeHint().width()),
            qMax(_content->minimumSizeHint().height(), 0)};
}
