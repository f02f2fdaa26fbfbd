// The macOS-style switch in a kSwitchWidth by kSwitchHeight box, accent when on. setValue()
// never emits; changed(bool) fires when the user turns it. Disable it (setEnabled(false)) when
// nothing handles changes.
#pragma once

#include "controls/corvane_clickable.h"

#include <QVariantAnimation>

class CorvaneSwitch : public CorvaneClickable {
    Q_OBJECT
public:
    explicit CorvaneSwitch(bool value = false, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const { return isChecked(); }
    QSize sizeHint() const override;

signals:
    void changed(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QVariantAnimation _knob; // 0 off .. 1 on
    bool _programmatic = false;
};
