/*
 * Builds one window that shows the kit's widgets in fixed sample states, a page per topic, and
 * puts some of them into transient states such as hover, press and focus on request. The
 * constructor fills the sidebar and a page stack in the same order, and showPage turns an id into
 * a stack index through that order. The page builders give chosen widgets object names, which the
 * staging and demo methods look up later, so a name changed in one place has to change in the
 * other. Staging skips many widgets that are not visible, so it has to run after the wanted page
 * is selected and the window is shown.
 */
#include "gallery.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_chip.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_selectable_text.h"
#include "controls/corvane_spinner.h"
#include "controls/corvane_switch.h"
#include "controls/corvane_text_field.h"
#include "dnd/corvane_drop_slot.h"
#include "layout/corvane_form_row.h"
#include "layout/corvane_scaffold.h"
#include "layout/corvane_sidebar.h"
#include "layout/corvane_split_view.h"
#include "overlays/corvane_dialog.h"
#include "overlays/corvane_menu.h"
#include "overlays/corvane_sheet.h"
#include "table/corvane_table.h"
#include "theme/corvane_theme.h"
#include "tips/hover_tip.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Payload type shared by the drop slots of dndPage and the drag that stageStates simulates. Both
// sides must use the same string, or the staged drag would carry a type the slots were not set up
// for.
const QString kRowMime = QStringLiteral("application/x-corvane-gallery-row");

// Puts a headline above a content layout and returns the box without a parent; the layout it is
// added to later adopts it. The content layout must not belong to another widget or layout yet,
// because addLayout takes it over.
QWidget *section(const QString &title, QLayout *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new CorvaneLabel(title, CorvaneTextStyle::Headline));
    column->addLayout(content);
    return box;
}

// Lays widgets out from the left at their own height. The returned layout has no owner until the
// caller adds it to another layout, and only when that layout is installed on a widget do the
// row's widgets get a parent.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, int spacing = 10)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(spacing);
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    // The trailing stretch takes the spare width, so the samples stay together at the left instead
    // of spreading over the page.
    layout->addStretch(1);
    return layout;
}

// Stacks a title, a subtitle and the sections from the top down. With scroll on, the result is a
// scroll area around that body; with scroll off, it is the body itself, which suits a page whose
// main widget scrolls on its own.
QWidget *page(const QString &title, const QString &subtitle, const QList<QWidget *> &sections,
              bool scroll = true)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(18);
    auto *head = new QVBoxLayout;
    head->setSpacing(2);
    head->addWidget(new CorvaneLabel(title, CorvaneTextStyle::Title));
    head->addWidget(new CorvaneLabel(subtitle, CorvaneTextStyle::Secondary));
    column->addLayout(head);
    for (QWidget *s : sections)
        column->addWidget(s);
    // Spare height collects below the last section, so short pages stay at the top.
    column->addStretch(1);
    if (!scroll)
        return body;
    auto *area = new QScrollArea;
    // The body has its layout before it is handed over, as QScrollArea requires for the contents
    // to be sized and shown properly. The area owns the body from here on.
    area->setWidget(body);
    // Lets the body follow the viewport's width. Without it the body would keep its own size, and
    // wrapping text and stretches would not react when the window is resized.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    // This must come after setWidget, which switches the widget's background filling on. Set
    // earlier, it would be undone and the page would paint its own background over whatever lies
    // behind the area.
    body->setAutoFillBackground(false);
    return area;
}

// Makes a button that can be found again by its object name; stageStates relies on these names to
// pick the buttons it hovers, presses or focuses.
CorvaneButton *button(const QString &label, CorvaneButtonKind kind, const QString &key)
{
    auto *b = new CorvaneButton(label, kind);
    b->setObjectName(key);
    return b;
}

// Row type for both sample tables. The number doubles as the row key once turned into text, and
// share is a percentage from 0.0 to 99.9.
struct Channel {
    int number;
    QString name;
    QString health;
    double share;
};

} // namespace

