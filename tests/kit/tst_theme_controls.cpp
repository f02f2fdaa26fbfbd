// Theme and controls.
#include "kit_test_support.h"
#include "tst_kit.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_button.h"
#include "controls/corvane_chip.h"
#include "controls/corvane_clickable.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_selectable_text.h"
#include "controls/corvane_switch.h"
#include "controls/corvane_text_field.h"
#include "layout/corvane_form_row.h"
#include "layout/corvane_sidebar.h"
#include "overlays/corvane_dialog.h"
#include "overlays/corvane_menu.h"
#include "overlays/corvane_route.h"
#include "overlays/corvane_sheet.h"
#include "table/corvane_table.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/metrics.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

// Drives the kit's real widgets with simulated mouse, key and accessibility input and checks what
// they paint, report and emit. Where a rule should hold across kinds of control, a data slot lists
// control names and makeClickable turns a name into a live control inside a test window, while
// wasActivated evens out what counts as a click. Tests that compare colours fix the appearance
// first, because palette lookups go through the shared CorvaneTheme. Application palette, theme
// override and open routes outlive a single check, so a test that changes one has to put it back
// or close it before it ends.
class tst_ThemeControls : public QObject {
    Q_OBJECT
private slots:
    void warningToneFollowsAppearance();
    void applicationPaletteChangeSwitchesAndRepaints();
    void textStylesHaveTheirSizesAndWeights();
    void captionKeepsAnExplicitColour();
    void extensionArrowsAreReadOnlyWhenDrawn();

    void primaryButtonDarkensOnHoverThenPress();
    void busyButtonIgnoresClicksAndKeys();
    void keyboardActivatesAFocusedButton();
    void disabledButtonTakesNoFocus();
    void buttonTellsAccessibilityItsRoleAndLabel();
    // Qt Test pairs slots by name: the one ending in _data fills a table, then its partner runs
    // once per row and fetches the columns by their names. A renamed column or slot therefore
    // breaks the pair at run time, not at compile time.
    void buttonKindsTakeTheirLookFromThePalette_data();
    void buttonKindsTakeTheirLookFromThePalette();

    void spaceAndEnterActivateEveryClickable_data();
    void spaceAndEnterActivateEveryClickable();
    void accessibilityPressIgnoresAnInactiveControl_data();
    void accessibilityPressIgnoresAnInactiveControl();
    void everyControlHasANameAndARole();
    void ampersandInATextIsShownAndIsNoShortcut_data();
    void ampersandInATextIsShownAndIsNoShortcut();
    void focusRingShowsOnlyForKeyboardFocus_data();
    void focusRingShowsOnlyForKeyboardFocus();

    void switchReportsOnlyUserChanges();
    void switchIsACheckBoxForAccessibility();

    void segmentedWithUnknownValueSelectsNothingAndReportsAChoice();

    void selectWithoutMatchingValueShowsChooseAndNoCheckMark();
    void selectMenuOpensBelowAtBoxWidthAndReportsTheChoice();

    void obscureFieldStaysSingleLineAndSubmits();
    void multiLineFieldInsertsLineBreaksAndGrows();
    void fieldSetTextDoesNotEmit();

    void selectableTextKeepsSelectionForTheSameText();

    void chipKindsTakeTheirLookFromThePalette_data();
    void chipKindsTakeTheirLookFromThePalette();
    void topicChipsAreOneChoiceThatArrowKeysMove();
    void chipsAreButtonsNamedByTheirText_data();
    void chipsAreButtonsNamedByTheirText();
    void starterChipWrapsALongPromptAndStaysSmall_data();
    void starterChipWrapsALongPromptAndStaysSmall();
};

namespace {

// One of the kit's clickable controls, built in `window` as a screen would build it: the button,
// the switch, the select, a segment of a segmented control, a sidebar row, a table header cell.
// `text`, when given, is its label (the switch shows none).
CorvaneClickable *makeClickable(const QString &control, QWidget *window, QString text = {})
{
    // The layout belongs to `window`, and adding a control to it makes `window` the control's
    // parent. The returned pointer is therefore borrowed: it is valid as long as the window lives
    // and must not be deleted by the caller.
    auto *layout = new QVBoxLayout(window);
    // Captures `text` by reference, which is fine because the lambda never leaves this call. An
    // empty text counts as not given, so a caller can't ask for a control with an empty label.
    const auto label = [&text](const char *fallback) {
        return text.isEmpty() ? QString::fromLatin1(fallback) : text;
    };
    // The names are plain strings shared with the data slots. One that matches no branch, such as
    // "header cell", ends in the table at the bottom, so a misspelt name quietly tests a header
    // cell instead of failing.
    if (control == QLatin1String("button")) {
        auto *button = new CorvaneButton(label("Save"));
        layout->addWidget(button);
        return button;
    }
    if (control == QLatin1String("topic chip") || control == QLatin1String("starter chip")) {
        auto *chip = new CorvaneChip(label("Sports"), control == QLatin1String("topic chip")
                                                          ? CorvaneChipKind::Topic
                                                          : CorvaneChipKind::Starter);
        layout->addWidget(chip);
        return chip;
    }
    if (control == QLatin1String("switch")) {
        auto *sw = new CorvaneSwitch(false);
        layout->addWidget(sw);
        return sw;
    }
    if (control == QLatin1String("select")) {
        // The single option is also the selected one, so its label is what the closed select shows
        // and what a test can read back as its text.
        auto *select = new CorvaneSelect({{QStringLiteral("a"), label("Alpha")}},
                                         QStringLiteral("a"));
        layout->addWidget(select);
        return select;
    }
    if (control == QLatin1String("segment")) {
        // The first segment is the selected one and the second is handed back, so a test gets a
        // segment that is not yet chosen, and a given text goes to that second segment.
        auto *segmented = new CorvaneSegmented({{QStringLiteral("a"), QStringLiteral("Alpha")},
                                                {QStringLiteral("b"), label("Beta")}},
                                               QStringLiteral("a"));
        layout->addWidget(segmented);
        return segmented->segments().at(1);
    }
    if (control == QLatin1String("sidebar row")) {
        // The row is looked up by the id given to setItems, so the items have to be set before the
        // row is asked for.
        auto *sidebar = new CorvaneSidebar;
        sidebar->setItems({{QStringLiteral("a"), label("Alpha")}});
        layout->addWidget(sidebar);
        return sidebar->row(QStringLiteral("a"));
    }
    // Last case, reached without a test of the name. The table has a column but no rows, as only
    // the header cell is wanted. QString is the row type here, and both lambdas simply pass the
    // row on.
    auto *table = new CorvaneTable;
    table->setColumns<QString>({{QStringLiteral("name"), label("Name"),
                                 [](const QString &row) { return CorvaneCell(row); },
                                 [](const QString &row) { return QVariant(row); }}});
    layout->addWidget(table);
    return table->headerCell(QStringLiteral("name"));
}

// Whether the control did what a click does: the select opens its menu, the others click.
bool wasActivated(CorvaneClickable *control, const QSignalSpy &clicked)
{
    // For a select the spy is ignored and the open menu decides. For the others exactly one click
    // counts, so a control that fires twice for one key fails just like one that doesn't fire.
    if (auto *select = qobject_cast<CorvaneSelect *>(control))
        return select->isMenuOpen();
    return clicked.size() == 1;
}

} // namespace

