/*
 * Builds the frame of a page and two small widgets used inside pages. AppPage stacks a header row
 * over a body that either sits in a scroll area or fills the height itself, a choice made once in
 * the constructor. The margins are split between the header and the body layout, so every change
 * of padding goes through applyPadding(). Panel paints its own box behind a single child, and
 * SectionTitle wraps a label in fixed margins.
 */
#include "ui/common/page_frame.h"

#include "controls/corvane_label.h"
#include "theme/corvane_style.h"
#include "theme/corvane_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int kSubtitleGap = 2;
constexpr int kActionGap = 8;
constexpr int kBodyTop = 12;
constexpr int kPanelRadius = 10;
constexpr int kSectionTitleAbove = 18;
constexpr int kSectionTitleBelow = 6;
} // namespace

AppPage::AppPage(const QString &title, QWidget *body, bool scroll, QWidget *parent)
    : QWidget(parent)
    , _title(new CorvaneLabel(title, CorvaneTextStyle::Title))
    , _subtitle(new CorvaneLabel({}, CorvaneTextStyle::Secondary))
    , _header(new QHBoxLayout)
    , _actions(new QHBoxLayout)
    , _bodyLayout(new QVBoxLayout)
    , _body(body)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(kSubtitleGap);
    _title->setObjectName(QStringLiteral("page-title"));
    _title->setElide(true);
    _subtitle->setObjectName(QStringLiteral("page-subtitle"));
    _subtitle->setWordWrap(true);
    // Hidden until setSubtitle() gets a text, so an empty subtitle takes no height in the header.
    _subtitle->hide();
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    _header->addLayout(titles, 1);
    _actions->setSpacing(kActionGap);
    _header->addLayout(_actions);
    column->addLayout(_header);

    if (scroll) {
        auto *content = new QWidget;
        content->setLayout(_bodyLayout);
        _bodyLayout->addWidget(body);
        // The stretch takes the spare height, so a body shorter than the page stays at the top.
        _bodyLayout->addStretch(1);
        _scroll = new QScrollArea;
        _scroll->setObjectName(QStringLiteral("page-scroll"));
        _scroll->setWidget(content);
        // The content follows the viewport's width, and with the horizontal bar off a body wider
        // than that is cut rather than scrolled.
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->viewport()->setAutoFillBackground(false);
        // This has to come after setWidget(), which turns the background fill of its widget on;
        // set earlier, it would be undone and the content would cover the page's background.
        content->setAutoFillBackground(false);
        CorvaneStyle::polishScrollBars(_scroll);
        column->addWidget(_scroll, 1);
    } else {
        _bodyLayout->addWidget(body, 1);
        column->addLayout(_bodyLayout, 1);
    }
    applyPadding();
}

void AppPage::applyPadding()
{
    // The header has no bottom margin, as the gap to the body is kBodyTop alone. The default
    // padding (24, 18, 24, 24) gives the header (24, 18, 24, 0) and the body (24, 12, 24, 24).
    _header->setContentsMargins(_padding.left(), _padding.top(), _padding.right(), 0);
    _bodyLayout->setContentsMargins(_padding.left(), kBodyTop, _padding.right(), _padding.bottom());
}

void AppPage::setTitle(const QString &title)
{
    _title->setText(title);
}

void AppPage::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

void AppPage::setActions(const QList<QWidget *> &actions)
{
    // The previous actions are deleted at once, before the new ones are added, so the list passed
    // in must not hold a widget from an earlier call.
    while (QLayoutItem *item = _actions->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QWidget *a : actions)
        _actions->addWidget(a, 0, Qt::AlignVCenter);
}

void AppPage::setPadding(const QMargins &padding)
{
    _padding = padding;
    applyPadding();
}

Panel::Panel(QWidget *child, const QMargins &padding, QWidget *parent)
    : QWidget(parent)
    , _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    layout->addWidget(child);
}

void Panel::setColor(const std::optional<QColor> &color)
{
    if (_color == color)
        return;
    _color = color;
    update();
}

void Panel::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(_color.value_or(p.panelBackground));
    // A 1-pixel pen is centred on its path, so the box is drawn half a pixel inside the widget. At
    // a width of 100 the path runs from 0.5 to 99.5 and the line fills exactly the first and last
    // pixel columns.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius,
                            kPanelRadius);
}

SectionTitle::SectionTitle(const QString &text, QWidget *parent)
    : QWidget(parent)
    , _label(new CorvaneLabel(text, CorvaneTextStyle::Headline))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kSectionTitleAbove, 0, kSectionTitleBelow);
    layout->addWidget(_label);
    _label->setObjectName(QStringLiteral("section-title"));
}

void SectionTitle::setText(const QString &text)
{
    _label->setText(text);
}

QString SectionTitle::text() const
{
    return _label->text();
}

} // namespace corvane::ui