// The order of the steps matters: the ids are collected first, the stack is filled in the same
// order, and only then is the first page shown, since showPage needs all three of ids, sidebar
// items and stack pages.
Gallery::Gallery(QWidget *parent)
    : QWidget(parent)
    , _sidebar(new CorvaneSidebar)
    , _stack(new QStackedWidget)
{
    setObjectName(QStringLiteral("gallery"));
    setWindowTitle(QStringLiteral("Corvane kit gallery"));
    const QList<CorvaneSidebarItem> items = {
        {QStringLiteral("controls"),
         QStringLiteral("Buttons and choices"),
         CorvaneSymbol::CheckCircle,
         {}},
        {QStringLiteral("fields"), QStringLiteral("Text and forms"), CorvaneSymbol::DocMagnifier, {}},
        {QStringLiteral("status"), QStringLiteral("Status"), CorvaneSymbol::InfoCircle,
         QStringLiteral("5")},
        {QStringLiteral("icons"), QStringLiteral("Icons"), CorvaneSymbol::SquareStack, {}},
        {QStringLiteral("layout"), QStringLiteral("Layout"), CorvaneSymbol::Television, {}},
        {QStringLiteral("table"), QStringLiteral("Table"), CorvaneSymbol::ChartBar,
         QStringLiteral("10k")},
        {QStringLiteral("dnd"), QStringLiteral("Drag and drop"), CorvaneSymbol::Box, {}},
    };
    // An id's position in this list is also the index of its page in the stack. A new sidebar item
    // therefore needs its page added at the same position below.
    for (const auto &i : items)
        _ids.append(i.id);
    _sidebar->setItems(items);
    auto *header = new CorvaneLabel(QStringLiteral("Corvane kit"), CorvaneTextStyle::Headline);
    header->setContentsMargins(16, 14, 16, 10);
    _sidebar->setHeader(header);
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(12, 8, 12, 12);
    // Starts on the side that matches the palette in force, so the control agrees with the theme
    // before anyone has touched it.
    auto *appearance = new CorvaneSegmented({{QStringLiteral("light"), QStringLiteral("Light")},
                                             {QStringLiteral("dark"), QStringLiteral("Dark")}},
                                            CorvaneTheme::palette().isDark()
                                                ? QStringLiteral("dark")
                                                : QStringLiteral("light"));
    appearance->setObjectName(QStringLiteral("appearance"));
    // Writes the choice back into the control and then overrides the brightness for the whole
    // theme, not only for this window. Any value other than "dark" gives the light theme.
    connect(appearance, &CorvaneSegmented::changed, this, [appearance](const QString &v) {
        appearance->setSelected(v);
        CorvaneTheme::setBrightnessOverride(v == QStringLiteral("dark") ? CorvaneBrightness::Dark
                                                                        : CorvaneBrightness::Light);
    });
    footerColumn->addWidget(appearance, 0, Qt::AlignLeft);
    _sidebar->setFooter(footer);

    // Same order as the items above: controls 0, fields 1, status 2, icons 3, layout 4, table 5,
    // dnd 6. Swapping two of these calls would make two sidebar entries open each other's page.
    _stack->addWidget(controlsPage());
    _stack->addWidget(fieldsPage());
    _stack->addWidget(statusPage());
    _stack->addWidget(iconsPage());
    _stack->addWidget(layoutPage());
    _stack->addWidget(tablePage());
    _stack->addWidget(dndPage());

    auto *scaffold = new CorvaneScaffold(_stack);
    auto *split = new CorvaneSplitView(_sidebar, scaffold, 200);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    connect(_sidebar, &CorvaneSidebar::activated, this, &Gallery::showPage);
    // Goes through showPage rather than setting the stack directly, so that the sidebar's
    // selection and the visible page agree from the start.
    showPage(_ids.first());
}

// The ids come in sidebar order, and showPage accepts each of them, so a caller can walk through
// the pages with this list.
QStringList Gallery::pageIds() const
{
    return _ids;
}

// Selects a page from a sidebar click or from code, and keeps sidebar and stack in step. For
// example "status" is found at index 2, which is the page made by statusPage.
void Gallery::showPage(const QString &id)
{
    const int index = _ids.indexOf(id);
    // indexOf gives -1 for an unknown id. Returning before either call leaves both the selection
    // and the page as they were.
    if (index < 0)
        return;
    _sidebar->setSelectedId(id);
    _stack->setCurrentIndex(index);
}

