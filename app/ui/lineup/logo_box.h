// The logo box of the Configuration page: the logo's preview scaled to fit without cropping, or
// a caption.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <optional>

namespace corvane::ui {

class LogoBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 68;

    explicit LogoBox(QWidget *parent = nullptr);
    // Bytes that do not decode draw nothing.
    void setPreview(const std::optional<QByteArray> &png);
    void setCaption(const QString &caption);
    const std::optional<QByteArray> &preview() const { return _png; }
    QString caption() const { return _caption; }
    bool hasPicture() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QByteArray> _png;
    QImage _image;
    QString _caption;
};

} // namespace corvane::ui
