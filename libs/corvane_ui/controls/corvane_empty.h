// The empty state: centred, a spinner (while loading) above a message.
#pragma once

#include <QWidget>

class CorvaneLabel;
class CorvaneSpinner;

class CorvaneEmpty : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneEmpty(const QString &message = {}, bool loading = false,
                          QWidget *parent = nullptr);
    void setMessage(const QString &message);
    void setLoading(bool loading);
    QString message() const;
    bool loading() const { return _loading; }

private:
    bool _loading;
    CorvaneSpinner *_spinner;
    CorvaneLabel *_message;
};