// Builds the button grid, switches, chips, segmented controls and selects. Hovered, pressed and
// focused samples look normal when built, because those states come from events and focus;
// stageStates applies them later through the object names given here.
QWidget *Gallery::controlsPage()
{
    QList<QWidget *> sections;
    auto *kinds = new QGridLayout;
    kinds->setHorizontalSpacing(10);
    kinds->setVerticalSpacing(10);
    // The position in this list carries meaning: it picks the column, the label in the inner list
    // and the tests for 4, 5 and 6 below. Inserting a state means updating all of these, and the
    // lower-cased text is also part of the names stageStates looks for.
    const QStringList states = {QStringLiteral("Normal"),  QStringLiteral("Hovered"),
                                QStringLiteral("Pressed"), QStringLiteral("Focused"),
                                QStringLiteral("Busy"),    QStringLiteral("Disabled"),
                                QStringLiteral("Compact")};
    for (int c = 0; c < states.size(); ++c)
        kinds->addWidget(new CorvaneLabel(states[c], CorvaneTextStyle::Caption), 0, c + 1);
    const QList<QPair<QString, CorvaneButtonKind>> all
        = {{QStringLiteral("primary"), CorvaneButtonKind::Primary},
           {QStringLiteral("secondary"), CorvaneButtonKind::Secondary},
           {QStringLiteral("destructive"), CorvaneButtonKind::Destructive},
           {QStringLiteral("plain"), CorvaneButtonKind::Plain}};
    // Row 0 holds the state captions and column 0 the kind names, so a button goes to row r + 1
    // and column c + 1. The compact destructive button, r = 2 and c = 6, lands in row 3, column 7.
    for (int r = 0; r < all.size(); ++r) {
        kinds->addWidget(new CorvaneLabel(all[r].first, CorvaneTextStyle::Secondary), r + 1, 0);
        const QStringList labels = {QStringLiteral("Save"),   QStringLiteral("Save"),
                                    QStringLiteral("Save"),   QStringLiteral("Save"),
                                    QStringLiteral("Saving"), QStringLiteral("Save"),
                                    QStringLiteral("Save")};
        for (int c = 0; c < states.size(); ++c) {
            // The name joins kind and state, such as "btn-primary-hovered" for the first kind and
            // the second state.
            auto *b = button(labels[c], all[r].second,
                             QStringLiteral("btn-%1-%2").arg(all[r].first, states[c].toLower()));
            // Index 4 is "Busy", 5 is "Disabled" and 6 is "Compact". These three can be set as
            // plain properties, so they need no staging.
            if (c == 4)
                b->setBusy(true);
            if (c == 5)
                b->setEnabled(false);
            if (c == 6)
                b->setCompact(true);
            kinds->addWidget(b, r + 1, c + 1, Qt::AlignLeft);
        }
    }
    // The captions and buttons fill columns 0 to 7. Column 8 is empty and takes the spare width,
    // which keeps the buttons close together.
    kinds->setColumnStretch(states.size() + 1, 1);
    sections.append(section(QStringLiteral("CorvaneButton"), kinds));

    auto *on = new CorvaneSwitch(true);
    auto *off = new CorvaneSwitch(false);
    auto *disabledOn = new CorvaneSwitch(true);
    disabledOn->setEnabled(false);
    auto *disabledOff = new CorvaneSwitch(false);
    disabledOff->setEnabled(false);
    auto *focused = new CorvaneSwitch(true);
    focused->setObjectName(QStringLiteral("switch-focused"));
    // Feeds a change back as the new value, so the samples respond to clicks. The two disabled
    // switches are left out because they receive no user input.
    for (CorvaneSwitch *s : {on, off, focused})
        connect(s, &CorvaneSwitch::changed, s, &CorvaneSwitch::setValue);
    sections.append(section(QStringLiteral("CorvaneSwitch"),
                            row({on, off, disabledOn, disabledOff, focused}, 16)));

    // Topic chips: one choice of a group (checked, normal, focused, disabled); starter chips:
    // a short prompt, one with an "&", and a long one that wraps and is cut.
    auto *topics = new QWidget;
    auto *topicRow = new QHBoxLayout(topics);
    topicRow->setContentsMargins(0, 0, 0, 0);
    topicRow->setSpacing(6);
    // The object name comes from the label in lower case, spaces included: "Sports rights" becomes
    // "chip-sports rights".
    for (const char *label : {"All", "Carriage", "Regulation", "Sports rights"}) {
        auto *chip = new CorvaneChip(QString::fromUtf8(label), CorvaneChipKind::Topic);
        chip->setObjectName(QStringLiteral("chip-") + QString::fromUtf8(label).toLower());
        topicRow->addWidget(chip);
    }
    // Both lookups are used without a null check. They hold because the labels "All" and
    // "Carriage" are in the loop above, and because topicRow is installed on topics, so addWidget
    // has already made the chips its children.
    topics->findChild<CorvaneChip *>(QStringLiteral("chip-all"))->setChecked(true);
    // Renamed to the key stageStates uses for the focus ring. After this line "chip-carriage" no
    // longer finds anything.
    topics->findChild<CorvaneChip *>(QStringLiteral("chip-carriage"))
        ->setObjectName(QStringLiteral("chip-focused"));
    auto *disabledTopic = new CorvaneChip(QStringLiteral("Disabled"), CorvaneChipKind::Topic);
    disabledTopic->setEnabled(false);
    topicRow->addWidget(disabledTopic);
    topicRow->addStretch(1);
    auto *starters = new QVBoxLayout;
    starters->setSpacing(8);
    auto *disabledStarter = new CorvaneChip(QStringLiteral("Used up for today"),
                                            CorvaneChipKind::Starter);
    disabledStarter->setEnabled(false);
    starters->addLayout(
        row({new CorvaneChip(QStringLiteral("How many homes left last month?"),
                             CorvaneChipKind::Starter),
             new CorvaneChip(QStringLiteral("Q&A about my line-up"), CorvaneChipKind::Starter),
             disabledStarter},
            8));
    // The space at the end of the literal separates the twenty copies from each other.
    starters->addLayout(
        row({new CorvaneChip(QStringLiteral("Which channels did the homes that left in the "
                                            "last 90 days watch most, how does that compare "
                                            "with the homes that stayed, and which bundles "
                                            "would have kept them? ")
                                 .repeated(20),
                             CorvaneChipKind::Starter)},
            8));
    auto *chips = new QVBoxLayout;
    chips->setSpacing(12);
    chips->addWidget(topics);
    chips->addLayout(starters);
    sections.append(section(QStringLiteral("CorvaneChip (topic: checked, normal, focused, "
                                           "disabled; starter: short, \"&\", disabled, long)"),
                            chips));

    const CorvaneSegmented::Segments periods = {{QStringLiteral("today"), QStringLiteral("Today")},
                                                {QStringLiteral("week"),
                                                 QStringLiteral("This week")},
                                                {QStringLiteral("month"), QStringLiteral("Month")}};
    auto *segmented = new CorvaneSegmented(periods, QStringLiteral("week"));
    // "year" is not among the periods, so this sample has no segment that matches its selection
    // until the user picks one.
    auto *none = new CorvaneSegmented(periods, QStringLiteral("year"));
    auto *segFocused = new CorvaneSegmented(periods, QStringLiteral("today"));
    segFocused->setObjectName(QStringLiteral("segmented-focused"));
    for (CorvaneSegmented *s : {segmented, none, segFocused})
        connect(s, &CorvaneSegmented::changed, s, &CorvaneSegmented::setSelected);
    sections.append(section(QStringLiteral("CorvaneSegmented (selected, none, focused)"),
                            row({segmented, none, segFocused}, 16)));

    const CorvaneSelect::Options bundles = {{QString(), QStringLiteral("All bundles")},
                                            {QStringLiteral("b1"), QStringLiteral("Basic")},
                                            {QStringLiteral("b2"),
                                             QStringLiteral("Family and sports")},
                                            {QStringLiteral("b3"),
                                             QStringLiteral("Premium with a rather long name")}};
    auto *select = new CorvaneSelect(bundles, QStringLiteral("b2"));
    // openMenuDemo finds the select by this name.
    select->setObjectName(QStringLiteral("gallery-select"));
    // "missing" matches none of the options, which gives the sample with no valid choice. It is
    // connected below like the others, so choosing an option ends that state.
    auto *choose = new CorvaneSelect(bundles, QStringLiteral("missing"));
    auto *narrow = new CorvaneSelect(bundles, QStringLiteral("b3"));
    // The fixed width is too small for the long name of option b3, so the cut text can be seen in
    // any window size.
    narrow->setFixedWidth(150);
    auto *disabledSelect = new CorvaneSelect(bundles, QStringLiteral("b1"));
    disabledSelect->setEnabled(false);
    for (CorvaneSelect *s : {select, choose, narrow})
        connect(s, &CorvaneSelect::changed, s, [s](const QString &v) { s->setSelected(v); });
    auto *selects = new QVBoxLayout;
    selects->setSpacing(10);
    selects->addLayout(row({select, choose}, 16));
    selects->addLayout(row({narrow, disabledSelect}, 16));
    sections.append(
        section(QStringLiteral("CorvaneSelect (value, \"Choose\", cut, disabled)"), selects));
    return page(QStringLiteral("Buttons and choices"),
                QStringLiteral("Every kind and state of the kit's controls"), sections);
}