void tst_ThemeControls::warningToneFollowsAppearance()
{
    {
        // The inner block ends this guard's life before the dark one is made, so the two never
        // overlap.
        BrightnessGuard guard(CorvaneBrightness::Light);
        QCOMPARE(CorvaneTheme::palette().tone(CorvaneTone::Warning), QColor::fromRgba(0xFFB25000));
    }
    BrightnessGuard guard(CorvaneBrightness::Dark);
    QCOMPARE(CorvaneTheme::palette().tone(CorvaneTone::Warning), QColor::fromRgba(0xFFFF9F0A));
    // Compared with the dark palette itself, not with a literal, so this also shows that the theme
    // hands out the dark set while the guard is alive.
    QCOMPARE(CorvaneTheme::palette().tone(CorvaneTone::Neutral),
             CorvanePalette::dark().secondaryLabel);
}

// Follows the whole path from a change of the application's palette to the theme's signal, its
// brightness and the pixels of a widget that is already on screen.
void tst_ThemeControls::applicationPaletteChangeSwitchesAndRepaints()
{
    // An override would decide the brightness by itself and hide the palette change, so it is
    // cleared before anything else is read.
    CorvaneTheme::setBrightnessOverride(std::nullopt);
    QWidget window;
    auto *badge = new CorvaneBadge(QStringLiteral("Warning"), CorvaneTone::Warning, &window);
    badge->move(10, 10);
    badge->resize(badge->sizeHint());
    showWindow(&window, {200, 60});
    // Kept for putting back later. The next check makes the starting point explicit: the test only
    // means something if the application begins with a light palette.
    const QPalette original = QApplication::palette();
    QCOMPARE(CorvaneTheme::brightness(), CorvaneBrightness::Light);
    // Samples close to the left edge at half height, to catch the badge's fill and not its
    // letters. The dark sample is taken at the same spot, so only the colour can differ.
    const QColor lightFill = badge->grab().toImage().pixelColor(3, badge->height() / 2);

    QSignalSpy changed(CorvaneTheme::instance(), &CorvaneTheme::changed);
    QPalette dark = original;
    // A near-black window with near-white text is what makes the application look dark. Two roles
    // change, yet they are applied in one setPalette call, and a single signal is expected.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    QApplication::setPalette(dark);
    // Waits in the event loop because the signal need not arrive inside setPalette. The spy's
    // count adds up over the test: 1 after going dark, 2 after coming back.
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(CorvaneTheme::brightness(), CorvaneBrightness::Dark);
    const QColor darkFill = badge->grab().toImage().pixelColor(3, badge->height() / 2);
    QVERIFY(lightFill != darkFill);

    // The palette is shared by the whole application, so leaving the dark one in place would
    // change the look of widgets in later tests.
    QApplication::setPalette(original);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(CorvaneTheme::brightness(), CorvaneBrightness::Light);
}

void tst_ThemeControls::textStylesHaveTheirSizesAndWeights()
{
    QCOMPARE(CorvaneText::body().pixelSize(), 13);
    QCOMPARE(CorvaneText::caption().pixelSize(), 11);
    QCOMPARE(CorvaneText::headline().pixelSize(), 15);
    QCOMPARE(CorvaneText::headline().weight(), QFont::DemiBold);
    QCOMPARE(CorvaneText::title().pixelSize(), 22);
    QCOMPARE(CorvaneText::title().weight(), QFont::Bold);
    // QFont keeps letter spacing in 1/64 px steps.
    QVERIFY(qAbs(CorvaneText::title().letterSpacing() - 0.2) < 1.0 / 32);
    // Body spacing is negative, hence the plus. In 1/64 px steps -0.1 is held as -6/64, which is
    // -0.09375. That is 0.00625 off, well inside the tolerance of 1/32, or 0.03125.
    QVERIFY(qAbs(CorvaneText::body().letterSpacing() + 0.1) < 1.0 / 32);
    // The line height is a whole number of pixels: 16 for the 13 px body font. Chip heights are
    // computed from the same function further down.
    QCOMPARE(CorvaneText::lineHeight(CorvaneText::body()), 16);
}

void tst_ThemeControls::captionKeepsAnExplicitColour()
{
    CorvaneLabel plain(QStringLiteral("x"), CorvaneTextStyle::Caption);
    // With no colour set, a caption takes the palette's secondary label colour.
    QCOMPARE(plain.color(), CorvaneTheme::palette().secondaryLabel);
    CorvaneLabel coloured(QStringLiteral("x"), CorvaneTextStyle::Caption);
    coloured.setColor(Qt::magenta);
    QCOMPARE(coloured.color(), QColor(Qt::magenta));
    // The explicit colour replaces only the colour. The caption's font size has to survive it.
    QCOMPARE(coloured.font().pixelSize(), 11);
}

