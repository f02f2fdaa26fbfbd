// A layout that places its items side by side at their preferred sizes and wraps them onto the
// next run when the width runs out (cards, legends, rows of choices).
#pragma once

#include <QLayout>
#include <QList>

namespace corvane::ui {

class FlowLayout : public QLayout {
public:
    FlowLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    // Every item of a run as high as the highest (cards side by side).
    void setUniformRunHeight(bool uniform) { _uniform = uniform; }
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacing;
    int _runSpacing;
    bool _uniform = false;
};

} // namespace corvane::ui
