/*
 * Encodes a widget's picture as PNG in memory first and passes the bytes to writeFile() only when
 * there are some, so a picture that cannot be made leaves the file at the path untouched.
 */
#include "ui/insight/chart_picture.h"

#include "theme/corvane_theme.h"
#include "ui/common/figure_export.h"
#include "ui/insight/chart_painters.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

namespace corvane::ui {

QByteArray pngOf(QWidget *widget)
{
    QImage image;
    // On the panel's colour, so that the picture reads the same outside the app.
    if (auto *chart = qobject_cast<const ChartView *>(widget))
        image = chart->render(CorvaneTheme::of(widget).panelBackground);
    else
        image = widget->grab().toImage();
    QByteArray bytes;
    // The buffer writes into `bytes` itself, so `bytes` is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QString savePng(const QString &path, QWidget *widget)
{
    const QByteArray png = pngOf(widget);
    if (png.isEmpty())
        return QStringLiteral("Could not save \"%1\": the chart could not be made into a picture.")
            .arg(QFileInfo(path).fileName());
    return writeFile(path, png);
}

} // namespace corvane::ui