// Builds the form with its field variants, a selectable text and a list of the text styles. The
// first field and the notes field stay empty so that their placeholders show.
QWidget *Gallery::fieldsPage()
{
    QList<QWidget *> sections;
    auto *form = new QVBoxLayout;
    form->setSpacing(0);
    auto *user = new CorvaneTextField;
    user->setPlaceholder(QStringLiteral("name@example.com"));
    auto *password = new CorvaneTextField;
    password->setObscure(true);
    // Asks for five lines on an obscured field on purpose: the row's hint promises a single line,
    // and this sample shows whether that holds.
    password->setMaxLines(5);
    password->setText(QStringLiteral("secret123"));
    auto *filled = new CorvaneTextField;
    filled->setText(QStringLiteral("Northern Lights Cable"));
    // stageStates puts the keyboard focus into this field.
    filled->setObjectName(QStringLiteral("field-focused"));
    auto *disabled = new CorvaneTextField;
    disabled->setText(QStringLiteral("Cannot change this"));
    disabled->setEnabled(false);
    auto *notes = new CorvaneTextField;
    notes->setMaxLines(5);
    notes->setMinLines(3);
    notes->setPlaceholder(QStringLiteral("What happened, and since when?"));
    auto *grown = new CorvaneTextField;
    // The sample text has three lines, between the minimum of one and the maximum of four, so the
    // height should come from the text and not from a limit.
    grown->setMaxLines(4);
    grown->setMinLines(1);
    grown->setText(QStringLiteral("First line\nSecond line\nThird line"));
    form->addWidget(new CorvaneFormRow(QStringLiteral("User name"), user));
    form->addWidget(new CorvaneFormRow(QStringLiteral("Password"), password,
                                       QStringLiteral("Hidden, always one line")));
    form->addWidget(new CorvaneFormRow(QStringLiteral("Service"), filled));
    form->addWidget(new CorvaneFormRow(QStringLiteral("Disabled"), disabled));
    form->addWidget(
        new CorvaneFormRow(QStringLiteral("Notes"), notes, QStringLiteral("Three to five lines")));
    form->addWidget(new CorvaneFormRow(QStringLiteral("Grown"), grown));
    auto *formBox = new QWidget;
    formBox->setLayout(form);
    // Caps the form's width; together with the stretch after it, the form stays at the left in a
    // wide window instead of stretching its fields across the page.
    formBox->setMaximumWidth(520);
    auto *formRow = new QHBoxLayout;
    formRow->addWidget(formBox);
    formRow->addStretch(1);
    sections.append(section(QStringLiteral("CorvaneTextField in CorvaneFormRow"), formRow));

    // The tags are part of the sample: they have to appear literally on screen, so a bold word
    // here would mean the text was read as markup.
    auto *text = new CorvaneSelectableText(QStringLiteral(
        "Selectable text: the assistant's answers and ticket notes can be selected and copied. "
        "<b>Markup</b> is shown as typed, never interpreted."));
    auto *textRow = new QHBoxLayout;
    // The text takes the whole width except for the fixed 200 px after it, so it wraps differently
    // as the window is resized.
    textRow->addWidget(text, 1);
    textRow->addSpacing(200);
    sections.append(section(QStringLiteral("CorvaneSelectableText"), textRow));

    auto *styles = new QVBoxLayout;
    styles->setSpacing(6);
    styles->addWidget(new CorvaneLabel(QStringLiteral("Title 22 bold"), CorvaneTextStyle::Title));
    styles->addWidget(
        new CorvaneLabel(QStringLiteral("Headline 15 semibold"), CorvaneTextStyle::Headline));
    styles->addWidget(new CorvaneLabel(QStringLiteral("Body 13 regular"), CorvaneTextStyle::Body));
    styles->addWidget(new CorvaneLabel(QStringLiteral("Secondary 13 in secondaryLabel"),
                                       CorvaneTextStyle::Secondary));
    styles->addWidget(new CorvaneLabel(QStringLiteral("Caption 11 in secondaryLabel"),
                                       CorvaneTextStyle::Caption));
    sections.append(section(QStringLiteral("CorvaneText"), styles));
    return page(QStringLiteral("Text and forms"),
                QStringLiteral("Fields, form rows and text styles"), sections);
}

