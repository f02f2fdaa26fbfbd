/*
 * Draws the sign-in form and runs the sign-in as a coroutine. The constructor picks one of two
 * sets of fields, a single development identity for a loopback server or user name, password and
 * code for others. What is shown follows from _busy, _error, _secondFactor and the session's
 * notice: code changes these and then calls rebuild(), which copies them to the widgets. submit()
 * locks the form, awaits the session, records the outcome and unlocks it again. When the server
 * asks for a second factor, the code row appears and the next submit sends the code along.
 */
#include "ui/root/login_screen.h"

#include "api/api_error.h"
#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/session_controller.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "layout/corvane_form_row.h"
#include "theme/corvane_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Texts name the platform the app runs on: a Mac on macOS, a computer elsewhere.
QString devServerSubtitle()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Development server on this Mac");
#else
    return QStringLiteral("Development server on this computer");
#endif
}

} // namespace

namespace corvane::ui {

// Prefilled in the development field, in the form that field's hint describes: a display name, a
// colon, then the role.
const QString LoginScreen::kDefaultDevIdentity = QStringLiteral(
    "Nell Ostrand:network-owner@demo-b");

namespace {

constexpr int kIconSize = 44;

QString secondFactorPrompt()
{
    return QStringLiteral("Enter the six-digit code from your authenticator.");
}

CorvaneTextField *field(const QString &key, QWidget *parent)
{
    auto *f = new CorvaneTextField(parent);
    f->setObjectName(key);
    return f;
}

} // namespace

// The session must not be null here, as its endpoint is read at once. The mode is settled now and
// does not follow a later change of endpoint.
LoginScreen::LoginScreen(state::SessionController *session, QWidget *parent)
    : QWidget(parent)
    , _session(session)
    , _devMode(session->endpoint().isLoopback())
{
    setObjectName(QStringLiteral("login-screen"));

    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("login-column"));
    column->setFixedWidth(kColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *icon = new CorvaneIcon(CorvaneSymbol::Television, kIconSize, column);
    icon->setRole(CorvaneRole::Accent);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    auto *title = new CorvaneLabel(QStringLiteral("Corvane Network"), CorvaneTextStyle::Title,
                                   column);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addSpacing(4);

    _subtitle = new CorvaneLabel(_devMode ? devServerSubtitle()
                                          : QStringLiteral("Sign in with your account"),
                                 CorvaneTextStyle::Secondary, column);
    _subtitle->setObjectName(QStringLiteral("login-subtitle"));
    _subtitle->setAlignment(Qt::AlignHCenter);
    layout->addWidget(_subtitle);
    layout->addSpacing(20);

    // Created empty; rebuild() fills this banner and the error banner, and hides them while there
    // is nothing to say.
    _notice = new CorvaneBanner({}, CorvaneTone::Accent, column);
    _notice->setObjectName(QStringLiteral("login-notice"));
    layout->addWidget(_notice);
    layout->addSpacing(8);

    // Only one set of fields is created, so code shared by both modes has to test a field's
    // pointer or _devMode before using it.
    if (_devMode)
        buildDevFields(layout, column);
    else
        buildAccountFields(layout, column);
    layout->addSpacing(8);

    _errorBanner = new CorvaneBanner({}, CorvaneTone::Danger, column);
    _errorBanner->setObjectName(QStringLiteral("login-error"));
    layout->addWidget(_errorBanner);
    layout->addSpacing(12);

    _submit = new CorvaneButton(QStringLiteral("Sign in"), CorvaneButtonKind::Primary, column);
    _submit->setObjectName(QStringLiteral("login-submit"));
    layout->addWidget(_submit, 0, Qt::AlignRight);
    connect(_submit, &CorvaneButton::clicked, this, &LoginScreen::startSubmit);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // The spare height is split 2 to 3, which puts the column a little above the middle: of 500
    // spare pixels, 200 go above and 300 below.
    outer->addStretch(2);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(3);

    connect(session, &state::SessionController::changed, this, &LoginScreen::rebuild);
    rebuild();
}

void LoginScreen::buildDevFields(QVBoxLayout *layout, QWidget *column)
{
    _dev = field(QStringLiteral("login-dev"), column);
    _dev->setText(kDefaultDevIdentity);
    auto *row = new CorvaneFormRow(QStringLiteral("Dev"), _dev,
                                   QStringLiteral(
                                       "Display name and roles, like Name:network-owner@demo-b"),
                                   column);
    row->setObjectName(QStringLiteral("login-dev-row"));
    layout->addWidget(row);
    connect(_dev, &CorvaneTextField::submitted, this, &LoginScreen::startSubmit);
}

void LoginScreen::buildAccountFields(QVBoxLayout *layout, QWidget *column)
{
    _user = field(QStringLiteral("login-user"), column);
    // With a known user name filled in, focusFirst() goes straight to the password.
    _user->setText(_session->username());
    auto *userRow = new CorvaneFormRow(QStringLiteral("User name"), _user, {}, column);
    userRow->setObjectName(QStringLiteral("login-user-row"));
    layout->addWidget(userRow);

    _password = field(QStringLiteral("login-password"), column);
    _password->setObscure(true);
    auto *passwordRow = new CorvaneFormRow(QStringLiteral("Password"), _password, {}, column);
    passwordRow->setObjectName(QStringLiteral("login-password-row"));
    layout->addWidget(passwordRow);
    connect(_password, &CorvaneTextField::submitted, this, &LoginScreen::startSubmit);

    _code = field(QStringLiteral("login-totp"), column);
    _code->setPlaceholder(QStringLiteral("123456"));
    // Built along with the rest but kept hidden by rebuild() until a second factor is asked for.
    _codeRow = new CorvaneFormRow(QStringLiteral("Code"), _code, {}, column);
    _codeRow->setObjectName(QStringLiteral("login-totp-row"));
    layout->addWidget(_codeRow);
    connect(_code, &CorvaneTextField::submitted, this, &LoginScreen::startSubmit);
    // Enter in the user name field does not submit: the password comes next.
}

// Safe to call at any time, because it only reads state and sets widgets; the session's changed
// signal may run it in the middle of a sign-in.
void LoginScreen::rebuild()
{
    const std::optional<QString> notice = _session ? _session->notice() : std::nullopt;
    _notice->setText(notice.value_or(QString()));
    _notice->setVisible(notice.has_value());

    // The fields of the other mode are null and are skipped.
    for (CorvaneTextField *f : {_dev, _user, _password, _code})
        if (f)
            f->setEnabled(!_busy);
    if (_codeRow)
        _codeRow->setVisible(_secondFactor);

    _errorBanner->setText(_error.value_or(QString()));
    // The request for a code is a next step rather than a failure, so it does not appear in the
    // danger tone.
    _errorBanner->setTone(_secondFactor ? CorvaneTone::Accent : CorvaneTone::Danger);
    _errorBanner->setVisible(_error.has_value());
    _submit->setBusy(_busy);
}

void LoginScreen::focusFirst()
{
    CorvaneTextField *first = _dev;
    // Account mode goes to the first thing still to be typed: the code once it is asked for, else
    // an empty user name, else the password.
    if (!_devMode)
        first = _secondFactor ? _code : (_user->text().isEmpty() ? _user : _password);
    if (first && first->isEnabled())
        first->editor()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing sets the focus; later ones leave it where it was.
    if (!std::exchange(_shown, true))
        focusFirst();
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CorvaneTheme::of(this).windowBackground);
}