void tst_ThemeControls::extensionArrowsAreReadOnlyWhenDrawn()
{
    // A menu bar asks for its arrow when it is made; the picture comes when it is drawn.
    const QIcon icon = CorvaneStyle::shared()->standardIcon(
        QStyle::SP_ToolBarHorizontalExtensionButton);
    QVERIFY(!icon.isNull());
    // Asking for a pixmap is what makes the icon draw itself. Until here only its existence was
    // checked.
    const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
    QVERIFY(!drawn.isNull());
    bool painted = false;
    // A pixmap can be valid and still fully transparent, so the pixels are searched for one with
    // some alpha. Both loop conditions include `painted`, which ends the search at the first hit.
    for (int y = 0; y < drawn.height() && !painted; ++y) {
        for (int x = 0; x < drawn.width() && !painted; ++x)
            painted = drawn.pixelColor(x, y).alpha() > 0;
    }
    QVERIFY(painted);
    // The icon of the underlying style serves as the reference: drawing later must not change the
    // size that callers are told.
    const QIcon base = CorvaneStyle::shared()->baseStyle()->standardIcon(
        QStyle::SP_ToolBarHorizontalExtensionButton);
    QCOMPARE(icon.actualSize(QSize(16, 16)), base.actualSize(QSize(16, 16)));
}

// Checks the painted pixels at rest, under the pointer and while pressed. For hover it also checks
// the fill the button reports, so a right state with a missing repaint would still fail.
void tst_ThemeControls::primaryButtonDarkensOnHoverThenPress()
{
    BrightnessGuard guard(CorvaneBrightness::Light);
    QWidget window;
    auto *button = new CorvaneButton(QStringLiteral("Sign in"), CorvaneButtonKind::Primary, &window);
    button->move(20, 20);
    button->resize(button->sizeHint());
    showWindow(&window, {200, 80});
    const QColor accent = CorvaneTheme::palette().accent;
    // Grabs the window afresh on each call. The point is half-way across and two pixels below the
    // button's top edge, which keeps it on the fill and above the letters.
    auto probe = [&] {
        const QImage image = window.grab().toImage();
        return image.pixelColor(button->x() + button->width() / 2, button->y() + 2);
    };
    COLOR_NEAR(probe(), accent);
    hover(button);
    // Black at the given alpha is laid over the accent, which can only darken it. The pressed
    // colour is made the same way with its own alpha.
    const QColor hovered = blend(accent, QColor(0, 0, 0, corvane::kPrimaryHoverAlpha));
    COLOR_NEAR(button->currentFill(), hovered);
    COLOR_NEAR(probe(), hovered);
    // The button is held down while the colour is probed; the release comes after the check
    // because it would end the pressed look.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    const QColor pressed = blend(accent, QColor(0, 0, 0, corvane::kPrimaryPressedAlpha));
    COLOR_NEAR(probe(), pressed);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

// Tries the mouse, two keys and a shortcut on a busy button, then repeats the mouse and the
// shortcut when it is idle again. The second half proves that the input itself works and that
// being busy was what stopped it.
void tst_ThemeControls::busyButtonIgnoresClicksAndKeys()
{
    QWidget window;
    auto *button = new CorvaneButton(QStringLiteral("Send report"), CorvaneButtonKind::Primary,
                                     &window);
    button->resize(button->sizeHint());
    showWindow(&window, {200, 80});
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // The button holds the focus before it becomes busy, so the keys that follow can't be ignored
    // merely for want of focus.
    button->setFocus(Qt::TabFocusReason);
    // The idle width has to be read before setBusy, since the size hint changes with the state.
    const int idleWidth = button->sizeHint().width();
    button->setBusy(true);
    QVERIFY(button->sizeHint().width() > idleWidth); // room for the spinner
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    // A shortcut would start an animated click (the button shows down at once).
    button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    // Sent to the window and not to the button, because a shortcut is matched for the window as a
    // whole.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(!button->isDown());
    QCOMPARE(clicked.size(), 0);
    button->setBusy(false);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    // An animated click shows the button down first and emits clicked a little later, so this
    // count needs waiting for, unlike the mouse click before it.
    QTRY_COMPARE(clicked.size(), 2);
}

void tst_ThemeControls::keyboardActivatesAFocusedButton()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new CorvaneButton(QStringLiteral("First"));
    auto *second = new CorvaneButton(QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    showWindow(&window, {200, 100});
    first->setFocus(Qt::OtherFocusReason);
    // The key goes to whatever holds the focus, and moving on to the next button is left to Qt's
    // Tab order, which follows the order in which the buttons were added.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
    QSignalSpy clicked(second, &QAbstractButton::clicked);
    QTest::keyClick(second, Qt::Key_Space);
    QTest::keyClick(second, Qt::Key_Return);
    // One click for Space and one for Return. A key that fires on both press and release would
    // push the count above 2.
    QCOMPARE(clicked.size(), 2);
}

void tst_ThemeControls::disabledButtonTakesNoFocus()
{
    QWidget window;
    auto *button = new CorvaneButton(QStringLiteral("Save"), CorvaneButtonKind::Secondary, &window);
    showWindow(&window, {200, 80});
    button->setEnabled(false);
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(!button->hasFocus());
    // Qt refuses to focus a disabled widget anyway. The focus policy is the control's own part,
    // and it has to read NoFocus while the button is disabled.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void tst_ThemeControls::buttonTellsAccessibilityItsRoleAndLabel()
{
    CorvaneButton button(QStringLiteral("Sign in"), CorvaneButtonKind::Primary);
    // The interface is owned by Qt's accessibility cache, so it is not deleted here. The button
    // needs no window and need not be shown for this.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::PushButton);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Sign in"));
}

void tst_ThemeControls::buttonKindsTakeTheirLookFromThePalette_data()
{
    QTest::addColumn<CorvaneButtonKind>("kind");
    QTest::addColumn<CorvaneBrightness>("brightness");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("hovered");
    // Four kinds in two appearances give eight rows. The palettes are read directly from light()
    // and dark(), because the rows are built before any guard sets the appearance.
    for (CorvaneBrightness b : {CorvaneBrightness::Light, CorvaneBrightness::Dark}) {
        const CorvanePalette &p = b == CorvaneBrightness::Dark ? CorvanePalette::dark()
                                                               : CorvanePalette::light();
        const char *appearance = b == CorvaneBrightness::Dark ? "dark" : "light";
        QTest::addRow("primary, %s", appearance)
            << CorvaneButtonKind::Primary << b << p.accent
            << blend(p.accent, QColor(0, 0, 0, corvane::kPrimaryHoverAlpha));
        // Secondary and destructive expect the same fills at rest and on hover, so these rows
        // can't tell one kind from the other.
        QTest::addRow("secondary, %s", appearance)
            << CorvaneButtonKind::Secondary << b << p.controlBackground
            << blend(p.controlBackground, p.hoverFill);
        QTest::addRow("destructive, %s", appearance)
            << CorvaneButtonKind::Destructive << b << p.controlBackground
            << blend(p.controlBackground, p.hoverFill);
        // A plain button has nothing of its own beneath the hover colour, so the expected colour
        // is the bare hover fill and not a blend.
        QTest::addRow("plain, %s", appearance)
            << CorvaneButtonKind::Plain << b << QColor(Qt::transparent) << p.hoverFill;
    }
}

void tst_ThemeControls::buttonKindsTakeTheirLookFromThePalette()
{
    QFETCH(CorvaneButtonKind, kind);
    QFETCH(CorvaneBrightness, brightness);
    QFETCH(QColor, fill);
    QFETCH(QColor, hovered);
    // The guard comes before the button, so the button is built and read under the row's
    // appearance.
    BrightnessGuard guard(brightness);
    CorvaneButton button(QStringLiteral("Save"), kind);
    QCOMPARE(button.currentFill().alpha(), fill.alpha());
    // A fully transparent colour has no meaningful red, green and blue, so for the plain kind only
    // the alpha is compared.
    if (fill.alpha() > 0)
        COLOR_NEAR(button.currentFill(), fill);
    hover(&button);
    COLOR_NEAR(button.currentFill(), hovered);
    // Asks separately whether anything shows at all, which matters for the plain kind: it goes
    // from no fill at rest to a visible one under the pointer.
    QCOMPARE(button.currentFill().alpha() > 0, hovered.alpha() > 0);
}

void tst_ThemeControls::spaceAndEnterActivateEveryClickable_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enabled");
    // Return is the key of the main block and Enter that of the number pad. Qt gives them
    // different codes, so a control that handles one may miss the other.
    const QList<QPair<const char *, int>> keys{{"Space", Qt::Key_Space},
                                               {"Return", Qt::Key_Return},
                                               {"Enter", Qt::Key_Enter}};
    // Eight controls, three keys and two states make 48 rows. The names have to be spelt as
    // makeClickable expects them.
    for (const char *control : {"button", "switch", "select", "segment", "sidebar row",
                                "header cell", "topic chip", "starter chip"}) {
        for (const auto &[name, key] : keys) {
            QTest::addRow("%s, %s", control, name) << QString::fromLatin1(control) << key << true;
            QTest::addRow("%s, %s, disabled", control, name)
                << QString::fromLatin1(control) << key << false;
        }
    }
}

void tst_ThemeControls::spaceAndEnterActivateEveryClickable()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, enabled);
    QWidget window;
    CorvaneClickable *clickable = makeClickable(control, &window);
    QVERIFY(clickable);
    showWindow(&window, {320, 200});
    // Disabled only after it is shown, so the control has to react to the change; the cursor check
    // that follows depends on that.
    clickable->setEnabled(enabled);
    QCOMPARE(clickable->cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QSignalSpy clicked(clickable, &QAbstractButton::clicked);
    QTest::keyClick(clickable, Qt::Key(key));
    QCOMPARE(wasActivated(clickable, clicked), enabled);
    // Space holds a button down between press and release. After a full key click nothing may be
    // left looking pressed, whether the control is enabled or not.
    QVERIFY(!clickable->isDown());
    // A select that was activated has left its menu open as a route on the window. It is popped
    // before the window is destroyed; for the other controls the list is normally empty.
    for (CorvaneRoute *route : CorvaneRoute::routesOf(&window))
        route->pop();
}