// Builds the samples that report a state: badges and banners in the five tones, spinners in four
// sizes, the loading and empty placeholders, and a badge with a hover tip.
QWidget *Gallery::statusPage()
{
    QList<QWidget *> sections;
    const QList<QPair<QString, CorvaneTone>> tones
        = {{QStringLiteral("Not known"), CorvaneTone::Neutral},
           {QStringLiteral("Draft"), CorvaneTone::Accent},
           {QStringLiteral("Working"), CorvaneTone::Success},
           {QStringLiteral("Having problems"), CorvaneTone::Warning},
           {QStringLiteral("Off air"), CorvaneTone::Danger}};
    auto *badges = new QHBoxLayout;
    badges->setSpacing(8);
    for (const auto &t : tones)
        badges->addWidget(new CorvaneBadge(t.first, t.second));
    badges->addStretch(1);
    sections.append(section(QStringLiteral("CorvaneBadge"), badges));

    auto *banners = new QVBoxLayout;
    banners->setSpacing(8);
    auto *sample = new CorvaneBanner(QStringLiteral(
                                         "SAMPLE DEMO: this is not a real network. Every figure, "
                                         "news item and comparison is invented."),
                                     CorvaneTone::Warning);
    banners->addWidget(sample);
    auto *filter = new CorvaneBanner(QStringLiteral("Showing only: Off air"), CorvaneTone::Danger);
    auto *clear = new CorvaneButton(QStringLiteral("Clear"), CorvaneButtonKind::Plain);
    clear->setCompact(true);
    filter->setTrailing(clear);
    filter->setMaximumWidth(280);
    banners->addWidget(filter);
    banners->addWidget(new CorvaneBanner(QStringLiteral("Saved."), CorvaneTone::Success));
    auto *notice = new CorvaneBanner(QStringLiteral("A new version is ready to install."),
                                     CorvaneTone::Accent);
    auto *install = new CorvaneButton(QStringLiteral("Install"), CorvaneButtonKind::Primary);
    install->setCompact(true);
    notice->setTrailing(install);
    banners->addWidget(notice);
    banners->addWidget(
        new CorvaneBanner(QStringLiteral("Nothing has changed since your last visit."),
                          CorvaneTone::Neutral));
    sections.append(section(QStringLiteral("CorvaneBanner"), banners));

    auto *spinners = row({new CorvaneSpinner(7), new CorvaneSpinner(9), new CorvaneSpinner(10),
                          new CorvaneSpinner(16)},
                         16);
    sections.append(section(QStringLiteral("CorvaneSpinner (7, 9, 10, 16)"), spinners));

    auto *empties = new QHBoxLayout;
    empties->setSpacing(16);
    auto *loading = new CorvaneEmpty(QStringLiteral("Loading tickets…"), true);
    auto *empty = new CorvaneEmpty(QStringLiteral("No tickets yet. Report a problem to open one."),
                                   false);
    // Both variants get the same fixed size, so the loading and the empty form can be compared
    // side by side.
    for (CorvaneEmpty *e : {loading, empty}) {
        e->setFixedSize(300, 140);
        empties->addWidget(e);
    }
    empties->addStretch(1);
    sections.append(section(QStringLiteral("CorvaneEmpty (loading, empty)"), empties));

    auto *tipChild = new CorvaneBadge(QStringLiteral("Value 82"), CorvaneTone::Accent);
    // stageStates sends its enter event to this badge to start the hover tip.
    tipChild->setObjectName(QStringLiteral("tip-anchor"));
    new HoverTip(tipChild,
                 QStringLiteral("How much this channel is worth to your network.\n"
                                "82 of 100: watched by many homes, rarely switched away from."));
    sections.append(section(QStringLiteral("HoverTip (pointer over the badge)"), row({tipChild})));
    return page(QStringLiteral("Status"), QStringLiteral("Tones, banners, progress and hover tips"),
                sections);
}

// Shows the symbols that corvaneSymbols() returns, so a symbol added to that list appears here
// without a change to this page.
QWidget *Gallery::iconsPage()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(12);
    const auto symbols = corvaneSymbols();
    const int perRow = 6;
    for (int i = 0; i < symbols.size(); ++i) {
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *icons = new QHBoxLayout;
        icons->setSpacing(10);
        auto *big = new CorvaneIcon(symbols[i], 28);
        auto *small = new CorvaneIcon(symbols[i], 15);
        small->setRole(CorvaneRole::Accent);
        auto *tiny = new CorvaneIcon(symbols[i], 11);
        tiny->setRole(CorvaneRole::SecondaryLabel);
        icons->addWidget(big);
        icons->addWidget(small);
        icons->addWidget(tiny);
        icons->addStretch(1);
        column->addLayout(icons);
        column->addWidget(
            new CorvaneLabel(corvaneSymbolName(symbols[i]), CorvaneTextStyle::Caption));
        // Fills the grid row by row, six cells to a row: symbol 8 goes to row 8 / 6 = 1 and column
        // 8 % 6 = 2.
        grid->addWidget(cell, i / perRow, i % perRow);
    }
    // Column 6 lies just past the last used one and absorbs the spare width, so the cells do not
    // drift apart.
    grid->setColumnStretch(perRow, 1);
    return page(QStringLiteral("Icons"),
                QStringLiteral("The kit's own symbols at 28, 15 (accent) and 11 px"),
                {section(QStringLiteral("CorvaneIcon"), grid)});
}