void LoginScreen::startSubmit()
{
    submit(); // runs on by itself; the screen's guard covers its end
}

QCoro::Task<> LoginScreen::submit()
{
    // A second Enter or click during a running sign-in ends here, so there is one request at a
    // time.
    if (_busy || !_session)
        co_return;
    // Disabling the fields takes the focus away; it comes back to where the person was typing.
    QPointer<QWidget> focused = window()->focusWidget();
    // The window's focus may be in a widget outside this screen, which is not ours to restore.
    if (focused && !isAncestorOf(focused))
        focused = nullptr;
    // Set before rebuild(), which reads it to disable the fields; the previous error goes in the
    // same pass.
    _busy = true;
    _error.reset();
    rebuild();

    // The screen can be destroyed while the sign-in is awaited, so every path that resumes tests
    // this pointer before touching a member.
    QPointer<LoginScreen> self(this);
    // Remembered to tell the attempt that first brings up the code row from later ones, where the
    // row is already there.
    const bool hadSecondFactor = _secondFactor;
    // Named locals, not temporaries inside the co_await: GCC 12 can destroy those twice. Each
    // mode has only its own fields.
    const QString devToken = _devMode ? _dev->text() : QString();
    const QString user = _devMode ? QString() : _user->text();
    const QString password = _devMode ? QString() : _password->text();
    // On the first attempt this is normally empty, since the row is still hidden; the server's
    // answer decides whether a code is needed.
    const QString code = _devMode ? QString() : _code->text();
    try {
        if (_devMode) {
            co_await _session->devSignIn(devToken);
        } else {
            co_await _session->signIn(user, password, code);
            if (!self)
                co_return;
            // Cleared only after success. A request for a second factor arrives as an exception
            // and skips this line, so the password is still there to be sent again with the code.
            _password->setText({});
        }
    } catch (const api::ApiError &error) {
        if (!self)
            co_return;
        if (error.isSecondFactorRequired()) {
            // Nothing in this coroutine resets it, so the code row stays through further attempts.
            _secondFactor = true;
            _error = secondFactorPrompt();
        } else {
            _error = error.message;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _error = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Unlocking comes before the focus calls below, because a disabled or hidden field cannot take
    // the focus.
    _busy = false;
    rebuild();
    // With hadSecondFactor false and _secondFactor now true, the cursor moves to the new code
    // field. In other cases it returns to the widget that had it, if that still exists.
    if (_secondFactor && !hadSecondFactor)
        _code->editor()->setFocus(Qt::OtherFocusReason);
    else if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

} // namespace corvane::ui
