/*
 * Keeps the typed search in two forms, as typed and folded, and tests a channel's name or number
 * against the folded one. Folding the search when it changes leaves only the name to fold on each
 * test. The rest builds the header's text field and its two shortcuts; edits and Escape both reach
 * the page through the one callback it passes in.
 */
#include "ui/common/channel_search.h"

#include "state/search_fold.h"

#include "controls/corvane_text_field.h"
#include "overlays/corvane_route.h"

#include <QLineEdit>
#include <QShortcut>

#include <algorithm>

namespace corvane::ui {

namespace {

constexpr int kSearchWidth = 220;

} // namespace

QString ChannelSearch::folded(const QString &text)
{
    return state::foldForSearch(text);
}

void ChannelSearch::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    _folded = folded(text);
}

bool ChannelSearch::matches(const QString &name, int number) const
{
    if (_folded.isEmpty())
        return true;
    // The number is compared from its first digit: channel 12 is found by "1" or "12", but by "2"
    // only if its name contains that.
    return QString::number(number).startsWith(_folded) || folded(name).contains(_folded);
}

CorvaneTextField *createSearchField(QWidget *page, const QString &key,
                                    std::function<void(const QString &)> changed)
{
    auto *field = new CorvaneTextField;
    field->setObjectName(key);
    field->setPlaceholder(QStringLiteral("Find a channel"));
    const QKeySequence find(QKeySequence::Find);
    field->setToolTip(
        QStringLiteral("Name or number (%1)").arg(find.toString(QKeySequence::NativeText)));
    field->setFixedWidth(kSearchWidth);
    QObject::connect(field, &CorvaneTextField::changed, field, changed);

    // The page lives only while its section is shown, so the whole window is its context; a
    // sheet over the page keeps the keyboard.
    auto *focus = new QShortcut(find, page);
    focus->setContext(Qt::WindowShortcut);
    QObject::connect(focus, &QShortcut::activated, field, [field] {
        const QList<CorvaneRoute *> routes = CorvaneRoute::routesOf(field->window());
        if (std::any_of(routes.begin(), routes.end(), [](auto *r) { return !r->isPopped(); }))
            return;
        field->editor()->setFocus(Qt::ShortcutFocusReason);
        if (QLineEdit *line = field->lineEdit())
            line->selectAll();
    });
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), field->editor());
    // Fires only while the editor itself has the focus, so Escape elsewhere in the window is left
    // alone.
    clear->setContext(Qt::WidgetShortcut);
    QObject::connect(clear, &QShortcut::activated, field, [field, changed] {
        if (field->text().isEmpty())
            return;
        field->setText(QString());
        // Run by hand so that the page drops its filter along with the text.
        changed(QString());
    });
    return field;
}

} // namespace corvane::ui
