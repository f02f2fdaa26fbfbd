// One channel of a bundle column on the Bundles page: its number in the working order, its name,
// its value chip, and the drag (or Alt+Up/Alt+Down) that moves it within its bundle.
#pragma once

#include "api/records.h"

#include <QWidget>

#include <optional>

class CorvaneIcon;
class CorvaneLabel;
class QHBoxLayout;

namespace corvane::ui {

class ValueChip;

// What a channel row shows; rows compare it to skip unchanged updates.
struct ChannelRowState {
    api::Shared<care::Channel> channel; // name and on/off: the portal's current record
    int number = 0;                     // the number the working order gives it
    int savedNumber = 0;                // the number it has on the service
    api::Shared<care::ChannelValue> value;
    bool draggable = false;

    bool operator==(const ChannelRowState &) const = default;
};

// One channel of a bundle column: a rounded box whose border turns accent while its number is
// not saved. A draggable row carries its bundle and channel; Alt+Up/Alt+Down move it by one.
class ChannelRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    ChannelRow(QString bundleId, QString channelId, QWidget *parent = nullptr);

    void setState(const ChannelRowState &state);
    // Only the number changes (a move): the record and the score stay.
    void setNumber(int number);
    // What assistive technology reads: "102, City News", with ", off" and ", not saved".
    QString spokenName() const;
    const ChannelRowState &state() const { return _state; }
    QString channelId() const { return _channelId; }
    bool changed() const { return _state.number != _state.savedNumber; }
    bool dragging() const { return _dragging; }
    QColor borderColor() const;

    // The payload of a dragged row: the bundle and the channel.
    static QByteArray payload(const QString &bundleId, const QString &channelId);
    static std::optional<std::pair<QString, QString>> parsePayload(const QByteArray &payload);
    static QString mimeType();
    // Where the drag image hangs from the pointer, pressed at `pointer` in the row: its left
    // middle, in the image's logical pixels.
    static QPoint dragHotSpot(const QPixmap &image, const QPoint &pointer);

signals:
    void moveRequested(const QString &channelId, int step); // -1 up, +1 down

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startDrag(const QPoint &pointer);
    void announceName();
    QPixmap dragImage() const;

    QString _bundleId;
    QString _channelId;
    ChannelRowState _state;
    CorvaneLabel *_number;
    CorvaneLabel *_name;
    CorvaneLabel *_off;
    ValueChip *_chip = nullptr;
    QHBoxLayout *_layout;
    CorvaneIcon *_grip;
    std::optional<QPoint> _pressAt;
    bool _dragging = false;
    bool _numberStale = false; // the label waits for the row to come into view
};

} // namespace corvane::ui
