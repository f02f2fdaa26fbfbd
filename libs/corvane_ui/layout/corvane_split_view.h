// A resizable sidebar beside the content. For the available width W the sidebar is
// sideWidth limited to kSidebarMinWidth .. clamp(kSidebarMaxFraction of W, kSidebarMinWidth,
// kSidebarMaxWidth); the divider, kDividerWidth wide, drags it.
#pragma once

#include <QWidget>

class CorvaneSplitDivider : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneSplitDivider(QWidget *parent = nullptr);

signals:
    void dragged(int dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool _dragging = false;
    qreal _lastPointerX = 0;
};

class CorvaneSplitView : public QWidget {
    Q_OBJECT
public:
    CorvaneSplitView(QWidget *sidebar, QWidget *content, int initialSidebarWidth = 200,
                     QWidget *parent = nullptr);

    // The largest sidebar width for an available width.
    static int maxSidebarWidth(int available);
    // The sidebar's laid-out width for an available width and the wanted sideWidth.
    static int sidebarWidthFor(int available, int sideWidth);

    int sideWidth() const { return _sideWidth; }
    int sidebarWidth() const; // as laid out now
    QWidget *sidebar() const { return _sidebar; }
    QWidget *content() const { return _content; }
    CorvaneSplitDivider *divider() const { return _divider; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void drag(int dx);

    QWidget *_sidebar;
    QWidget *_content;
    CorvaneSplitDivider *_divider;
    int _sideWidth;
};
