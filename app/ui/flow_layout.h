// Items side by side in their order, wrapping onto the next line when the width runs out.
#pragma once

#include <QLayout>
#include <QList>

namespace corvane::ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    // Moves an item already in the layout to `index` (reordering without re-creating widgets).
    void moveWidget(QWidget *widget, int index);
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    int horizontalSpacing() const { return _spacing; }
    int verticalSpacing() const { return _spacing; }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacing;
};

} // namespace corvane::ui
