// The pop-up select. Shows the selected option's label (or "Choose" when the value is
// none or not among the options); a click opens the kit's menu kSelectMenuOffset below the box,
// as wide as it, with a check mark on the current option. The select keeps no state of its own: setSelected()
// never emits, changed(value) reports the user's choice and the screen passes it back.
#pragma once

#include "controls/corvane_clickable.h"

#include <QPair>
#include <optional>

class CorvaneSelect : public CorvaneClickable {
    Q_OBJECT
public:
    using Options = QList<QPair<QString, QString>>; // value, label

    explicit CorvaneSelect(const Options &options = {}, const std::optional<QString> &selected = {},
                           QWidget *parent = nullptr);
    void setOptions(const Options &options);
    void setSelected(const std::optional<QString> &value);
    void setPlaceholder(const QString &placeholder); // "Choose" unless given
    Options options() const { return _options; }
    std::optional<QString> selected() const { return _selected; }
    // The label shown in the box; the placeholder when nothing matches.
    QString currentLabel() const;
    bool showsPlaceholder() const;
    // Opens the menu (what a click does).
    void openMenu();
    bool isMenuOpen() const { return _menuOpen; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Options _options;
    std::optional<QString> _selected;
    QString _placeholder;
    bool _menuOpen = false;
};