// Shows a split view with a second sidebar inside the page. This sidebar is separate from the
// gallery's own one, even where an id such as "status" occurs in both.
QWidget *Gallery::layoutPage()
{
    auto *sidebar = new CorvaneSidebar;
    sidebar->setItems(
        {{QStringLiteral("mosaic"), QStringLiteral("Mosaic"), CorvaneSymbol::Television, {}},
         {QStringLiteral("bundles"), QStringLiteral("Bundles"), CorvaneSymbol::SquareStack, {}},
         {QStringLiteral("analytics"), QStringLiteral("Analytics"), CorvaneSymbol::DocMagnifier, {}},
         {QStringLiteral("activations"), QStringLiteral("Activations"), CorvaneSymbol::Person2, {}},
         {QStringLiteral("news"), QStringLiteral("News"), CorvaneSymbol::InfoCircle, {}},
         {QStringLiteral("ai"), QStringLiteral("Ask"), CorvaneSymbol::Magnifier, {}},
         {QStringLiteral("status"), QStringLiteral("Connection"), CorvaneSymbol::CloudUp, {}},
         {QStringLiteral("tickets"), QStringLiteral("Tickets"), CorvaneSymbol::Box,
          QStringLiteral("3")},
         {QStringLiteral("configuration"),
          QStringLiteral("Configuration"),
          CorvaneSymbol::LockShield,
          {}}});
    sidebar->setSelectedId(QStringLiteral("bundles"));
    // A click only moves the selection within this sample sidebar. It is not connected to
    // showPage, so the gallery stays on this page and the content beside it does not change.
    connect(sidebar, &CorvaneSidebar::activated, sidebar, &CorvaneSidebar::setSelectedId);
    auto *tenant = new CorvaneLabel(QStringLiteral("Northern Lights Cable"),
                                    CorvaneTextStyle::Headline);
    tenant->setContentsMargins(16, 12, 16, 8);
    sidebar->setHeader(tenant);
    auto *foot = new CorvaneLabel(QStringLiteral("Live · Jo Example"), CorvaneTextStyle::Caption);
    foot->setContentsMargins(16, 8, 16, 12);
    sidebar->setFooter(foot);
    auto *content = new CorvaneScaffold(
        new CorvaneEmpty(QStringLiteral("The page of the selected section")));
    auto *split = new CorvaneSplitView(sidebar, content, 200);
    split->setObjectName(QStringLiteral("gallery-split"));
    // The page scrolls and has no fixed height to share out, so the split view is given one of its
    // own.
    split->setFixedHeight(330);
    auto *splitRow = new QVBoxLayout;
    splitRow->addWidget(split);
    return page(QStringLiteral("Layout"),
                QStringLiteral("Scaffold, split view with sidebar (drag the divider), form rows"),
                {section(QStringLiteral("CorvaneSplitView with CorvaneSidebar"), splitRow)});
}

// Builds a large table with generated rows and a small one without rows. The same Channel type
// feeds both, through functions that turn a row into cells and values.
QWidget *Gallery::tablePage()
{
    auto *table = new CorvaneTable(QStringLiteral("share"), false);
    table->setObjectName(QStringLiteral("gallery-table"));
    // A column has two functions: the first makes the cell to display, the second returns the
    // underlying value. Keeping the value a number matters for ordering, since as text "10" would
    // come before "9".
    table->setColumns<Channel>({
        {QStringLiteral("number"), QStringLiteral("No."),
         [](const Channel &c) { return CorvaneCell(QString::number(c.number)); },
         [](const Channel &c) { return QVariant(c.number); }, 56, 1, CorvaneAlign::End},
        {QStringLiteral("name"), QStringLiteral("Channel"),
         [](const Channel &c) { return CorvaneCell(c.name); },
         [](const Channel &c) { return QVariant(c.name); }, std::nullopt, 3, CorvaneAlign::Start},
        {QStringLiteral("health"), QStringLiteral("Health"),
         [](const Channel &c) {
             CorvaneCell cell(c.health);
             cell.badge = true;
             // Two texts have a tone of their own and anything else falls through to Warning,
             // which is how "Having problems" gets it. The comparison is exact, so a changed
             // health text would also turn into Warning.
             cell.tone = c.health == QStringLiteral("Working")   ? CorvaneTone::Success
                         : c.health == QStringLiteral("Off air") ? CorvaneTone::Danger
                                                                 : CorvaneTone::Warning;
             return cell;
         },
         [](const Channel &c) { return QVariant(c.health); }, 140, 1, CorvaneAlign::Start},
        {QStringLiteral("share"), QStringLiteral("Share of viewing"),
         [](const Channel &c) {
             // One decimal is enough to show the value exactly, because shares are generated in
             // steps of 0.1: 62.9 is shown as "62.9 %".
             CorvaneCell cell(QString::number(c.share, 'f', 1) + QStringLiteral(" %"));
             cell.role = CorvaneRole::SecondaryLabel;
             return cell;
         },
         [](const Channel &c) { return QVariant(c.share); }, std::nullopt, 2, CorvaneAlign::Right},
    });
    QList<Channel> rows;
    const QStringList names = {QStringLiteral("Nordic News"),
                               QStringLiteral("Arena Sports 1"),
                               QStringLiteral("Kids Planet"),
                               QStringLiteral("Cinema Classics"),
                               QStringLiteral("Weather Now"),
                               QStringLiteral("Music Box"),
                               QStringLiteral("Documentary One"),
                               QStringLiteral("Local Channel with a very long name that is cut")};
    const QStringList health = {QStringLiteral("Working"), QStringLiteral("Working"),
                                QStringLiteral("Having problems"), QStringLiteral("Working"),
                                QStringLiteral("Off air")};
    // The rows come from formulas, so they are the same on each run. For i = 17 the number is 18,
    // the name is names[1] plus " 17", the health is health[2], and the share is 629 % 1000 / 10.0
    // = 62.9. Since 37 and 1000 have no common factor, the shares run through 1000 different
    // values before repeating, and each value occurs ten times.
    for (int i = 0; i < 10000; ++i)
        rows.append({i + 1,
                     names[i % names.size()]
                         + (i >= names.size() ? QStringLiteral(" %1").arg(i) : QString()),
                     health[i % health.size()], (i * 37 % 1000) / 10.0});
    // The key is the number as text. Numbers run from 1 to 10000 without repeats, so a key names
    // exactly one row.
    table->setRows<Channel>(rows, [](const Channel &c) { return QString::number(c.number); });
    // Selection goes by key, not by position: "18" is the row generated at i = 17, wherever
    // sorting puts it.
    table->setSelected({QStringLiteral("18")});
    // The table asks for a selection and this connection grants it unchanged; the pair makes
    // clicks take effect in the sample.
    connect(table, &CorvaneTable::selectRequested, table, &CorvaneTable::setSelected);
    table->setMinimumHeight(380);

    // No rows are ever set here, which brings up the empty text. The first argument, "none",
    // matches no column id of this table.
    auto *empty = new CorvaneTable(QStringLiteral("none"), true);
    empty->setColumns<Channel>({{QStringLiteral("name"), QStringLiteral("Channel"),
                                 [](const Channel &c) { return CorvaneCell(c.name); },
                                 [](const Channel &c) { return QVariant(c.name); }}});
    empty->setEmptyText(QStringLiteral("No tickets match."));
    empty->setFixedHeight(90);
    auto *tables = new QVBoxLayout;
    tables->setSpacing(14);
    // The large table takes the spare height of this layout, while the empty one keeps its fixed
    // 90 px.
    tables->addWidget(table, 1);
    tables->addWidget(empty);
    // The last argument turns the page's scroll area off. The table scrolls its rows itself, and a
    // second scroll area around it would compete for the same wheel movement.
    return page(QStringLiteral("Table"),
                QStringLiteral("10,000 rows sorted by share, descending; click headers to sort"),
                {section(QStringLiteral("CorvaneTable"), tables)}, false);
}

