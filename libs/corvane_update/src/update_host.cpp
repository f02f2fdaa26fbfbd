/*
 * Draws the updater's state over the application's content, as a corner card or as a screen that
 * covers the window. UpdateHost answers each Updater::changed with rebuild(), which picks the
 * layer to show, has it refill its widgets from the Updater and then places it. The layers hold
 * widgets and a palette but no update state, so refreshing one twice gives the same picture. A
 * button press goes back to the Updater through a guarded callback, and the change it causes
 * returns here as another changed(). Within a rebuild, refresh() has to come before place(),
 * because the card's height depends on its texts.
 */
#include "update_host.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_palette.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane::update {
namespace {

constexpr int kCardWidth = 380;
constexpr int kCardInset = 16;
constexpr int kCardRadius = 10;
constexpr int kCardPadding = 14;
constexpr int kScreenColumn = 460;
// These two limits count the text alone. The gap above the notes is added to them, so on the card,
// with a gap of 6, the notes area may grow to 116 px before it scrolls.
constexpr int kNotesCardMax = 110;
constexpr int kNotesScreenMax = 140;
constexpr int kButtonRadius = 6;
constexpr int kButtonPadX = 14;
constexpr int kButtonPadY = 6;
constexpr qreal kDisabledOpacity = 0.45;
// fromRgba() keeps the alpha byte, which QColor's plain QRgb constructor ignores. 0x33 is 51 of
// 255, so the shadow is black at 20 %.
const QColor kShadow = QColor::fromRgba(0x33000000);

// The layer's text style: the kit's body font, 13 px regular unless given.
QFont textFont(int size = 13, int weight = 400)
{
    QFont font = CorvaneText::body();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The gap above a label is its own margin, not layout spacing, so it disappears together with the
// label when that is hidden. An empty key leaves the object name unset. A null parent is allowed
// for a label that a scroll area adopts later.
QLabel *makeLabel(QWidget *parent, const QString &key, int size, int weight, int topGap)
{
    auto *label = new QLabel(parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setFont(textFont(size, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // texts from the manifest and the services are never markup
    label->setContentsMargins(0, topGap, 0, 0);
    return label;
}

// Child widgets inherit these roles unless they have set their own. A refresh can therefore colour
// a whole layer once and then override single labels.
void setColour(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
}

// Hiding a label keeps its old text. Callers work out `text` even when `shown` is false, so they
// have to guard optional values such as the release themselves.
void setShown(QLabel *label, bool shown, const QString &text = {})
{
    if (shown)
        label->setText(text);
    label->setVisible(shown);
}

// The scroll area takes ownership of `notes`, which is why both callers create that label without
// a parent. The gap is set on the label again here, and fitNotes() reads it back from there.
QScrollArea *makeNotesScroll(QWidget *parent, QLabel *notes, int maxHeight, int topGap)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(maxHeight + topGap);
    scroll->setWidget(notes);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    notes->setContentsMargins(0, topGap, 0, 0);
    // This has to follow setWidget(), which turns the background fill on. Set earlier, it would be
    // undone and the notes would paint a block over the layer's own background.
    notes->setAutoFillBackground(false);
    return scroll;
}

// Makes the area as tall as its text, up to the limit. The wanted height already includes the
// label's top margin, so the limit is raised by the same margin. On the card, a text of 80 px
// wants 86 and gets 86, while one of 300 px wants 306, gets 116 and scrolls. A negative answer
// from heightForWidth() counts as 0.
void fitNotes(QScrollArea *scroll, QLabel *notes, int width, int maxHeight)
{
    const int wanted = notes->heightForWidth(width);
    scroll->setFixedHeight(
        std::min(std::max(wanted, 0), maxHeight + notes->contentsMargins().top()));
}

// Wraps a plain Updater method as a button action. The guard turns a press into a no-op once the
// updater is destroyed, since a button may outlive it.
std::function<void()> call(Updater *updater, void (Updater::*action)())
{
    QPointer<Updater> guard(updater);
    return [guard, action] {
        if (guard)
            (guard.data()->*action)();
    };
}

// The same for coroutine methods. The returned task is dropped: a QCoro task starts at once and
// goes on without its handle, so nothing waits here and no result comes back.
std::function<void()> callTask(Updater *updater, QCoro::Task<> (Updater::*action)())
{
    QPointer<Updater> guard(updater);
    return [guard, action] {
        if (guard)
            (guard.data()->*action)(); // runs on; it reports through changed()
    };
}

// True only when a release is present, so callers may dereference decision().release after it.
// "Later" makes it false until the updater clears the dismissal.
bool offerDue(const Updater *u)
{
    return u->decision().need == UpdateNeed::Optional && !u->dismissed() && u->decision().release;
}

} // namespace

UpdatePalette UpdatePalette::from(const CorvanePalette &kit)
{
    // The values are matched to the fields by position, and a swapped pair of colours would still
    // compile. windowBackground becomes the card's fill and contentBackground the blocking
    // screen's.
    return {kit.windowBackground,
            kit.contentBackground,
            kit.label,
            kit.secondaryLabel,
            kit.separator,
            kit.accent,
            kit.danger};
}

UpdatePalette UpdatePalette::forBrightness(bool dark)
{
    return from(dark ? CorvanePalette::dark() : CorvanePalette::light());
}

UpdatePalette UpdatePalette::current()
{
    return from(CorvaneTheme::palette());
}

UpdateButton::UpdateButton(const QString &label, bool primary, QWidget *parent)
    : CorvaneClickable(parent)
    , _primary(primary)
{
    setText(label);
    setFont(textFont(13, 500));
    // Matches the empty action the button starts with. setOnTap() keeps the two in step from then
    // on.
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action rebuilds the layer, which replaces _onTap while it runs.
        const std::function<void()> tap = _onTap;
        if (tap)
            tap();
    });
}

// Called again on every refresh. An empty function is a valid argument: it disables the button,
// which then stays visible but faded.
void UpdateButton::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setEnabled(bool(_onTap));
    update();
}

