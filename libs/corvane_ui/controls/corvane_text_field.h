// The text field. One line (QLineEdit) when maxLines is 1 or the field is obscure,
// else several (QPlainTextEdit) growing from minLines to maxLines. setText() never emits;
// changed(text) fires on every edit by the user, submitted(text) on Return in a one-line field.
#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class CorvaneTextField : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneTextField(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setPlaceholder(const QString &placeholder);
    void setObscure(bool obscure);
    void setMaxLines(int maxLines);
    void setMinLines(int minLines);    // 0: as maxLines for one line, else 1
    void setAutofocus(bool autofocus); // takes focus when first shown
    bool isObscure() const { return _obscure; }
    int maxLines() const { return _maxLines; }
    // One line: Return submits. Always true for an obscure field.
    bool isSingleLine() const { return _obscure || _maxLines <= 1; }
    // The editor inside (a QLineEdit or a QPlainTextEdit), for focus and tests.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return _line; }
    QPlainTextEdit *plainTextEdit() const { return _plain; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(const QString &text);
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildEditor();
    void applyColours();
    int visibleLines() const;

    QLineEdit *_line = nullptr;
    QPlainTextEdit *_plain = nullptr;
    QString _placeholder;
    bool _obscure = false;
    int _maxLines = 1;
    int _minLines = 0;
    bool _autofocus = false;
    bool _autofocusDone = false;
    bool _settingText = false;
};