void tst_ThemeControls::accessibilityPressIgnoresAnInactiveControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("pressed");
    for (const char *control : {"button", "switch", "select", "segment", "sidebar row",
                                "header cell", "topic chip", "starter chip"}) {
        QTest::addRow("%s", control) << QString::fromLatin1(control) << QString() << true;
        QTest::addRow("%s, disabled", control)
            << QString::fromLatin1(control) << QStringLiteral("disabled") << false;
    }
    // Being busy is a state of CorvaneButton alone in this table, which the cast in the test
    // relies on.
    QTest::newRow("button, busy") << QStringLiteral("button") << QStringLiteral("busy") << false;
}

void tst_ThemeControls::accessibilityPressIgnoresAnInactiveControl()
{
    QFETCH(QString, control);
    QFETCH(QString, state);
    QFETCH(bool, pressed);
    QWidget window;
    CorvaneClickable *clickable = makeClickable(control, &window);
    showWindow(&window, {320, 200});
    if (state == QLatin1String("disabled"))
        clickable->setEnabled(false);
    // The cast is unchecked. It holds because the only row with the busy state names "button", for
    // which makeClickable returns a CorvaneButton; another control with this state would be
    // undefined behaviour.
    if (state == QLatin1String("busy"))
        static_cast<CorvaneButton *>(clickable)->setBusy(true);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(clickable);
    QVERIFY(iface && iface->actionInterface());
    const QString press = QAccessibleActionInterface::pressAction();
    // An inactive control must not offer the press action at all. The action is then called
    // regardless, since a client may do so without asking for the names first.
    QCOMPARE(iface->actionInterface()->actionNames().contains(press), pressed);
    QCOMPARE(iface->state().busy, state == QLatin1String("busy"));
    QSignalSpy clicked(clickable, &QAbstractButton::clicked);
    iface->actionInterface()->doAction(press);
    QCOMPARE(wasActivated(clickable, clicked), pressed);
    for (CorvaneRoute *route : CorvaneRoute::routesOf(&window))
        route->pop();
}

