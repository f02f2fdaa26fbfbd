// Read-only text the user can select and copy; body style in `label`, any number of
// lines, plain text only. setText() with the same text keeps the selection; a new text drops it.
#pragma once

#include "controls/corvane_label.h"

class CorvaneSelectableText : public CorvaneLabel {
    Q_OBJECT
public:
    explicit CorvaneSelectableText(const QString &text = {}, QWidget *parent = nullptr);
};
