/*
 * Sets a label up for wrapped, top-left text that mouse and keyboard can select; it takes focus
 * from a click but not from Tab.
 */
#include "controls/corvane_selectable_text.h"

CorvaneSelectableText::CorvaneSelectableText(const QString &text, QWidget *parent)
    : CorvaneLabel(text, CorvaneTextStyle::Body, parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
}
