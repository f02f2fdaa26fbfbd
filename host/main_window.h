#pragma once

#include <QWidget>

namespace corvane::host {

// The one window of the program: content 1320 x 820, at least 1040 x 680, centred on the
// screen, titled "Corvane Network". Closing it ends the program.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{1320, 820};
    static constexpr QSize kMinimumSize{1040, 680};

    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace corvane::host
