// A label in a right-aligned column kFormLabelWidth wide beside its field, with optional help
// below.
#pragma once

#include <QWidget>

class CorvaneLabel;

class CorvaneFormRow : public QWidget {
    Q_OBJECT
public:
    CorvaneFormRow(const QString &label, QWidget *field, const QString &help = {},
                   QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setHelp(const QString &help); // empty: no caption line
    QWidget *field() const { return _field; }
    CorvaneLabel *labelWidget() const { return _label; }
    CorvaneLabel *helpWidget() const { return _help; }

private:
    CorvaneLabel *_label;
    QWidget *_field;
    CorvaneLabel *_help;
};
