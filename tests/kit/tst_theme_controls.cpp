// Theme and controls.
#include "kit_test_support.h"
#include "tst_kit.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_selectable_text.h"
#include "controls/corvane_switch.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_menu.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_text.h"
#include "theme/metrics.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

class TestThemeControls : public QObject {
    Q_OBJECT
private slots:
    void warningToneFollowsAppearance();
    void applicationPaletteChangeSwitchesAndRepaints();
    void textStylesHaveTheirSizesAndWeights();
    void captionKeepsAnExplicitColour();

    void primaryButtonDarkensOnHoverThenPress();
    void busyButtonIgnoresClicksAndKeys();
    void keyboardActivatesAFocusedButton();
    void disabledButtonTakesNoFocus();
    void buttonTellsAccessibilityItsRoleAndLabel();

    void switchReportsOnlyUserChanges();
    void switchIsACheckBoxForAccessibility();

    void segmentedWithUnknownValueSelectsNothingAndReportsAChoice();

    void selectWithoutMatchingValueShowsChooseAndNoCheckMark();
    void selectMenuOpensBelowAtBoxWidthAndReportsTheChoice();

    void obscureFieldStaysSingleLineAndSubmits();
    void multiLineFieldInsertsLineBreaksAndGrows();
    void fieldSetTextDoesNotEmit();

    void selectableTextKeepsSelectionForTheSameText();
};

void TestThemeControls::warningToneFollowsAppearance()
{
    {
        BrightnessGuard guard(CorvaneBrightness::Light);
        QCOMPARE(CorvaneTheme::palette().tone(CorvaneTone::Warning), QColor::fromRgba(0xFFB25000));
    }
    BrightnessGuard guard(CorvaneBrightness::Dark);
    QCOMPARE(CorvaneTheme::palette().tone(CorvaneTone::Warning), QColor::fromRgba(0xFFFF9F0A));
    QCOMPARE(CorvaneTheme::palette().tone(CorvaneTone::Neutral),
             CorvanePalette::dark().secondaryLabel);
}

void TestThemeControls::applicationPaletteChangeSwitchesAndRepaints()
{
    CorvaneTheme::setBrightnessOverride(std::nullopt);
    QWidget window;
    auto *badge = new CorvaneBadge(QStringLiteral("Warning"), CorvaneTone::Warning, &window);
    badge->move(10, 10);
    badge->resize(badge->sizeHint());
    showWindow(&window, {200, 60});
    const QPalette original = QApplication::palette();
    QCOMPARE(CorvaneTheme::brightness(), CorvaneBrightness::Light);
    const QColor lightFill = badge->grab().toImage().pixelColor(3, badge->height() / 2);

    QSignalSpy changed(CorvaneTheme::instance(), &CorvaneTheme::changed);
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    QApplication::setPalette(dark);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(CorvaneTheme::brightness(), CorvaneBrightness::Dark);
    const QColor darkFill = badge->grab().toImage().pixelColor(3, badge->height() / 2);
    QVERIFY(lightFill != darkFill);

    QApplication::setPalette(original);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(CorvaneTheme::brightness(), CorvaneBrightness::Light);
}

void TestThemeControls::textStylesHaveTheirSizesAndWeights()
{
    QCOMPARE(CorvaneText::body().pixelSize(), 13);
    QCOMPARE(CorvaneText::caption().pixelSize(), 11);
    QCOMPARE(CorvaneText::headline().pixelSize(), 15);
    QCOMPARE(CorvaneText::headline().weight(), QFont::DemiBold);
    QCOMPARE(CorvaneText::title().pixelSize(), 22);
    QCOMPARE(CorvaneText::title().weight(), QFont::Bold);
    // QFont keeps letter spacing in 1/64 px steps.
    QVERIFY(qAbs(CorvaneText::title().letterSpacing() - 0.2) < 1.0 / 32);
    QVERIFY(qAbs(CorvaneText::body().letterSpacing() + 0.1) < 1.0 / 32);
    QCOMPARE(CorvaneText::lineHeight(CorvaneText::body()), 16);
}

void TestThemeControls::captionKeepsAnExplicitColour()
{
    CorvaneLabel plain(QStringLiteral("x"), CorvaneTextStyle::Caption);
    QCOMPARE(plain.color(), CorvaneTheme::palette().secondaryLabel);
    CorvaneLabel coloured(QStringLiteral("x"), CorvaneTextStyle::Caption);
    coloured.setColor(Qt::magenta);
    QCOMPARE(coloured.color(), QColor(Qt::magenta));
    QCOMPARE(coloured.font().pixelSize(), 11);
}

