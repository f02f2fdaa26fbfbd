// The kit gallery: one page per area of the kit, every control in its states.
#pragma once

#include <QWidget>

class CorvaneSidebar;
class QStackedWidget;

class Gallery : public QWidget {
    Q_OBJECT
public:
    explicit Gallery(QWidget *parent = nullptr);

    QStringList pageIds() const;
    void showPage(const QString &id);
    // Puts the controls of the current page into their demonstrated states (hover, pressed,
    // focus), which a screenshot cannot get from a real pointer.
    void stageStates();
    // Opens the overlays of the "overlays" screenshots; each returns after the overlay is shown.
    void openMenuDemo();
    void openDialogDemo();
    void openSheetDemo(bool tall);

private:
    QWidget *controlsPage();
    QWidget *fieldsPage();
    QWidget *statusPage();
    QWidget *iconsPage();
    QWidget *layoutPage();
    QWidget *tablePage();
    QWidget *dndPage();

    CorvaneSidebar *_sidebar;
    QStackedWidget *_stack;
    QStringList _ids;
};