QSize UpdateButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The extra 2 leaves one pixel of border on either side. A label 60 px wide gives 60 + 28 + 2
    // = 90.
    return {fm.horizontalAdvance(text()) + 2 * kButtonPadX + 2, fm.height() + 2 * kButtonPadY + 2};
}

void UpdateButton::paintEvent(QPaintEvent *)
{
    // The button's parent is the card or the screen, which hold the palette in use.
    const UpdatePalette palette = UpdatePalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it, so border, fill and text fade together.
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    // A one-pixel pen is centred on its path. The half-pixel inset puts that path through pixel
    // centres, so the border stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(_primary ? palette.accent : palette.border, 1));
    p.setBrush(_primary ? palette.accent : palette.card);
    if (showsFocusRing()) {
        // Keyboard focus: an accent ring in place of the border. On the accent fill it would
        // vanish, so there the fill steps inside the ring, one pixel clear of it.
        const qreal inset = _primary ? corvane::kFocusRingWidth + 1 : 0;
        p.setPen(Qt::NoPen);
        // The radius shrinks by the same inset as the box, which keeps the inner corners
        // concentric with the ring's.
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kButtonRadius - inset,
                          kButtonRadius - inset);
        corvane::paintFocusRing(p, QRectF(rect()), kButtonRadius);
    } else {
        p.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    }
    // UpdatePalette has no colour for text on the accent, so this one comes straight from the
    // theme.
    p.setPen(_primary ? CorvaneTheme::palette().onAccent : palette.text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// Builds every row and button once. refresh() later only fills, shows and hides them, so the order
// in which they are added here is the order on the card.
UpdateCard::UpdateCard(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("update-card"));
    setFixedWidth(kCardWidth);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(kShadow);
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(16);
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(0);
    _title = makeLabel(this, QStringLiteral("update-title"), 14, 600, 0);
    // Has no parent yet; makeNotesScroll() hands it to the scroll area, and that area is what
    // joins the column.
    _notes = makeLabel(nullptr, QString(), 13, 400, 0);
    _notesScroll = makeNotesScroll(this, _notes, kNotesCardMax, 6);
    _location = makeLabel(this, QStringLiteral("update-location"), 13, 400, 8);
    _how = makeLabel(this, QStringLiteral("update-how"), 13, 400, 8);
    _info = makeLabel(this, QStringLiteral("update-info"), 13, 400, 0);
    _error = makeLabel(this, QStringLiteral("update-error"), 13, 400, 8);
    _progress = makeLabel(this, QString(), 13, 400, 10);
    for (QWidget *w : {static_cast<QWidget *>(_title), static_cast<QWidget *>(_notesScroll),
                       static_cast<QWidget *>(_location), static_cast<QWidget *>(_how),
                       static_cast<QWidget *>(_info), static_cast<QWidget *>(_error)})
        column->addWidget(w);

    _buttons = new QWidget(this);
    auto *row = new QHBoxLayout(_buttons);
    // The gap above the buttons belongs to their container, so hiding the container removes the
    // gap too.
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    _later = new UpdateButton(QStringLiteral("Later"), false, _buttons);
    _later->setObjectName(QStringLiteral("update-later"));
    _now = new UpdateButton(QStringLiteral("Update now"), true, _buttons);
    _now->setObjectName(QStringLiteral("update-now"));
    _ok = new UpdateButton(QStringLiteral("OK"), false, _buttons);
    _ok->setObjectName(QStringLiteral("update-ok"));
    _cancel = new UpdateButton(QStringLiteral("Cancel"), false, _buttons);
    _cancel->setObjectName(QStringLiteral("update-cancel"));
    row->addWidget(_later);
    row->addWidget(_now);
    row->addWidget(_ok);
    row->addWidget(_cancel);
    // While busy, the progress text stands where the buttons were, a download's Cancel below it.
    column->addWidget(_progress);
    column->addWidget(_buttons);
}