void TestThemeControls::primaryButtonDarkensOnHoverThenPress()
{
    BrightnessGuard guard(CorvaneBrightness::Light);
    QWidget window;
    auto *button = new CorvaneButton(QStringLiteral("Sign in"), CorvaneButtonKind::Primary, &window);
    button->move(20, 20);
    button->resize(button->sizeHint());
    showWindow(&window, {200, 80});
    const QColor accent = CorvaneTheme::palette().accent;
    auto probe = [&] {
        const QImage image = window.grab().toImage();
        return image.pixelColor(button->x() + button->width() / 2, button->y() + 2);
    };
    COLOR_NEAR(probe(), accent);
    hover(button);
    const QColor hovered = blend(accent, QColor(0, 0, 0, corvane::kPrimaryHoverAlpha));
    COLOR_NEAR(button->currentFill(), hovered);
    COLOR_NEAR(probe(), hovered);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    const QColor pressed = blend(accent, QColor(0, 0, 0, corvane::kPrimaryPressedAlpha));
    COLOR_NEAR(probe(), pressed);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

void TestThemeControls::busyButtonIgnoresClicksAndKeys()
{
    QWidget window;
    auto *button = new CorvaneButton(QStringLiteral("Send report"), CorvaneButtonKind::Primary,
                                     &window);
    button->resize(button->sizeHint());
    showWindow(&window, {200, 80});
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    button->setFocus(Qt::TabFocusReason);
    const int idleWidth = button->sizeHint().width();
    button->setBusy(true);
    QVERIFY(button->sizeHint().width() > idleWidth); // room for the spinner
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(clicked.size(), 0);
    button->setBusy(false);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);
}

void TestThemeControls::keyboardActivatesAFocusedButton()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new CorvaneButton(QStringLiteral("First"));
    auto *second = new CorvaneButton(QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    showWindow(&window, {200, 100});
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
    QSignalSpy clicked(second, &QAbstractButton::clicked);
    QTest::keyClick(second, Qt::Key_Space);
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(clicked.size(), 2);
}

void TestThemeControls::disabledButtonTakesNoFocus()
{
    QWidget window;
    auto *button = new CorvaneButton(QStringLiteral("Save"), CorvaneButtonKind::Secondary, &window);
    showWindow(&window, {200, 80});
    button->setEnabled(false);
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(!button->hasFocus());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void TestThemeControls::buttonTellsAccessibilityItsRoleAndLabel()
{
    CorvaneButton button(QStringLiteral("Sign in"), CorvaneButtonKind::Primary);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::PushButton);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Sign in"));
}

void TestThemeControls::switchReportsOnlyUserChanges()
{
    QWidget window;
    auto *sw = new CorvaneSwitch(false, &window);
    showWindow(&window, {100, 60});
    QCOMPARE(sw->sizeHint(), QSize(42, 26));
    QSignalSpy changed(sw, &CorvaneSwitch::changed);
    sw->setValue(true);
    QCOMPARE(changed.size(), 0);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    sw->setEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    QCOMPARE(changed.size(), 1);
}

