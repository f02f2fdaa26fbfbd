#pragma once

#include "updater.h"

#include "controls/corvane_clickable.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
struct CorvanePalette;

namespace corvane::update {

// The update layer's colours, taken from the kit's palette (the layer also shows above sign-in).
struct UpdatePalette {
    QColor card, screen, text, secondaryText, border, accent, danger;
    static UpdatePalette from(const CorvanePalette &kit);
    static UpdatePalette forBrightness(bool dark);
    static UpdatePalette current(); // from the application palette (Qt 6.4 has no colour scheme)
};

// The layer's button: primary (filled accent, white text) or plain (card fill, border).
// Without an action it is disabled and drawn at kDisabledOpacity.
class UpdateButton : public CorvaneClickable {
    Q_OBJECT
public:
    UpdateButton(const QString &label, bool primary, QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool _primary;
    std::function<void()> _onTap;
};

// The card in the bottom-right corner: an offer, a result or an error.
class UpdateCard : public QFrame {
    Q_OBJECT
public:
    explicit UpdateCard(QWidget *parent = nullptr);
    void refresh(Updater *updater, const UpdatePalette &palette);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    UpdatePalette _palette;
    QLabel *_title, *_notes, *_location, *_how, *_info, *_error, *_progress;
    QScrollArea *_notesScroll;
    QWidget *_buttons;
    UpdateButton *_later, *_now, *_ok, *_cancel;
};

// Covers the whole window while an update is mandatory.
class UpdateRequiredScreen : public QWidget {
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(QWidget *parent = nullptr);
    void refresh(Updater *updater, const UpdatePalette &palette);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    UpdatePalette _palette;
    QLabel *_heading, *_subtitle, *_reason, *_releaseTitle, *_notes, *_waiting, *_how, *_location,
        *_error, *_progress;
    QScrollArea *_notesScroll;
    QWidget *_buttons;
    UpdateButton *_now, *_retry, *_cancel, *_quit;
};

// The update layer around the application's content. Without an installed updater it shows
// only the child.
class UpdateHost : public QWidget {
    Q_OBJECT
public:
    explicit UpdateHost(QWidget *child, QWidget *parent = nullptr,
                        Updater *updater = Updater::current());
    QWidget *child() const { return _child; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void rebuild();
    void place();

    QPointer<Updater> _updater;
    QPointer<QWidget> _child;
    UpdateCard *_card = nullptr;
    UpdateRequiredScreen *_screen = nullptr;
};

} // namespace corvane::update
