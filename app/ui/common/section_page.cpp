/*
 * Switches a page's body between a placeholder and its content. A subclass calls refresh(), which
 * asks placeholderNow() what to show and runs updateContent() only when the answer is none. The
 * subtitle and actions tied to the content are remembered here, so they can be hidden with it and
 * brought back later. A page built without a placeholder has no stack, and its content counts as
 * shown from the start.
 */
#include "ui/common/section_page.h"

#include "state/portal.h"

#include "controls/corvane_empty.h"

#include <QStackedWidget>

namespace corvane::ui {

// Delegates so that both widgets exist as arguments before the AppPage base is built: the base
// needs the finished body, and the members are not yet initialised at that point.
SectionPage::SectionPage(const Frame &frame, QWidget *parent)
    : SectionPage(frame, new QWidget, frame.placeholderKey.isEmpty() ? nullptr : new CorvaneEmpty,
                  parent)
{}

SectionPage::SectionPage(const Frame &frame, QWidget *content, CorvaneEmpty *placeholder,
                         QWidget *parent)
    : AppPage(frame.title, bodyFor(frame, content, placeholder), frame.scroll, parent)
    , _content(content)
    , _placeholder(placeholder)
{
    setObjectName(frame.key);
    if (_placeholder) {
        // The cast holds because bodyFor() returns a stack exactly when there is a placeholder.
        _stack = static_cast<QStackedWidget *>(body());
        _placeholder->setObjectName(frame.placeholderKey);
    }
}

QWidget *SectionPage::bodyFor(const Frame &, QWidget *content, CorvaneEmpty *placeholder)
{
    if (!placeholder)
        return content;
    auto *stack = new QStackedWidget;
    // A stacked widget shows the first widget added to it, so the page starts on the placeholder
    // until a refresh() finds content to show.
    stack->addWidget(placeholder);
    stack->addWidget(content);
    return stack;
}

std::optional<SectionPage::Placeholder> SectionPage::whileLoading(const state::Portal *portal,
                                                                  const QString &loadingText)
{
    // A null portal counts as nothing to wait for, so the content shows. An error is looked at
    // before the loading text, so a failed load does not keep the spinner.
    if (!portal || portal->loaded())
        return std::nullopt;
    if (const auto &error = portal->error())
        return Placeholder{*error, false};
    return Placeholder{loadingText, true};
}

bool SectionPage::showsContent() const
{
    return !_stack || _stack->currentWidget() == _content;
}

void SectionPage::setContentSubtitle(const QString &subtitle)
{
    _contentSubtitle = subtitle;
    _subtitleWithContent = true;
    setSubtitle(showsContent() ? subtitle : QString());
}

void SectionPage::setContentActions(const QList<QWidget *> &actions,
                                    const QList<QWidget *> &alsoWithPlaceholder)
{
    _contentActions = actions;
    // The previous actions are deleted in this call; _contentActions already holds the new list by
    // then, so no pointer to a deleted one stays behind.
    setActions(alsoWithPlaceholder + actions);
    for (QWidget *action : actions)
        action->setVisible(showsContent());
}

void SectionPage::refresh()
{
    if (const std::optional<Placeholder> placeholder = placeholderNow()) {
        showPlaceholder(*placeholder);
        return;
    }
    // The switch comes first, so that a subtitle or actions set from updateContent() find the
    // content showing and become visible.
    showContent();
    updateContent();
}

void SectionPage::showPlaceholder(const Placeholder &placeholder)
{
    if (!_placeholder)
        return; // a page without a placeholder always shows its content
    _placeholder->setMessage(placeholder.message);
    _placeholder->setLoading(placeholder.loading);
    _stack->setCurrentWidget(_placeholder);
    if (_subtitleWithContent)
        setSubtitle({});
    for (QWidget *action : std::as_const(_contentActions))
        action->hide();
}

void SectionPage::showContent()
{
    // Acts only on the change from placeholder to content, so repeated refreshes leave the
    // subtitle and actions as they are.
    if (_stack && _stack->currentWidget() != _content) {
        _stack->setCurrentWidget(_content);
        if (_subtitleWithContent)
            setSubtitle(_contentSubtitle);
        for (QWidget *action : std::as_const(_contentActions))
            action->show();
    }
}

} // namespace corvane::ui
