/*
 * Wraps a Qt editor in a themed frame: the outer widget paints the box, border and focus ring, and
 * a borderless child does the text editing. isSingleLine() decides which kind of child exists, and
 * setObscure() and setMaxLines() call rebuildEditor() when its answer flips, so the child pointer
 * can change during the field's life. Edits travel from the child's signals to changed(), with
 * _settingText holding back the multi-line editor during setText(). The height comes from
 * sizeHint(), which counts laid-out lines, so edits, resizes and new line limits call
 * updateGeometry().
 */
#include "controls/corvane_text_field.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

using namespace corvane;

namespace {
constexpr int kPlainTextSlack = 4;
}

CorvaneTextField::CorvaneTextField(QWidget *parent)
    : QWidget(parent)
{
    // With a fixed vertical policy a layout gives the field exactly its sizeHint() height, so
    // growing depends on updateGeometry() being called.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_InputMethodEnabled);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFieldPadX, kFieldPadY, kFieldPadX, kFieldPadY);
    layout->setSpacing(0);
    rebuildEditor();
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this, &CorvaneTextField::applyColours);
}

QWidget *CorvaneTextField::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_plain);
}

void CorvaneTextField::rebuildEditor()
{
    // Text and focus live in the old editor, so both are read before it is deleted. On the first
    // call, from the constructor, both pointers are null, which gives an empty string and false.
    const QString current = text();
    const bool hadFocus = editor() && editor()->hasFocus();
    delete _line;
    delete _plain;
    // text() and editor() test these pointers, so they must not keep pointing at the deleted
    // editor.
    _line = nullptr;
    _plain = nullptr;
    const QFont font = CorvaneText::body();
    if (isSingleLine()) {
        _line = new QLineEdit(this);
        _line->setObjectName(QStringLiteral("field-editor"));
        _line->setFrame(false);
        _line->setFont(font);
        _line->setStyle(CorvaneStyle::shared());
        _line->setEchoMode(_obscure ? QLineEdit::Password : QLineEdit::Normal);
        _line->setText(current);
        _line->setPlaceholderText(_placeholder);
        _line->setAttribute(Qt::WA_MacShowFocusRect, false);
        _line->setTextMargins(0, 0, 0, 0);
        _line->setFixedHeight(CorvaneText::lineHeight(font));
        if (_obscure)
            _line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText
                                       | Qt::ImhSensitiveData);
        // textEdited is not emitted by QLineEdit::setText(), so this branch needs no _settingText
        // check.
        connect(_line, &QLineEdit::textEdited, this, [this](const QString &t) { emit changed(t); });
        connect(_line, &QLineEdit::returnPressed, this, [this] { emit submitted(_line->text()); });
    } else {
        _plain = new QPlainTextEdit(this);
        _plain->setObjectName(QStringLiteral("field-editor"));
        _plain->setFrameShape(QFrame::NoFrame);
        _plain->setFont(font);
        // Tab leaves the field, as it does in the one-line editor, instead of inserting a tab
        // character.
        _plain->setTabChangesFocus(true);
        _plain->setCursorWidth(kCursorWidth);
        _plain->setPlainText(current);
        _plain->setPlaceholderText(_placeholder);
        // sizeHint() adds no document margin to the line heights, so the document must not have
        // one.
        _plain->document()->setDocumentMargin(0);
        _plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        _plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        _plain->viewport()->setAutoFillBackground(false);
        CorvaneStyle::polishScrollBars(_plain);
        // Connected only after setPlainText() above, so carrying the text over to a new editor
        // emits no changed(). The geometry update runs for programmatic changes too, since they
        // can also alter the line count.
        connect(_plain, &QPlainTextEdit::textChanged, this, [this] {
            updateGeometry();
            if (!_settingText)
                emit changed(_plain->toPlainText());
        });
    }
    editor()->installEventFilter(this);
    // Focus given to the field goes on to the editor. The proxy is set again on each rebuild
    // because the former one has been deleted.
    setFocusProxy(editor());
    setFocusPolicy(Qt::StrongFocus);
    layout()->addWidget(editor());
    if (!accessibleName().isEmpty())
        editor()->setAccessibleName(accessibleName());
    else
        editor()->setAccessibleName(_placeholder);
    applyColours();
    editor()->show();
    if (hadFocus)
        editor()->setFocus();
    updateGeometry();
}

void CorvaneTextField::applyColours()
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPalette pal = CorvaneTheme::qtPalette(p);
    // Base and Window are transparent so that the rounded box drawn by paintEvent() shows behind
    // the text.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    // This reads the state of the field itself, which is why changeEvent() runs the method again
    // on EnabledChange.
    pal.setColor(QPalette::Text, isEnabled() ? p.label : p.tertiaryLabel);
    pal.setColor(QPalette::Disabled, QPalette::Text, p.tertiaryLabel);
    pal.setColor(QPalette::PlaceholderText, p.tertiaryLabel);
    pal.setColor(QPalette::Highlight, withOpacity(p.accent, 0.35));
    pal.setColor(QPalette::HighlightedText, p.label);
    editor()->setPalette(pal);
    if (_plain)
        _plain->viewport()->setPalette(pal);
    update();
}

