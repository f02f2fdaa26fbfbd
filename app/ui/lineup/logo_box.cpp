/*
 * Draws a framed box of fixed size holding the logo, or a caption when no logo bytes are set.
 * setPreview decodes the bytes once and keeps both bytes and image; paintEvent only reads them, so
 * bytes that fail to decode leave an empty frame and not the caption.
 */
#include "ui/lineup/logo_box.h"

#include "controls/corvane_label.h"
#include "theme/corvane_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace corvane::ui {

namespace {

constexpr int kLogoRadius = 8;

// The logo box reads as a picture.
QAccessibleInterface *logoAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("corvane::ui::LogoBox") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

void installLogoAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(logoAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

LogoBox::LogoBox(QWidget *parent)
    : QWidget(parent)
{
    installLogoAccessibility();
    setObjectName(QStringLiteral("cfg-logo"));
    setFixedSize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("Logo"));
}

void LogoBox::setPreview(const std::optional<QByteArray> &png)
{
    // The page sets the preview at each content update; equal bytes are not decoded again.
    if (png == _png)
        return;
    _png = png;
    _image = png ? QImage::fromData(*png) : QImage();
    update();
}

void LogoBox::setCaption(const QString &caption)
{
    if (caption == _caption)
        return;
    _caption = caption;
    // The accessible name stays "Logo"; the caption is read out as its description.
    setAccessibleDescription(caption);
    update();
}

void LogoBox::paintEvent(QPaintEvent *)
{
    const CorvanePalette &palette = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(palette.separator, 1));
    painter.setBrush(palette.panelBackground);
    // A 1 px pen is centred on its path, so the half-pixel inset makes the frame cover whole
    // pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLogoRadius, kLogoRadius);
    if (_png) {
        if (_image.isNull())
            return; // bytes that do not decode draw nothing
        const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
        // The 120 by 68 box leaves 108 by 56 inside. A 400 by 100 picture becomes 108 by 27 and is
        // centred with its top left corner at 6, 20.5. Smaller pictures are enlarged in the same
        // way.
        QSizeF size = QSizeF(_image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, _image);
        return;
    }
    painter.setPen(palette.secondaryLabel);
    painter.setFont(corvaneFont(CorvaneTextStyle::Caption));
    painter.drawText(rect(), Qt::AlignCenter, _caption);
}

} // namespace corvane::ui