void tst_ThemeControls::everyControlHasANameAndARole()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *sw = new CorvaneSwitch(true);
    // The switch gets no name of its own here; the form row has to pass its label on.
    layout->addWidget(new CorvaneFormRow(QStringLiteral("Active"), sw));
    auto *select = new CorvaneSelect({{QStringLiteral("a"), QStringLiteral("Alpha")}},
                                     QStringLiteral("a"));
    select->setAccessibleName(QStringLiteral("Bundle"));
    layout->addWidget(select);
    auto *segmented = new CorvaneSegmented({{QStringLiteral("a"), QStringLiteral("Alpha")}});
    segmented->setAccessibleName(QStringLiteral("Period"));
    layout->addWidget(segmented);
    auto *sidebar = new CorvaneSidebar;
    // The braces leave the third field at its default, and the last one, "3", is the badge that
    // the row's accessible description must carry.
    sidebar->setItems({{QStringLiteral("t"), QStringLiteral("Tickets"), {}, QStringLiteral("3")}});
    layout->addWidget(sidebar);
    showWindow(&window, {320, 300});

    // Assumes that the widget has an interface; a null one would crash the test instead of failing
    // it.
    auto name = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    QCOMPARE(name(sw), QStringLiteral("Active")); // named by its form row
    QCOMPARE(name(select), QStringLiteral("Bundle"));
    QCOMPARE(QAccessible::queryAccessibleInterface(select)->text(QAccessible::Value),
             QStringLiteral("Alpha"));
    QCOMPARE(name(segmented), QStringLiteral("Period"));
    // The badge is told from the first moment, not only after it changes.
    QCOMPARE(QAccessible::queryAccessibleInterface(sidebar->row(QStringLiteral("t")))
                 ->text(QAccessible::Description),
             QStringLiteral("3"));

    // Dialogs and sheets say what they are.
    showCorvaneDialog<int>(&window, QStringLiteral("Turn off?"), QStringLiteral("Sure?"),
                           {{QStringLiteral("OK"), 1, false}});
    // Found by object name among the window's descendants, so the dialog lives inside the window
    // and not in a top-level window of its own.
    auto *dialog = window.findChild<QWidget *>(QStringLiteral("dialog-panel"));
    QVERIFY(dialog);
    QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->role(), QAccessible::AlertMessage);
    QCOMPARE(name(dialog), QStringLiteral("Turn off?"));
    // The dialog is closed before the sheet opens, so the two routes are not stacked while the
    // sheet is examined.
    CorvaneRoute::closeAll(&window);
    showCorvaneSheet<int>(&window, [](CorvaneRoute *) {
        return new CorvaneSheet(QStringLiteral("Channel"),
                                new CorvaneLabel(QStringLiteral("Body")));
    });
    auto *sheet = window.findChild<CorvaneSheet *>();
    QVERIFY(sheet);
    // The roles differ on purpose in these checks: a dialog that asks a question is an alert, a
    // sheet is an ordinary dialog.
    QCOMPARE(QAccessible::queryAccessibleInterface(sheet)->role(), QAccessible::Dialog);
    QCOMPARE(name(sheet), QStringLiteral("Channel"));
    CorvaneRoute::closeAll(&window);
}