// Sets every row on each call, whatever was shown before, so no text or button of an earlier state
// stays visible. Values that need a release are read only while `offer` holds, because outside an
// offer there may be none.
void UpdateCard::refresh(Updater *u, const UpdatePalette &palette)
{
    _palette = palette;
    setColour(this, palette.text);
    setColour(_notes, palette.secondaryText);
    setColour(_progress, palette.secondaryText);
    setColour(_location, palette.danger);
    setColour(_error, palette.danger);

    const bool offer = offerDue(u);
    const bool idle = u->phase() == UpdatePhase::Idle;
    // Asked only for an offer, because the answer may come from a probe that writes to disk.
    const auto problem = offer ? u->locationProblem() : std::nullopt;
    const QString notes = offer ? u->decision().release->notes : QString();

    setShown(_title, offer,
             offer ? QStringLiteral("%1 %2 is available")
                         .arg(u->appIdentity().displayName, u->decision().release->version)
                   : QString());
    _notes->setText(notes);
    _notesScroll->setVisible(offer && !notes.isEmpty());
    // On the first refresh the card itself is still hidden, and isVisible() would be false for all
    // its children. isVisibleTo(this) tells whether the notes will show once the card does.
    if (_notesScroll->isVisibleTo(this))
        fitNotes(_notesScroll, _notes, kCardWidth - 2 * kCardPadding, kNotesCardMax);
    setShown(_location, offer && problem.has_value(), problem.value_or(QString()));
    // Where the app cannot replace itself, the offer says how to get the new version instead.
    setShown(_how, offer && !u->canInstall(),
             offer ? u->manualInstallText(*u->decision().release) : QString());
    // An offer takes precedence over an info text, while an error can stand beside either.
    setShown(_info, !offer && u->info().has_value(), u->info().value_or(QString()));
    setShown(_error, u->error().has_value(), u->error().value_or(QString()));

    const bool downloading = u->phase() == UpdatePhase::Downloading;
    // Idle shows Later and Update now for an offer, otherwise OK. A download shows Cancel alone.
    // Checking, verifying and installing show no buttons, just the progress text.
    _buttons->setVisible(idle || downloading);
    _later->setVisible(idle && offer);
    _now->setVisible(idle && offer && u->canInstall());
    _ok->setVisible(idle && !offer);
    _cancel->setVisible(downloading);
    _later->setOnTap(call(u, &Updater::later));
    // With a location problem the button stays visible but gets no action. It appears disabled,
    // and the reason stands above it in the location row.
    _now->setOnTap(problem ? std::function<void()>() : callTask(u, &Updater::installNow));
    _ok->setOnTap(call(u, &Updater::clearInfoAndError));
    _cancel->setOnTap(call(u, &Updater::cancelDownload));
    setShown(_progress, !idle, updateProgressText(u->phase(), u->progress()));
    // Comes last because the size depends on which rows are visible and on their texts.
    adjustSize();
    update();
}

void UpdateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_palette.border, 1));
    p.setBrush(_palette.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// Builds a column of fixed width, which the stretches around it keep centred at any window size.
// As on the card, all rows exist from the start and refresh() chooses among them.
UpdateRequiredScreen::UpdateRequiredScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("update-required"));
    // Lets rebuild() give the screen itself the keyboard focus when it appears.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *columnWidget = new QWidget(this);
    columnWidget->setFixedWidth(kScreenColumn);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(columnWidget);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _heading = makeLabel(columnWidget, QString(), 22, 600, 0);
    _heading->setText(QStringLiteral("Update required"));
    _subtitle = makeLabel(columnWidget, QString(), 14, 400, 8);
    _reason = makeLabel(columnWidget, QStringLiteral("update-reason"), 14, 400, 8);
    _releaseTitle = makeLabel(columnWidget, QString(), 13, 600, 12);
    _notes = makeLabel(nullptr, QString(), 13, 400, 0);
    _notesScroll = makeNotesScroll(columnWidget, _notes, kNotesScreenMax, 4);
    _waiting = makeLabel(columnWidget, QString(), 13, 400, 12);
    _how = makeLabel(columnWidget, QStringLiteral("update-how"), 14, 400, 12);
    _location = makeLabel(columnWidget, QStringLiteral("update-location"), 13, 400, 12);
    _error = makeLabel(columnWidget, QStringLiteral("update-error"), 13, 400, 12);
    _progress = makeLabel(columnWidget, QString(), 13, 400, 18);
    for (QWidget *w : {static_cast<QWidget *>(_heading), static_cast<QWidget *>(_subtitle),
                       static_cast<QWidget *>(_reason), static_cast<QWidget *>(_releaseTitle),
                       static_cast<QWidget *>(_notesScroll), static_cast<QWidget *>(_waiting),
                       static_cast<QWidget *>(_how), static_cast<QWidget *>(_location),
                       static_cast<QWidget *>(_error)})
        column->addWidget(w);

    _buttons = new QWidget(columnWidget);
    auto *row = new QHBoxLayout(_buttons);
    row->setContentsMargins(0, 18, 0, 0);
    row->setSpacing(8);
    _now = new UpdateButton(QStringLiteral("Update now"), true, _buttons);
    _now->setObjectName(QStringLiteral("update-now"));
    _retry = new UpdateButton(QStringLiteral("Try again"), false, _buttons);
    _retry->setObjectName(QStringLiteral("update-retry"));
    _cancel = new UpdateButton(QStringLiteral("Cancel"), false, _buttons);
    _cancel->setObjectName(QStringLiteral("update-cancel"));
    _quit = new UpdateButton(QStringLiteral("Quit"), false, _buttons);
    _quit->setObjectName(QStringLiteral("update-quit"));
    row->addWidget(_now);
    row->addWidget(_retry);
    row->addWidget(_cancel);
    row->addWidget(_quit);
    row->addStretch(1);
    // While busy, the progress text stands above the row, which keeps Quit (and a download's
    // Cancel): a blocked app is never left without a way out.
    column->addWidget(_progress);
    column->addWidget(_buttons);
}

// Unlike the card, this screen can be up without a release: the running build may be refused
// before any newer one is found. Each use of `release` is therefore guarded, and the rows for
// waiting and retrying cover that time.
void UpdateRequiredScreen::refresh(Updater *u, const UpdatePalette &palette)
{
    _palette = palette;
    setColour(this, palette.text);
    for (QLabel *l : {_reason, _notes, _waiting, _progress})
        setColour(l, palette.secondaryText);
    setColour(_location, palette.danger);
    setColour(_error, palette.danger);

    const auto &release = u->decision().release;
    const bool idle = u->phase() == UpdatePhase::Idle;
    const auto problem = u->locationProblem();
    const QString name = u->appIdentity().displayName;

    // The two-argument arg() fills both places in one pass, so a percent sign inside the name is
    // not taken for a placeholder.
    _subtitle->setText(
        QStringLiteral("%1 %2 can no longer be used.").arg(name, u->appIdentity().label()));
    _reason->setText(u->decision().reason);
    const bool notes = release && !release->notes.isEmpty();
    // The version title serves as a heading for the notes, so a release without notes shows
    // neither.
    setShown(_releaseTitle, notes, notes ? name + u' ' + release->version : QString());
    _notes->setText(notes ? release->notes : QString());
    _notesScroll->setVisible(notes);
    if (notes)
        fitNotes(_notesScroll, _notes, kScreenColumn, kNotesScreenMax);
    // Where the app cannot replace itself, the screen says what to install instead.
    setShown(_how, !u->canInstall(), u->canInstall() ? QString() : u->manualInstallRequiredText());
    // Shown only between checks, as the progress row speaks during one. An error from the last
    // check changes the text from still looking to not available yet.
    setShown(_waiting, !release && idle && u->canInstall(),
             u->error()
                 ? QStringLiteral("The new version is not available from the update store yet.")
                 : QStringLiteral("Looking for the new version…"));
    setShown(_location, problem.has_value(), problem.value_or(QString()));
    setShown(_error, u->error().has_value(), u->error().value_or(QString()));

    const bool downloading = u->phase() == UpdatePhase::Downloading;
    // While busy, the progress row above brings its own gap of 18, so the buttons need just 10
    // below it. When idle that row is hidden and the buttons carry the full 18.
    _buttons->layout()->setContentsMargins(0, idle ? 18 : 10, 0, 0);
    _now->setVisible(idle && u->canInstall());
    // Visible without a release too, but then disabled. It becomes active once a release is known
    // and the location allows replacing the app.
    _now->setOnTap(release && !problem ? callTask(u, &Updater::installNow)
                                       : std::function<void()>());
    _retry->setVisible(idle && !release);
    _retry->setOnTap(callTask(u, &Updater::checkNow));
    _cancel->setVisible(downloading);
    _cancel->setOnTap(call(u, &Updater::cancelDownload));
    _quit->setOnTap(call(u, &Updater::quit));
    setShown(_progress, !idle, updateProgressText(u->phase(), u->progress()));
    update();
}

void UpdateRequiredScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole area, so nothing of the disabled application shows through.
    p.fillRect(rect(), _palette.screen);
}

UpdateHost::UpdateHost(QWidget *child, QWidget *parent, Updater *updater)
    : QWidget(parent)
    , _updater(updater)
    , _child(child)
{
    // Qt's parent ownership now applies: the host deletes the child with itself. _child is a
    // QPointer, so it turns null if the child is destroyed earlier.
    if (_child)
        _child->setParent(this);
    if (_updater) {
        // The card and the blocking screen are made when first shown: most runs show neither, and
        // making them costs the window's first frame.
        connect(_updater, &Updater::changed, this, &UpdateHost::rebuild);
        // Picks up whatever the updater already knew before this host was connected to it.
        rebuild();
    }
}

// Only the content asks for space; card and screen float above it and never change the window's
// preferred size.
QSize UpdateHost::sizeHint() const
{
    return _child ? _child->sizeHint() : QWidget::sizeHint();
}

// The single place that decides which layer is visible. It can run at any time and repeatedly:
// layers are created once, then reused and hidden when not needed.
void UpdateHost::rebuild()
{
    if (!_updater)
        return;
    Updater *u = _updater;
    const UpdatePalette palette = UpdatePalette::current();
    const bool mandatory = u->decision().need == UpdateNeed::Mandatory;

    // While blocked, the app below takes neither pointer nor keyboard.
    if (_child)
        _child->setEnabled(!mandatory);
    if (mandatory && !_screen)
        _screen = new UpdateRequiredScreen(this);
    if (_screen)
        _screen->setVisible(mandatory);
    if (mandatory) {
        _screen->refresh(u, palette);
        _screen->raise();
        if (!_screen->hasFocus() && window()->isActiveWindow())
            _screen->setFocus(Qt::OtherFocusReason);
    }
    // Card and blocking screen exclude each other. An error alone opens the card only when idle. A
    // silent check with no offer, info or error pending therefore shows nothing while it runs.
    const bool cardShown = !mandatory
                           && (offerDue(u) || u->info().has_value()
                               || (u->error().has_value() && u->phase() == UpdatePhase::Idle));
    if (cardShown && !_card)
        _card = new UpdateCard(this);
    // Refreshed before it is made visible, so the card appears with its new texts and size.
    if (cardShown)
        _card->refresh(u, palette);
    if (_card)
        _card->setVisible(cardShown);
    if (cardShown)
        _card->raise();
    // Last, because the card's height is known only after its refresh.
    place();
}

// No layout manager is involved, as the layers overlap. The card is anchored to the bottom-right
// corner: in a window of 1000 × 700, a card 120 high gets x = 1000 - 16 - 380 = 604 and y = 700 -
// 16 - 120 = 564.
void UpdateHost::place()
{
    if (_child)
        _child->setGeometry(rect());
    if (_screen)
        _screen->setGeometry(rect());
    if (_card && _card->isVisibleTo(this)) {
        const int h = _card->sizeHint().height();
        _card->setGeometry(width() - kCardInset - kCardWidth, height() - kCardInset - h, kCardWidth,
                           h);
    }
}

void UpdateHost::resizeEvent(QResizeEvent *)
{
    place();
}

void UpdateHost::changeEvent(QEvent *event)
{
    // Colours are copied into the layers on refresh, so a theme change needs a full rebuild. The
    // palettes that refresh() sets go to the layers and their children, not to this host, so they
    // do not lead back here.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

} // namespace corvane::update