void TestThemeControls::switchIsACheckBoxForAccessibility()
{
    CorvaneSwitch sw(true);
    sw.setAccessibleName(QStringLiteral("Active"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&sw);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QVERIFY(iface->state().checked);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Active"));
}

void TestThemeControls::segmentedWithUnknownValueSelectsNothingAndReportsAChoice()
{
    QWidget window;
    auto *seg = new CorvaneSegmented({{QStringLiteral("today"), QStringLiteral("Today")},
                                      {QStringLiteral("week"), QStringLiteral("This week")}},
                                     QStringLiteral("year"), &window);
    seg->resize(seg->sizeHint());
    showWindow(&window, {300, 60});
    QCOMPARE(seg->selectedIndex(), -1);
    for (CorvaneSegment *s : seg->segments())
        QVERIFY(!s->isChecked());
    QSignalSpy changed(seg, &CorvaneSegmented::changed);
    auto *week = seg->findChild<CorvaneSegment *>(QStringLiteral("segment-week"));
    QVERIFY(week);
    QTest::mouseClick(week, Qt::LeftButton, {}, week->rect().center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("week"));
    QCOMPARE(seg->selected(), QStringLiteral("year")); // the screen passes the value back
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(week);
    QCOMPARE(iface->role(), QAccessible::RadioButton);
    QVERIFY(iface->state().selectable);
}

void TestThemeControls::selectWithoutMatchingValueShowsChooseAndNoCheckMark()
{
    QWidget window;
    auto *select = new CorvaneSelect({{QStringLiteral("a"), QStringLiteral("Alpha")},
                                      {QStringLiteral("b"), QStringLiteral("Beta")}},
                                     QStringLiteral("zzz"), &window);
    select->move(10, 10);
    select->resize(160, select->sizeHint().height());
    showWindow(&window, {400, 300});
    QCOMPARE(select->currentLabel(), QStringLiteral("Choose"));
    QVERIFY(select->showsPlaceholder());
    QTest::mouseClick(select, Qt::LeftButton, {}, select->rect().center());
    const auto rows = window.findChildren<CorvaneMenuRow *>();
    QCOMPARE(rows.size(), 2);
    for (CorvaneMenuRow *row : rows)
        QVERIFY(!row->item().icon.has_value());
    CorvaneRoute::routesOf(&window).first()->pop();
}

void TestThemeControls::selectMenuOpensBelowAtBoxWidthAndReportsTheChoice()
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
    QCOMPARE(panel->mapTo(&window, QPoint(0, 0)), QPoint(30, 40 + select->height() + 2));
    QCOMPARE(panel->width(), 180);
    auto *alpha = window.findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-0"));
    QCOMPARE(alpha->item().icon, std::optional<CorvaneSymbol>(CorvaneSymbol::Checkmark));
    auto *beta = window.findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-1"));
    QTest::mouseClick(beta, Qt::LeftButton, {}, beta->rect().center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("b"));
    QVERIFY(CorvaneRoute::routesOf(&window).isEmpty());
}

void TestThemeControls::obscureFieldStaysSingleLineAndSubmits()
{
    QWidget window;
    auto *field = new CorvaneTextField(&window);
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
    QCOMPARE(changed.size(), 2);
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("pw"));
    QCOMPARE(field->text(), QStringLiteral("pw"));
}

void TestThemeControls::multiLineFieldInsertsLineBreaksAndGrows()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new CorvaneTextField;
    field->setMaxLines(4);
    field->setMinLines(1);
    layout->addWidget(field);
    layout->addStretch(1);
    showWindow(&window, {300, 300});
    QVERIFY(field->plainTextEdit());
    const int oneLine = field->height();
    QSignalSpy submitted(field, &CorvaneTextField::submitted);
    field->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("a"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClicks(field->editor(), QStringLiteral("b"));
    QCOMPARE(field->text(), QStringLiteral("a\nb"));
    QCOMPARE(submitted.size(), 0);
    QTRY_VERIFY(field->height() > oneLine);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(field->editor(), Qt::Key_Return);
    QTRY_COMPARE(field->sizeHint().height(), field->height());
    QCOMPARE(field->height(),
             4 * QFontMetrics(CorvaneText::body()).lineSpacing() + 4 + 2 * corvane::kFieldPadY);
}

void TestThemeControls::fieldSetTextDoesNotEmit()
{
    for (int lines : {1, 3}) {
        CorvaneTextField field;
        field.setMaxLines(lines);
        QSignalSpy changed(&field, &CorvaneTextField::changed);
        field.setText(QStringLiteral("hello"));
        QCOMPARE(field.text(), QStringLiteral("hello"));
        QCOMPARE(changed.size(), 0);
    }
}

void TestThemeControls::selectableTextKeepsSelectionForTheSameText()
{
    CorvaneSelectableText text(QStringLiteral("Hello <b>world</b>"));
    QCOMPARE(text.textFormat(), Qt::PlainText);
    text.setSelection(0, 5);
    QCOMPARE(text.selectedText(), QStringLiteral("Hello"));
    text.setText(QStringLiteral("Hello <b>world</b>"));
    QCOMPARE(text.selectedText(), QStringLiteral("Hello"));
    text.setText(QStringLiteral("Another text"));
    QVERIFY(!text.hasSelectedText());
}

QObject *makeThemeControlsTest()
{
    return new TestThemeControls;
}

#include "tst_theme_controls.moc"