// Builds four rows, each inside a drop slot that knows its own index. stageStates uses the third
// one to show a drag in progress.
QWidget *Gallery::dndPage()
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("dnd-list"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    const QStringList names = {QStringLiteral("1  Nordic News"),
                               QStringLiteral("2  Arena Sports 1"),
                               QStringLiteral("3  Kids Planet"),
                               QStringLiteral("4  Cinema Classics")};
    for (int i = 0; i < names.size(); ++i) {
        auto *label = new CorvaneBanner(names[i], CorvaneTone::Neutral);
        auto *grip = new CorvaneIcon(CorvaneSymbol::Ellipsis, 15);
        grip->setRole(CorvaneRole::TertiaryLabel);
        label->setTrailing(grip);
        auto *slot = new CorvaneDropSlot(label, kRowMime);
        slot->setObjectName(QStringLiteral("slot-%1").arg(i));
        // A payload is the index of the dragged row as decimal text, and a slot refuses its own.
        // Slot 2 accepts "0" but not "2". The lambda holds its own copy, because the slot keeps it
        // after this loop pass has ended.
        const QByteArray self = QByteArray::number(i);
        slot->setAccepts([self](const QByteArray &payload) { return payload != self; });
        column->addWidget(slot);
    }
    list->setFixedWidth(420);
    auto *rowLayout = new QHBoxLayout;
    rowLayout->addWidget(list);
    rowLayout->addStretch(1);
    return page(QStringLiteral("Drag and drop"),
                QStringLiteral("Drop slots show the insertion line 3 px outside the row"),
                {section(QStringLiteral("CorvaneDropSlot and CorvaneInsertionLine"), rowLayout)});
}

