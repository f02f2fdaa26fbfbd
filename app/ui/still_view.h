#pragma once

#include "api/records.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace corvane::state {
class Portal;
class StillSlot;
}

namespace corvane::ui {

// One channel's latest picture from the portal's still cache, scaled to cover the view and
// cropped. Decoding runs off the GUI thread; the old picture stays until the new one is ready.
class StillView : public QWidget {
    Q_OBJECT
public:
    StillView(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent = nullptr);

    // A newer record of the same (or another) channel: asks the cache for its picture.
    void setChannel(api::Shared<care::Channel> channel);
    bool hasPicture() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void listenTo(const QString &channelId);
    void decode();
    void showDecoded(int generation, QImage image);

    QPointer<state::Portal> _portal;
    api::Shared<care::Channel> _channel;
    QPointer<state::StillSlot> _slot;
    QImage _image;            // decoded and scaled to cover the size it was decoded for
    QSize _decodedFor;
    bool _undecodable = false;
    int _generation = 0;      // newer decodes win
};

} // namespace corvane::ui
