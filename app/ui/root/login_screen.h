#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneFormRow;
class CorvaneLabel;
class CorvaneTextField;

class QVBoxLayout;

namespace corvane::state {
class SessionController;
}

namespace corvane::ui {

// The sign-in screen: a development identity against a server on this machine, otherwise user
// name, password and (once the service asks for it) the six-digit code. Created anew each time
// it is shown; keeps only what is being typed, the busy flag and the last error.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 400;
    static const QString kDefaultDevIdentity; // "Nell Ostrand:network-owner@demo-b"

    explicit LoginScreen(state::SessionController *session, QWidget *parent = nullptr);

    bool devMode() const { return _devMode; }
    bool busy() const { return _busy; }
    bool secondFactor() const { return _secondFactor; }
    const std::optional<QString> &error() const { return _error; }

    // Does nothing while a sign-in runs; never fails (the error shows in the banner).
    QCoro::Task<> submit();
    // The focus rule: the code once asked for, else the user name while empty, else the password.
    void focusFirst();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildDevFields(QVBoxLayout *layout, QWidget *column);
    void buildAccountFields(QVBoxLayout *layout, QWidget *column);
    void rebuild();
    void startSubmit();

    QPointer<state::SessionController> _session;
    bool _devMode;
    bool _busy = false;
    bool _secondFactor = false;
    bool _shown = false;
    std::optional<QString> _error;

    CorvaneLabel *_subtitle;
    CorvaneBanner *_notice;
    CorvaneTextField *_dev = nullptr;
    CorvaneTextField *_user = nullptr;
    CorvaneTextField *_password = nullptr;
    CorvaneTextField *_code = nullptr;
    CorvaneFormRow *_codeRow = nullptr;
    CorvaneBanner *_errorBanner;
    CorvaneButton *_submit;
};

} // namespace corvane::ui