void CorvaneTextField::setText(const QString &text)
{
    // Returning early on equal text keeps the cursor and the undo history, which both Qt setters
    // would reset.
    if (text == this->text())
        return;
    // textChanged fires inside setPlainText(), before it returns, so the flag only has to span the
    // call.
    _settingText = true;
    if (_line)
        _line->setText(text);
    else
        _plain->setPlainText(text);
    _settingText = false;
}

QString CorvaneTextField::text() const
{
    if (_line)
        return _line->text();
    if (_plain)
        return _plain->toPlainText();
    return {};
}

void CorvaneTextField::setPlaceholder(const QString &placeholder)
{
    _placeholder = placeholder;
    if (_line)
        _line->setPlaceholderText(placeholder);
    else
        _plain->setPlaceholderText(placeholder);
    if (accessibleName().isEmpty())
        editor()->setAccessibleName(placeholder);
}

void CorvaneTextField::setObscure(bool obscure)
{
    if (_obscure == obscure)
        return;
    // Taken before _obscure changes, because isSingleLine() reads it. A field with _maxLines 4
    // swaps its multi-line editor for a QLineEdit when it becomes obscure.
    const bool wasSingle = isSingleLine();
    _obscure = obscure;
    if (wasSingle != isSingleLine())
        rebuildEditor();
    else if (_line)
        _line->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void CorvaneTextField::setMaxLines(int maxLines)
{
    // Anything below 1 counts as 1, which keeps the range in visibleLines() from turning upside
    // down.
    maxLines = qMax(1, maxLines);
    if (_maxLines == maxLines)
        return;
    // Going from 1 to 5 swaps the editor, while 5 to 8 keeps it and only alters the height. An
    // obscure field stays on one line whatever the value.
    const bool wasSingle = isSingleLine();
    _maxLines = maxLines;
    if (wasSingle != isSingleLine())
        rebuildEditor();
    updateGeometry();
}

void CorvaneTextField::setMinLines(int minLines)
{
    if (_minLines == minLines)
        return;
    // Stored as given; visibleLines() limits it to 1 to _maxLines, so the two limits can be set in
    // either order.
    _minLines = minLines;
    updateGeometry();
}

void CorvaneTextField::setAutofocus(bool autofocus)
{
    _autofocus = autofocus;
}

int CorvaneTextField::visibleLines() const
{
    if (isSingleLine())
        return 1;
    // With _minLines 3 and _maxLines 6, a text of 2 lines shows 3, one of 5 shows 5 and one of 9
    // shows 6, the rest being scrolled. A _minLines of 0 counts as 1.
    const int minLines = qBound(1, _minLines > 0 ? _minLines : 1, _maxLines);
    int lines = 0;
    if (_plain) {
        // Visual lines of the laid-out document (wrapped lines count).
        const QTextDocument *doc = _plain->document();
        // A block is one paragraph. Its layout can report 0 lines before it has been laid out, so
        // each block counts for at least one.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    }
    return qBound(minLines, lines, _maxLines);
}

QSize CorvaneTextField::sizeHint() const
{
    const int lineHeight = CorvaneText::lineHeight(CorvaneText::body());
    if (isSingleLine())
        return {200, lineHeight + 2 * kFieldPadY};
    // QPlainTextEdit lays lines out at the font's line spacing, plus a little room at the end.
    const int h = visibleLines() * QFontMetrics(CorvaneText::body()).lineSpacing()
                  + kPlainTextSlack;
    return {200, qMax(h, lineHeight) + 2 * kFieldPadY};
}

QSize CorvaneTextField::minimumSizeHint() const
{
    // The minimum height equals the preferred one, so a layout can narrow the field but not cut
    // off its lines.
    return {60, sizeHint().height()};
}

void CorvaneTextField::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? p.controlBackground : p.panelBackground);
    painter.drawRoundedRect(box, kFieldRadius, kFieldRadius);
    strokeRoundedRect(painter, box, kFieldRadius, p.separator);
    if (editor() && editor()->hasFocus()) {
        // The macOS focus ring: the accent colour around the field.
        strokeRoundedRect(painter, box, kFieldRadius, withOpacity(p.accent, 0.7), kFocusRingWidth);
    }
}

void CorvaneTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Happens once, on a later turn of the event loop. The editor is the timer's context object,
    // so if a rebuild deletes it first the call is dropped and e is not used after deletion.
    if (_autofocus && !_autofocusDone) {
        _autofocusDone = true;
        QTimer::singleShot(0, editor(), [e = editor()] { e->setFocus(Qt::OtherFocusReason); });
    }
}

void CorvaneTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        applyColours();
    QWidget::changeEvent(event);
}

bool CorvaneTextField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus lands on the child, so the field has to watch it to know when the ring in paintEvent()
    // must appear or go.
    if (watched == editor()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // A new width wraps the text differently and can change the count in visibleLines().
    if (_plain && watched == _plain && event->type() == QEvent::Resize)
        updateGeometry();
    return false;
}
