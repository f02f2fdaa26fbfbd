// The sidebar: header, the items in a scrolling list, footer, on the `sidebar` colour.
// setItems() reuses rows by id; setSelectedId() never emits; activated(id) reports a click.
#pragma once

#include "controls/corvane_clickable.h"
#include "controls/corvane_icon.h"

#include <QPointer>

struct CorvaneSidebarItem {
    QString id;
    QString label;
    CorvaneSymbol icon = CorvaneSymbol::InfoCircle;
    QString badge; // empty: none
    bool operator==(const CorvaneSidebarItem &) const = default;
};

// One row (key "sidebar-<id>").
class CorvaneSidebarRow : public CorvaneClickable {
    Q_OBJECT
public:
    explicit CorvaneSidebarRow(const CorvaneSidebarItem &item, QWidget *parent = nullptr);
    void setItem(const CorvaneSidebarItem &item);
    void setSelected(bool selected);
    const CorvaneSidebarItem &item() const { return _item; }
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CorvaneSidebarItem _item;
    bool _selected = false;
};

class QScrollArea;
class QVBoxLayout;

class CorvaneSidebar : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneSidebar(QWidget *parent = nullptr);
    void setItems(const QList<CorvaneSidebarItem> &items);
    void setSelectedId(const QString &id);
    void setHeader(QWidget *header); // takes ownership; replaces the previous one
    void setFooter(QWidget *footer);
    QString selectedId() const { return _selectedId; }
    QList<CorvaneSidebarRow *> rows() const { return _rows; }
    CorvaneSidebarRow *row(const QString &id) const;

signals:
    void activated(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<CorvaneSidebarRow *> _rows;
    QString _selectedId;
    QVBoxLayout *_column;
    QScrollArea *_scroll;
    QVBoxLayout *_list;
    QPointer<QWidget> _header;
    QPointer<QWidget> _footer;
};