void tst_ThemeControls::ampersandInATextIsShownAndIsNoShortcut_data()
{
    QTest::addColumn<QString>("control");
    // The switch is absent because it shows no text that could hold an ampersand.
    for (const char *control : {"button", "select", "segment", "sidebar row", "header cell",
                                "topic chip", "starter chip"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

void tst_ThemeControls::ampersandInATextIsShownAndIsNoShortcut()
{
    // Texts from the service and from people: "&" is a letter like any other.
    QFETCH(QString, control);
    // Read in Qt's usual way, the text would hide its ampersands and yield Alt+A from "Q&A". The
    // second ampersand stands before a T, so both letters are tried below.
    const QString text = QStringLiteral("Q&A about AT&T");
    QWidget window;
    CorvaneClickable *clickable = makeClickable(control, &window, text);
    showWindow(&window);
    QCOMPARE(clickable->text(), text);
    QVERIFY(clickable->shortcut().isEmpty());
    // Assistive technology reads it with its "&" too (a select tells it as its value).
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(clickable);
    const bool select = qobject_cast<CorvaneSelect *>(clickable);
    QCOMPARE(accessible->text(select ? QAccessible::Value : QAccessible::Name), text);

    QSignalSpy clicked(clickable, &QAbstractButton::clicked);
    // The keys go to the window, where a shortcut would be picked up whichever widget has the
    // focus.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_T}) {
        QTest::keyClick(&window, key, Qt::AltModifier);
        QVERIFY(!clickable->isDown()); // a shortcut's click would have started
    }
    QCoreApplication::processEvents();
    QVERIFY(!wasActivated(clickable, clicked));
    // Not covered by the check before it: for a select, wasActivated looks only at the menu, so a
    // stray click without a menu would otherwise go unseen.
    QCOMPARE(clicked.size(), 0);

    // A later text is no shortcut either, and a shortcut asked for stays.
    clickable->setText(QStringLiteral("R&D"));
    QVERIFY(clickable->shortcut().isEmpty());
    // QAbstractButton::setText normally replaces the shortcut with the one found in the new text,
    // so "S&P" would turn Ctrl+K into Alt+P. The control has to keep the one that was set.
    clickable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    clickable->setText(QStringLiteral("S&P"));
    QCOMPARE(clickable->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
}

void tst_ThemeControls::focusRingShowsOnlyForKeyboardFocus_data()
{
    QTest::addColumn<QString>("control");
    for (const char *control : {"button", "switch", "select", "sidebar row", "topic chip"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

void tst_ThemeControls::focusRingShowsOnlyForKeyboardFocus()
{
    QFETCH(QString, control);
    QWidget window;
    CorvaneClickable *clickable = makeClickable(control, &window);
    showWindow(&window, {320, 200});
    clickable->clearFocus(); // the window may have given it focus on activation
    clickable->setFocus(Qt::MouseFocusReason);
    QVERIFY(clickable->hasFocus());
    QVERIFY(!clickable->showsFocusRing());
    // Focus has to be dropped in between. Setting it on a widget that already has it sends no new
    // focus event, so the Tab reason would never reach the control.
    clickable->clearFocus();
    clickable->setFocus(Qt::TabFocusReason);
    QVERIFY(clickable->hasFocus());
    QVERIFY(clickable->showsFocusRing());
    clickable->clearFocus();
    QVERIFY(!clickable->showsFocusRing());
}

void tst_ThemeControls::switchReportsOnlyUserChanges()
{
    QWidget window;
    auto *sw = new CorvaneSwitch(false, &window);
    showWindow(&window, {100, 60});
    QCOMPARE(sw->sizeHint(), QSize(42, 26));
    QSignalSpy changed(sw, &CorvaneSwitch::changed);
    // Leaves the switch on without a signal. The click that follows therefore turns it off, which
    // is why the reported value is false and not true.
    sw->setValue(true);
    QCOMPARE(changed.size(), 0);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    // The click on the disabled switch is judged by the count staying at 1, the total from the
    // earlier click.
    sw->setEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    QCOMPARE(changed.size(), 1);
}

void tst_ThemeControls::switchIsACheckBoxForAccessibility()
{
    CorvaneSwitch sw(true);
    sw.setAccessibleName(QStringLiteral("Active"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&sw);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    // The checked state comes from the constructor's value, so it has to be right before any
    // change has happened.
    QVERIFY(iface->state().checked);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Active"));
}

void tst_ThemeControls::segmentedWithUnknownValueSelectsNothingAndReportsAChoice()
{
    QWidget window;
    // Two values, and a selection, "year", that is neither of them. That gives index -1 and no
    // checked segment, not a fallback to the first one.
    auto *seg = new CorvaneSegmented({{QStringLiteral("today"), QStringLiteral("Today")},
                                      {QStringLiteral("week"), QStringLiteral("This week")}},
                                     QStringLiteral("year"), &window);
    seg->resize(seg->sizeHint());
    showWindow(&window, {300, 60});
    QCOMPARE(seg->selectedIndex(), -1);
    for (CorvaneSegment *s : seg->segments())
        QVERIFY(!s->isChecked());
    QSignalSpy changed(seg, &CorvaneSegmented::changed);
    // A segment's object name is "segment-" followed by its value, so "week" is found as
    // "segment-week" whatever its label says.
    auto *week = seg->findChild<CorvaneSegment *>(QStringLiteral("segment-week"));
    QVERIFY(week);
    QTest::mouseClick(week, Qt::LeftButton, {}, week->rect().center());
    QCOMPARE(changed.size(), 1);
    // The signal carries the value, not the label "This week". The control reports the choice but
    // keeps its own selection until it is told otherwise.
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("week"));
    QCOMPARE(seg->selected(), QStringLiteral("year")); // the screen passes the value back
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(week);
    QCOMPARE(iface->role(), QAccessible::RadioButton);
    QVERIFY(iface->state().selectable);
}

void tst_ThemeControls::selectWithoutMatchingValueShowsChooseAndNoCheckMark()
{
    QWidget window;
    auto *select = new CorvaneSelect({{QStringLiteral("a"), QStringLiteral("Alpha")},
                                      {QStringLiteral("b"), QStringLiteral("Beta")}},
                                     QStringLiteral("zzz"), &window);
    select->move(10, 10);
    select->resize(160, select->sizeHint().height());
    showWindow(&window, {400, 300});
    QCOMPARE(select->currentLabel(), QStringLiteral("Choose"));
    // The placeholder has its own flag besides the text, so an option that is really labelled
    // "Choose" could still be told apart.
    QVERIFY(select->showsPlaceholder());
    QTest::mouseClick(select, Qt::LeftButton, {}, select->rect().center());
    const auto rows = window.findChildren<CorvaneMenuRow *>();
    QCOMPARE(rows.size(), 2);
    // The icon is optional, and in the menu it is the check mark of the current option. With the
    // value "zzz" neither row may have one.
    for (CorvaneMenuRow *row : rows)
        QVERIFY(!row->item().icon.has_value());
    // No row was chosen, so the menu is still open and has to be popped. Taking the first route is
    // valid because the rows found above show that the menu is there.
    CorvaneRoute::routesOf(&window).first()->pop();
}

void tst_ThemeControls::selectMenuOpensBelowAtBoxWidthAndReportsTheChoice()
{
    QWidget window;
    auto *select = new CorvaneSelect({{QStringLiteral("a"), QStringLiteral("Alpha")},
                                      {QStringLiteral("b"), QStringLiteral("Beta")}},
                                     QStringLiteral("a"), &window);
    select->setGeometry(30, 40, 180, select->sizeHint().height());
    showWindow(&window, {400, 300});
    QSignalSpy changed(select, &CorvaneSelect::changed);
    QTest::mouseClick(select, Qt::LeftButton, {}, select->rect().center());
    auto *panel = window.findChild<QWidget *>(QStringLiteral("corvane-menu"));
    QVERIFY(panel);
    // The menu lines up with the left edge of the box and starts 2 px below it. For a box 24 px
    // high, the corner would be at x 30 and y 40 + 24 + 2 = 66.
    QCOMPARE(panel->mapTo(&window, QPoint(0, 0)), QPoint(30, 40 + select->height() + 2));
    QCOMPARE(panel->width(), 180);
    // Rows are named by their position, counted from 0, and not by the option's value.
    auto *alpha = window.findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-0"));
    QCOMPARE(alpha->item().icon, std::optional<CorvaneSymbol>(CorvaneSymbol::Checkmark));
    auto *beta = window.findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-1"));
    QTest::mouseClick(beta, Qt::LeftButton, {}, beta->rect().center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("b"));
    // Choosing a row closes the menu by itself, so this test has no route to pop.
    QVERIFY(CorvaneRoute::routesOf(&window).isEmpty());
}

void tst_ThemeControls::obscureFieldStaysSingleLineAndSubmits()
{
    QWidget window;
    auto *field = new CorvaneTextField(&window);
    // Obscuring wins over the line limit set next: five lines are asked for, yet the field keeps
    // its one-line editor, the only one of the two with a password mode.
    field->setObscure(true);
    field->setMaxLines(5);
    field->resize(200, field->sizeHint().height());
    showWindow(&window, {300, 100});
    QVERIFY(field->isSingleLine());
    QVERIFY(field->lineEdit());
    QVERIFY(!field->plainTextEdit());
    QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
    QSignalSpy submitted(field, &CorvaneTextField::submitted);
    QSignalSpy changed(field, &CorvaneTextField::changed);
    field->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("pw"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    // Two letters, two signals. Return submits and must not count as a change of the text.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("pw"));
    QCOMPARE(field->text(), QStringLiteral("pw"));
}

void tst_ThemeControls::multiLineFieldInsertsLineBreaksAndGrows()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new CorvaneTextField;
    field->setMaxLines(4);
    field->setMinLines(1);
    layout->addWidget(field);
    // The stretch takes the spare height of the window, so the field gets only what it asks for
    // and its growth can be measured.
    layout->addStretch(1);
    showWindow(&window, {300, 300});
    QVERIFY(field->plainTextEdit());
    // Read before typing, as the height to compare with once a second line exists.
    const int oneLine = field->height();
    QSignalSpy submitted(field, &CorvaneTextField::submitted);
    field->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("a"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClicks(field->editor(), QStringLiteral("b"));
    QCOMPARE(field->text(), QStringLiteral("a\nb"));
    QCOMPARE(submitted.size(), 0);
    // The layout applies a new size hint through posted events, so the growth shows only after the
    // event loop has run.
    QTRY_VERIFY(field->height() > oneLine);
    // Ten more breaks bring the text to 12 lines, well past the limit of 4, so the height has to
    // stop growing.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(field->editor(), Qt::Key_Return);
    // Waits until the layout has caught up with the hint. Only then is the height final and fit
    // for the exact comparison.
    QTRY_COMPARE(field->sizeHint().height(), field->height());
    // Four body lines plus 4 px and the padding above and below. With a line spacing of 16 that
    // makes 64 + 4 = 68 px plus twice kFieldPadY.
    QCOMPARE(field->height(),
             4 * QFontMetrics(CorvaneText::body()).lineSpacing() + 4 + 2 * corvane::kFieldPadY);
}

void tst_ThemeControls::fieldSetTextDoesNotEmit()
{
    // One line and several lines, because they use different Qt editors. Both of those emit their
    // own signal when the text is set from code, and the field must not pass it on.
    for (int lines : {1, 3}) {
        CorvaneTextField field;
        field.setMaxLines(lines);
        QSignalSpy changed(&field, &CorvaneTextField::changed);
        field.setText(QStringLiteral("hello"));
        QCOMPARE(field.text(), QStringLiteral("hello"));
        QCOMPARE(changed.size(), 0);
    }
}

void tst_ThemeControls::selectableTextKeepsSelectionForTheSameText()
{
    CorvaneSelectableText text(QStringLiteral("Hello <b>world</b>"));
    // As plain text the tags are ordinary letters, so markup in the content is shown and not
    // interpreted.
    QCOMPARE(text.textFormat(), Qt::PlainText);
    text.setSelection(0, 5);
    QCOMPARE(text.selectedText(), QStringLiteral("Hello"));
    // Setting an equal text again, as a refresh would do, must leave the user's selection alone.
    // Only a different text may drop it.
    text.setText(QStringLiteral("Hello <b>world</b>"));
    QCOMPARE(text.selectedText(), QStringLiteral("Hello"));
    text.setText(QStringLiteral("Another text"));
    QVERIFY(!text.hasSelectedText());
}

void tst_ThemeControls::chipKindsTakeTheirLookFromThePalette_data()
{
    QTest::addColumn<CorvaneChipKind>("kind");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<CorvaneBrightness>("brightness");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<int>("radius");
    for (CorvaneBrightness b : {CorvaneBrightness::Light, CorvaneBrightness::Dark}) {
        const CorvanePalette &p = b == CorvaneBrightness::Dark ? CorvanePalette::dark()
                                                               : CorvanePalette::light();
        const char *appearance = b == CorvaneBrightness::Dark ? "dark" : "light";
        // Topic has a row for each checked state, starter only one for unchecked, which makes six
        // rows in all. The last column is the corner radius in pixels.
        QTest::addRow("topic, %s", appearance)
            << CorvaneChipKind::Topic << false << b << p.separator << p.secondaryLabel << 12;
        QTest::addRow("topic, checked, %s", appearance)
            << CorvaneChipKind::Topic << true << b << p.accent << p.accent << 12;
        QTest::addRow("starter, %s", appearance)
            << CorvaneChipKind::Starter << false << b << p.separator << p.accent << 14;
    }
}

void tst_ThemeControls::chipKindsTakeTheirLookFromThePalette()
{
    QFETCH(CorvaneChipKind, kind);
    QFETCH(bool, checked);
    QFETCH(CorvaneBrightness, brightness);
    QFETCH(QColor, border);
    QFETCH(QColor, text);
    QFETCH(int, radius);
    BrightnessGuard guard(brightness);
    // A reference to the current palette, taken after the guard so that it is the one for the
    // row's appearance.
    const CorvanePalette &p = CorvaneTheme::palette();
    QWidget window;
    // Wide letters with many strokes make it likely that the pixel row through the middle of the
    // text meets solid ink.
    auto *chip = new CorvaneChip(QStringLiteral("WWWWWW"), kind, &window);
    chip->setChecked(checked);
    QCOMPARE(chip->isChecked(), checked);
    QCOMPARE(CorvaneChip::lookOf(kind).radius, radius);
    QCOMPARE(chip->font().pixelSize(),
             kind == CorvaneChipKind::Topic ? corvane::kCaptionSize : corvane::kBodySize);
    showWindow(&window, {400, 100});
    chip->move(20, 20);
    chip->resize(chip->sizeHint());
    unhover(chip); // the offscreen pointer may rest on it
    const QImage image = chip->grab().toImage();
    const int w = image.width(), h = image.height();
    // Panel fill beside the text, the border along the top edge, the text's colour in its
    // middle (the darkest, or lightest, pixel of the row through the letters).
    COLOR_NEAR(chip->currentFill(), p.panelBackground);
    COLOR_NEAR(image.pixelColor(4, h / 2), p.panelBackground);
    COLOR_NEAR(chip->currentBorder(), border);
    // The border is compared as it looks over the panel, since its colour may be partly
    // transparent. The tolerance of 12 leaves room for smoothing along the edge.
    QVERIFY(near(image.pixelColor(w / 2, 0), blend(p.panelBackground, border), 12));
    QColor inked = p.panelBackground;
    const int pad = CorvaneChip::lookOf(kind).padX;
    // Starts and ends at the padding to keep the border out. The pixel farthest in lightness from
    // the panel wins: on a panel of 250, a pixel of 120 differs by 130 and beats one of 200, which
    // differs by 50. The absolute difference makes it work on dark panels too.
    for (int x = pad; x < w - pad; ++x) {
        const QColor c = image.pixelColor(x, h / 2);
        if (std::abs(c.lightness() - p.panelBackground.lightness())
            > std::abs(inked.lightness() - p.panelBackground.lightness()))
            inked = c;
    }
    const QColor ink = blend(p.panelBackground, text);
    // Smoothed strokes rarely reach the full text colour, hence the much wider tolerance of 60.
    // The message names both colours when it fails.
    QVERIFY2(near(inked, ink, 60), qPrintable(inked.name() + QStringLiteral(" vs ") + ink.name()));
    // Hovering comes last, so the image above shows the chip at rest.
    hover(chip);
    COLOR_NEAR(chip->currentFill(), blend(p.panelBackground, p.hoverFill));
}

void tst_ThemeControls::topicChipsAreOneChoiceThatArrowKeysMove()
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    QList<CorvaneChip *> chips;
    for (const char *text : {"All", "Sports", "News"}) {
        // No kind is given, so this relies on the default being a checkable chip. Nothing here
        // groups the chips but their common parent, and that has to be enough to make them one
        // choice.
        chips.append(new CorvaneChip(QString::fromLatin1(text)));
        row->addWidget(chips.last());
    }
    showWindow(&window, {400, 80});
    // A QSignalSpy can't be copied or moved, so the vector holds pointers. The spies keep the
    // order of the chips, so clicked[2] belongs to chips[2].
    std::vector<std::unique_ptr<QSignalSpy>> clicked;
    for (CorvaneChip *chip : chips)
        clicked.push_back(std::make_unique<QSignalSpy>(chip, &QAbstractButton::clicked));
    // Set by the screen: no signal; one chip checked at a time.
    chips[0]->setChecked(true);
    chips[1]->setChecked(true);
    QVERIFY(!chips[0]->isChecked() && chips[1]->isChecked());
    for (const auto &spy : clicked)
        QCOMPARE(spy->size(), 0);
    // A click checks the chip; the checked one stays checked when clicked again.
    QTest::mouseClick(chips[2], Qt::LeftButton);
    QVERIFY(chips[2]->isChecked() && !chips[1]->isChecked());
    QTest::mouseClick(chips[2], Qt::LeftButton);
    QVERIFY(chips[2]->isChecked());
    // Both clicks are reported, although the second one changed nothing.
    QCOMPARE(clicked[2]->size(), 2);
    // The arrow keys move to the neighbour and choose it, as among radio buttons.
    chips[2]->setFocus(Qt::TabFocusReason);
    // Left from the last chip, index 2, leads to index 1. That chip's click count goes from 0 to
    // 1, because being checked by code earlier was not counted.
    QTest::keyClick(chips[2], Qt::Key_Left);
    QVERIFY(chips[1]->hasFocus());
    QVERIFY(chips[1]->isChecked());
    QCOMPARE(clicked[1]->size(), 1);
    // The arrow key counts as keyboard use, so the ring moves along with the focus.
    QVERIFY(chips[1]->showsFocusRing());
}

void tst_ThemeControls::chipsAreButtonsNamedByTheirText_data()
{
    QTest::addColumn<CorvaneChipKind>("kind");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("topic") << CorvaneChipKind::Topic << true;
    QTest::newRow("starter") << CorvaneChipKind::Starter << false;
}

void tst_ThemeControls::chipsAreButtonsNamedByTheirText()
{
    QFETCH(CorvaneChipKind, kind);
    QFETCH(bool, checkable);
    CorvaneChip chip(QStringLiteral("Q&A about my line-up"), kind);
    // Called for both kinds. A button that is not checkable ignores it, so the starter chip stays
    // unchecked and one column can serve as the expected value for both states.
    chip.setChecked(true);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&chip);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::PushButton);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Q&A about my line-up"));
    // The state fields are single bits, and QCOMPARE needs two values of the same type, hence the
    // conversion to bool.
    QCOMPARE(bool(iface->state().checkable), checkable);
    QCOMPARE(bool(iface->state().checked), checkable);
}

void tst_ThemeControls::starterChipWrapsALongPromptAndStaysSmall_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << QStringLiteral("How many homes?") << 1 << false;
    QTest::newRow("two lines") << QStringLiteral(
        "Which channels did homes in the north watch most in the last week, "
        "and how does that compare?")
                               << 2 << false;
    // Four characters repeated 2500 times make the 10,000. This prompt can break at spaces; the
    // next one has none and has to be broken inside the word.
    QTest::newRow("10,000 letters in words")
        << QStringLiteral("Why ").repeated(2500) << corvane::kStarterChipMaxLines << true;
    QTest::newRow("10,000 letters without a space")
        << QStringLiteral("W").repeated(10000) << corvane::kStarterChipMaxLines << true;
    // The line break in the prompt counts as a space, so both words fit on a single line.
    QTest::newRow("lines of their own") << QStringLiteral("First\nSecond") << 1 << false;
}

void tst_ThemeControls::starterChipWrapsALongPromptAndStaysSmall()
{
    QFETCH(QString, prompt);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QWidget window;
    auto *chip = new CorvaneChip(prompt, CorvaneChipKind::Starter, &window);
    const QSize hint = chip->sizeHint();
    QVERIFY(hint.width() <= corvane::kStarterChipMaxWidth);
    const int lineHeight = CorvaneText::lineHeight(chip->font());
    // The height follows from the lines shown and not from the length of the prompt. Two lines of
    // 16 px give 32 px plus twice the vertical padding.
    QCOMPARE(hint.height(), lines * lineHeight + 2 * corvane::kStarterChipPadY);
    const QStringList shown = chip->lines(hint.width());
    QCOMPARE(shown.size(), lines);
    // U+2026 is the ellipsis character. It has to end the last line when text was left out, and
    // must be absent when the whole prompt fits.
    QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
    // For a prompt that fits, the lines joined by spaces must give back the prompt, so wrapping
    // loses no word. A line break in the prompt has become a space, so it is replaced before
    // comparing.
    if (!cut)
        QCOMPARE(shown.join(QLatin1Char(' ')),
                 QString(prompt).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // Narrower, it wraps onto more lines, never more than the most.
    QVERIFY(chip->hasHeightForWidth());
    // 120 px is meant to be narrower than the chip would like to be. Fewer letters fit on a line,
    // so the height may grow, but the limit on lines still caps it.
    QVERIFY(chip->heightForWidth(120) >= hint.height());
    QVERIFY(chip->heightForWidth(120)
            <= corvane::kStarterChipMaxLines * lineHeight + 2 * corvane::kStarterChipPadY);
    // Its name is the whole prompt.
    QCOMPARE(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name), prompt);
}

// Returns a plain QObject so that a caller can run the tests without seeing the class, which is
// defined only here. The object has no parent, so the caller owns it.
QObject *makeThemeControlsTest()
{
    return new tst_ThemeControls;
}

#include "tst_theme_controls.moc"