// Puts the samples into states that normally need a pointer or a keyboard, by sending events and
// setting focus directly. The visibility checks matter because a stack hides its other pages:
// without them, a widget on a hidden page would be asked to take the focus. The three widgets that
// do take it are on different pages, so they do not compete.
void Gallery::stageStates()
{
    // Sends an enter event at a point just inside the widget's top left corner, in widget, window
    // and global coordinates. sendEvent delivers at once, so the event can live on the stack. A
    // null widget is ignored, which lets callers pass a lookup result directly.
    auto enter = [](QWidget *w) {
        if (!w)
            return;
        QEnterEvent e(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)),
                      w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &e);
    };
    for (const QString &kind : {QStringLiteral("primary"), QStringLiteral("secondary"),
                                QStringLiteral("destructive"), QStringLiteral("plain")}) {
        enter(findChild<QWidget *>(QStringLiteral("btn-%1-hovered").arg(kind)));
        if (auto *b = findChild<CorvaneButton *>(QStringLiteral("btn-%1-pressed").arg(kind))) {
            enter(b);
            // Setting the down state by hand shows the pressed look without emitting pressed or
            // clicked, and the button stays down because no release follows.
            b->setDown(true);
        }
    }
    // One focus ring per screenshot: the keyboard-focused primary button.
    if (auto *b = findChild<CorvaneButton *>(QStringLiteral("btn-primary-focused"));
        b && b->isVisible())
        b->setFocus(Qt::TabFocusReason);
    // These names must match those set in controlsPage; a name that finds nothing is skipped
    // silently. Nothing here clears the property again, so the rings remain after staging.
    for (const char *key : {"btn-secondary-focused", "btn-destructive-focused", "btn-plain-focused",
                            "switch-focused", "segmented-focused", "chip-focused"}) {
        // Only one widget can hold focus: the others show their ring through the same property.
        if (auto *w = findChild<QWidget *>(QLatin1String(key)); w && w->isVisible()) {
            w->setProperty("_corvane_force_focus_ring", true);
        }
    }
    // The focus goes to the editor inside the field, the part that takes the typing, and not to
    // the field around it.
    if (auto *f = findChild<CorvaneTextField *>(QStringLiteral("field-focused"));
        f && f->isVisible())
        f->editor()->setFocus(Qt::TabFocusReason);
    if (auto *t = findChild<CorvaneTable *>(QStringLiteral("gallery-table")); t && t->isVisible()) {
        t->setFocus(Qt::MouseFocusReason);
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 5 * 28 + 10), QPointF(100, 5 * 28 + 10),
                         QPointF(100, 5 * 28 + 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // A scroll area gets its mouse events through the viewport, so the move is sent there, in
        // the viewport's coordinates. It carries no button and therefore counts as hovering, not
        // dragging.
        QApplication::sendEvent(t->viewport(), &move);
    }
    // The sidebar stands beside whichever page is open, so this row is hovered regardless of the
    // page. When the fields page is open, the hovered row is also the selected one.
    if (auto *sidebarRow = _sidebar->row(QStringLiteral("fields")))
        enter(sidebarRow);
    if (auto *tip = findChild<QWidget *>(QStringLiteral("tip-anchor")); tip && tip->isVisible())
        enter(tip);
    // Simulates row 0 being dragged over slot 2. The payload "0" differs from the slot's own "2",
    // so the slot's test accepts it.
    if (auto *slot = findChild<CorvaneDropSlot *>(QStringLiteral("slot-2"));
        slot && slot->isVisible()) {
        // Both events only point to this object, so it has to outlive them; it does, because
        // sendEvent returns after the slot has handled the event.
        QMimeData mime;
        mime.setData(kRowMime, QByteArray("0"));
        // A point 4 px above the bottom edge, in the lower part of the row, whatever the row's
        // height.
        const QPoint lower(10, slot->height() - 4);
        // The enter event comes before the move, the order in which Qt delivers a real drag. No
        // leave or drop follows, so the slot is left as it is in the middle of a drag.
        QDragEnterEvent e(lower, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &e);
        QDragMoveEvent m(lower, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &m);
    }
}

// Opens the menu of the select on the controls page. The lookup also finds it while another page
// is open, so a caller who wants a menu beside a visible select has to show the controls page
// first.
void Gallery::openMenuDemo()
{
    auto *select = findChild<CorvaneSelect *>(QStringLiteral("gallery-select"));
    if (!select)
        return;
    // The row is looked up right after this call, so the menu must have its rows by the time
    // openMenu returns; otherwise the menu opens with no row hovered. The search starts at the
    // window because the menu need not be a child of the gallery. Item names count from 0, so
    // "menu-item-1" is the second row.
    select->openMenu();
    // Hover the second row, as the pointer would.
    if (auto *row = window()->findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-1")))
        row->setHovered(true);
}

// Only displays the confirmation; nothing here acts on the answer, so no channel is changed by it.
void Gallery::openDialogDemo()
{
    showCorvaneConfirm(this, QStringLiteral("Turn off"),
                       QStringLiteral(
                           "Subscribers stop receiving Arena Sports 1 at the next publish."),
                       QStringLiteral("Turn off this channel?"));
}

// Opens a sheet with a few paragraphs or, when tall is set, with enough to test a body that is
// higher than the window. The sheet is built inside the callback because its buttons need the
// route in order to close it.
void Gallery::openSheetDemo(bool tall)
{
    // tall is captured by value, so the callback does not depend on this method still running when
    // it is called.
    showCorvaneSheet(this, [tall](CorvaneRoute *route) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(new CorvaneBanner(QStringLiteral("The channel is off air since 09:05."),
                                            CorvaneTone::Danger));
        // The tall form has 14 paragraphs and the short one 2, in both cases below the same
        // banner.
        const int paragraphs = tall ? 14 : 2;
        for (int i = 0; i < paragraphs; ++i) {
            auto *text = new CorvaneSelectableText(
                QStringLiteral("Paragraph %1. The still picture has not changed for twelve "
                               "minutes; the operator "
                               "has been told and is looking into it.")
                    .arg(i + 1));
            column->addWidget(text);
        }
        auto *sheet = new CorvaneSheet(QStringLiteral("Arena Sports 1"), body, 460);
        sheet->setSubtitle(QStringLiteral("Channel 2 · Basic, Family and sports"));
        auto *close = new CorvaneButton(QStringLiteral("Close"), CorvaneButtonKind::Secondary);
        auto *report = new CorvaneButton(QStringLiteral("Report a problem"),
                                         CorvaneButtonKind::Primary);
        // The route is also the context object, so the connection ends with it and a late click
        // cannot reach a route that is gone. Close pops without a result, while the other button
        // passes "report", which lets the two ways out be told apart.
        QObject::connect(close, &QAbstractButton::clicked, route, [route] { route->pop(); });
        QObject::connect(report, &QAbstractButton::clicked, route,
                         [route] { route->pop(QStringLiteral("report")); });
        sheet->setActions({close, report});
        return sheet;
    });
}
