// corvane-sweep: runs the real application against the development server's odd data and visits
// every section and the states a person can reach there (tabs, filters, sorting, rows and their
// details, sheets, menus, the report form, the menu bar), for several seeds. After every step it
// reads the window as a screen reader would and reports, with the seed and the page:
//   crash        the process died (each seed runs in a process of its own)
//   hang         no step finished within the time allowed, or one turn took over 10 s
//   memory       the process held over 4 GiB (it is stopped)
//   slow-turn    a turn of the event loop took over 250 ms
//   number-text  a shown text says "nan", "inf" or a lone "-0"
//   mnemonic     a button's text made a keyboard shortcut ("&" before a letter)
//   duplicate-key, stale-row  a record shown twice, rows drawn over each other, or an earlier
//                page still shown
// Every finding is reported, not only the first. Findings named in the allow-list file (--allow)
// are reported as known and do not fail the run; crashes, hangs and runaway memory always fail.
#include "sweep_checks.h"

#include "common/drive.h"

#include "api/grpc_care_api.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "ui/root/network_app.h"

#include "dev_server.h"

#include "table/corvane_table.h"
#include "theme/corvane_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace api = corvane::api;
namespace state = corvane::state;
namespace sweep = corvane::sweep;

using corvane::tools::click;

namespace {

constexpr int kSlowTurnMs = 250;
constexpr int kHangTurnMs = 10000;
constexpr int kSeedTimeoutMs = 15 * 60 * 1000;
constexpr long kMaxResidentKb = 4L * 1024 * 1024; // a runaway is stopped before the machine suffers
constexpr int kPerPrefix = 3; // rows, tiles, segments, columns ... tried per kind and page

// What a person can press that the sweep leaves alone: ways out of the session, the system's
// file chooser, and the clipboard.
bool denied(const QString &name)
{
    static const QStringList exact = {QStringLiteral("sign-out"), QStringLiteral("menu-sign-out"),
                                      QStringLiteral("cfg-logo-pick"),
                                      QStringLiteral("login-submit")};
    static const QStringList prefixes = {QStringLiteral("sidebar-"), QStringLiteral("restore-"),
                                         QStringLiteral("ai-copy-"), QStringLiteral("login-")};
    if (name.isEmpty() || exact.contains(name))
        return true;
    for (const QString &prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

// The kind of a key, for trying only a few of each: "row-T-1001" -> "row-".
QString prefixOf(const QString &name)
{
    static const QStringList kinds
        = {QStringLiteral("row-"),           QStringLiteral("tile-"),
           QStringLiteral("news-"),          QStringLiteral("value-"),
           QStringLiteral("package-"),       QStringLiteral("segment-"),
           QStringLiteral("col-"),           QStringLiteral("open-"),
           QStringLiteral("ai-starter-"),    QStringLiteral("cfg-switch-"),
           QStringLiteral("report-choice-"), QStringLiteral("reset-"),
           QStringLiteral("save-"),          QStringLiteral("undo-"),
           QStringLiteral("topic-"),         QStringLiteral("announcement-"),
           QStringLiteral("bench-"),         QStringLiteral("cfg-row-"),
           QStringLiteral("menu-item-")};
    for (const QString &kind : kinds) {
        if (name.startsWith(kind))
            return kind;
    }
    return name;
}

// Times every event the application hands out at the outermost level, to name what made a
// turn slow.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (_depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        const int type = int(event->type());
        const QPointer<QObject> guard(receiver); // the event may delete its receiver
        QElapsedTimer clock;
        clock.start();
        const bool done = QApplication::notify(receiver, event);
        const qint64 ms = clock.elapsed();
        --_depth;
        if (ms > _longestMs) {
            _longestMs = ms;
            _longestWhere = !guard ? QStringLiteral("(deleted)")
                            : receiver->isWidgetType()
                                ? sweep::keyPath(static_cast<QWidget *>(receiver))
                                : QString::fromLatin1(receiver->metaObject()->className());
            _longest = QStringLiteral("%1 ms in event %2 to %3").arg(ms).arg(type).arg(_longestWhere);
        }
        return done;
    }

    // The slowest event since the last call: what it was, and where it went.
    QPair<QString, QString> takeLongest()
    {
        _longestMs = 0;
        return {std::exchange(_longest, QString()), std::exchange(_longestWhere, QString())};
    }

private:
    int _depth = 0;
    qint64 _longestMs = 0;
    QString _longest;
    QString _longestWhere;
};

// One seed, in this process: signs in, visits every section and reports on stdout.
class Sweep {
public:
    Sweep(quint64 seed, int port)
        : _seed(seed)
        , _port(port)
    {
        _heartbeat.setTimerType(Qt::PreciseTimer);
        _heartbeat.setInterval(5);
        QObject::connect(&_heartbeat, &QTimer::timeout, [this] { beat(); });
    }

    int run()
    {
        auto factory = [](const api::Endpoint &endpoint, std::function<void()> onExpired) {
            return std::unique_ptr<api::CareApi>(
                std::make_unique<api::GrpcCareApi>(QByteArray(), endpoint, std::move(onExpired)));
        };
        state::SessionController session(factory, std::nullopt, state::KeychainSessionStore());
        session.setEndpoint({QStringLiteral("127.0.0.1"), _port, QStringLiteral("localhost")});
        std::unique_ptr<CorvaneApp> window(corvane::ui::NetworkApp::createRoot(&session));
        window->resize(1320, 820);
        window->show();
        window->activateWindow();
        _window = window.get();

        step(QStringLiteral("sign-in"), QStringLiteral("shown"));
        pump(200, [this] { return find(QStringLiteral("login-submit")); });
        checkNow();
        click(find(QStringLiteral("login-submit")));
        step(QStringLiteral("sign-in"), QStringLiteral("submitted"));
        const bool in = pump(60000, [this] {
            return find(QStringLiteral("mosaic-grid")) || find(QStringLiteral("mosaic-empty"));
        });
        if (!in) {
            report({QStringLiteral("hang"), QStringLiteral("sign-in"), QStringLiteral("shell"),
                    QStringLiteral("the shell did not show the mosaic within 60 s")});
            return 1;
        }
        settle(2500); // the full load, then the Watch's burst
        checkNow();

        QStringList sections;
        for (QWidget *item : _window->findChildren<QWidget *>()) {
            if (item->objectName().startsWith(QLatin1String("sidebar-")) && item->isVisible())
                sections.append(item->objectName().mid(8));
        }
        for (const QString &section : std::as_const(sections))
            visit(section);
        menuBar();

        step(QStringLiteral("window"), QStringLiteral("closed"));
        _window = nullptr;
        window->hide();
        window.reset();
        settle(100);
        std::printf("DONE\t%llu\t%d\n", static_cast<unsigned long long>(_seed), _steps);
        std::fflush(stdout);
        return 0;
    }

private:
    void visit(const QString &section)
    {
        _section = section;
        step(section, QStringLiteral("open"));
        QWidget *item = find(QStringLiteral("sidebar-") + section);
        timed(item, [item] { click(item); });
        settle(400);
        _sectionPage = currentPage();
        checkNow();

        // Text fields first (the filter narrows what the rest sees), then every control.
        for (QWidget *field : editors(currentPage())) {
            QPointer<QWidget> edit(field);
            step(section,
                 QStringLiteral("type ") + sweep::keyPath(field).section(QLatin1Char(' '), 0, 0));
            timed(field, [field] {
                type(field, QStringLiteral("Fish & <b>Chips</b> \u05e9\u05dc\u05d5\u05dd"));
            });
            settle(300);
            checkNow();
            if (edit) {
                type(edit, QString());
                settle(150);
            }
        }

        // The first rows of each table: their details open beside or over the page.
        if (QWidget *page = currentPage()) {
            QStringList tables;
            for (auto *table : page->findChildren<CorvaneTable *>()) {
                if (table->isVisible() && !table->objectName().isEmpty())
                    tables.append(table->objectName());
            }
            for (const QString &name : std::as_const(tables)) {
                for (int row = 0; row < kPerPrefix; ++row) {
                    ensureSection(section);
                    auto *table = currentPage() ? currentPage()->findChild<CorvaneTable *>(name)
                                                : nullptr;
                    if (!table || row >= table->rowCount())
                        break;
                    step(section, name + QStringLiteral("/row-") + table->keyAt(row).left(40));
                    const QPoint at = table->viewport()->mapFrom(table,
                                                                 table->rowRect(row).center());
                    QWidget *viewport = table->viewport();
                    timed(viewport, [viewport, at] { click(viewport, at); });
                    settle(400);
                    checkNow();
                    for (int tries = 0; tries < 3 && openOverlay(); ++tries)
                        closeOverlay();
                }
            }
        }

        QSet<QString> tried;
        QMap<QString, int> perPrefix;
        for (int round = 0; round < 2; ++round) {
            // A second round finds what the first one opened up (an edited bundle's save button).
            for (const QString &name : buttonNames() + rowNames()) {
                if (tried.contains(name) || perPrefix.value(prefixOf(name)) >= kPerPrefix)
                    continue;
                tried.insert(name);
                perPrefix[prefixOf(name)] += 1;
                press(section, name);
            }
        }
    }

    // Presses one control of the page, reads what it shows, looks into what it opened and
    // closes that again.
    void press(const QString &section, const QString &name)
    {
        ensureSection(section);
        QWidget *target = pageFind(name);
        if (!target)
            return;
        step(section, name);
        timed(target, [target] { click(target); });
        settle(350);
        checkNow();
        if (QWidget *popup = QApplication::activePopupWidget()) {
            step(section, name + QStringLiteral("/menu"));
            checkNow();
            popup->close();
            settle(100);
        }
        // A sheet or a dialog: its own controls once (the report form's choices, text, send).
        for (int depth = 0; depth < 3; ++depth) {
            QWidget *overlay = openOverlay();
            if (!overlay)
                break;
            QWidget *inner = overlay->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).value(0);
            const QString where = name + QLatin1Char('/')
                                  + (inner && !inner->objectName().isEmpty()
                                         ? inner->objectName()
                                         : overlay->objectName());
            step(section, where);
            checkNow();
            if (depth == 0)
                exploreOverlay(section, where, overlay);
            closeOverlay();
        }
    }

    void exploreOverlay(const QString &section, const QString &where, QWidget *overlay)
    {
        QPointer<QWidget> guard(overlay);
        for (QWidget *field : editors(overlay))
            type(field, QStringLiteral("Picture & sound <b>gone</b> \u05e9 %1"));
        QStringList names;
        QMap<QString, int> perPrefix;
        if (overlay->findChild<QWidget *>(QStringLiteral("corvane-menu")))
            perPrefix[QStringLiteral("menu-item-")] = kPerPrefix - 1; // its first entry only
        for (auto *button : overlay->findChildren<QAbstractButton *>()) {
            const QString key = button->objectName();
            if (!button->isVisible() || denied(key) || key.endsWith(QLatin1String("-close"))
                || key.startsWith(QLatin1String("dialog-action-"))
                || perPrefix.value(prefixOf(key)) >= kPerPrefix)
                continue;
            perPrefix[prefixOf(key)] += 1;
            names.append(key);
        }
        // Sending comes last, after the choices.
        std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return !a.contains(QLatin1String("send")) && b.contains(QLatin1String("send"));
        });
        for (const QString &key : std::as_const(names)) {
            if (!guard)
                return;
            QWidget *button = guard->findChild<QWidget *>(key);
            if (!button || !button->isVisible())
                continue;
            step(section, where + QLatin1Char('/') + key);
            timed(button, [button] { click(button); });
            settle(400);
            checkNow();
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
                settle(100);
            }
        }
    }

    // The kit's overlays: a dialog, a sheet or a menu, each on a route over the window; the
    // newest one.
    QWidget *openOverlay() const
    {
        QWidget *newest = nullptr;
        for (QWidget *route : _window->findChildren<QWidget *>()) {
            if (route->inherits("CorvaneRoute") && route->isVisible())
                newest = route;
        }
        return newest;
    }

    void closeOverlay()
    {
        QWidget *overlay = openOverlay();
        if (!overlay)
            return;
        // A dialog closes on its last (cancelling) action; a sheet or a menu on Escape, which
        // their route takes, else on a close button.
        QList<QWidget *> actions;
        QList<QWidget *> closers;
        for (QWidget *w : overlay->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            if (w->objectName().startsWith(QLatin1String("dialog-action-")))
                actions.append(w);
            else if (w->objectName().endsWith(QLatin1String("-close")))
                closers.append(w);
        }
        if (!actions.isEmpty()) {
            std::sort(actions.begin(), actions.end(),
                      [](QWidget *a, QWidget *b) { return a->objectName() < b->objectName(); });
            click(actions.last());
            settle(300);
            return;
        }
        QWidget *route = overlay;
        QPointer<QWidget> still(overlay);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(route, &press);
        QApplication::sendEvent(route, &release);
        settle(300);
        if (still && still->isVisible() && !closers.isEmpty())
            click(closers.first());
        settle(200);
    }

    void menuBar()
    {
        auto *bar = _window->findChild<QMenuBar *>();
        if (!bar)
            return;
        _section = QStringLiteral("menu-bar");
        for (QAction *action : bar->actions()) {
            QMenu *menu = action->menu();
            if (!menu)
                continue;
            step(_section, menu->objectName().isEmpty() ? action->text() : menu->objectName());
            menu->popup(_window->mapToGlobal(QPoint(8, 8)));
            settle(200);
            checkNow();
            for (QAction *item : menu->actions()) {
                const QString text = item->text();
                const QString nonsense = sweep::numberNonsense(text);
                if (!nonsense.isEmpty())
                    report({QStringLiteral("number-text"), _page, menu->objectName(), nonsense});
            }
            menu->hide();
            settle(100);
        }
    }

    // Rows, tiles and cards open details or sheets when clicked, though they are not buttons.
    QStringList rowNames() const
    {
        static const QStringList kinds = {QStringLiteral("row-"),
                                          QStringLiteral("tile-"),
                                          QStringLiteral("value-"),
                                          QStringLiteral("package-"),
                                          QStringLiteral("announcement-"),
                                          QStringLiteral("news-")};
        QStringList names;
        QWidget *page = currentPage();
        if (!page)
            return names;
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            const QString key = widget->objectName();
            if (!widget->isVisible() || qobject_cast<QAbstractButton *>(widget)
                || names.contains(key))
                continue;
            for (const QString &kind : kinds) {
                if (key.startsWith(kind))
                    names.append(key);
            }
        }
        return names;
    }

    // Back to the section when a step went elsewhere (a deep link to another page).
    void ensureSection(const QString &section)
    {
        if (currentPage() == _sectionPage)
            return;
        step(section, QStringLiteral("back"));
        QWidget *item = find(QStringLiteral("sidebar-") + section);
        click(item);
        settle(400);
        _sectionPage = currentPage();
    }

    QStringList buttonNames() const
    {
        QStringList names;
        QWidget *page = currentPage();
        QList<QWidget *> scope = {page ? page : _window};
        // The header above the page belongs to it as well (the live status, the tenant).
        if (QWidget *content = _window->findChild<QWidget *>(QStringLiteral("shell-content")))
            scope.append(content);
        QSet<QString> seen;
        for (QWidget *root : scope) {
            for (auto *button : root->findChildren<QAbstractButton *>()) {
                const QString key = button->objectName();
                if (!button->isVisible() || denied(key) || seen.contains(key))
                    continue;
                seen.insert(key);
                names.append(key);
            }
        }
        return names;
    }

    // The editable text fields under `root` that a person can type into.
    static QList<QWidget *> editors(QWidget *root)
    {
        QList<QWidget *> out;
        if (!root)
            return out;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            auto *line = qobject_cast<QLineEdit *>(w);
            auto *plain = qobject_cast<QPlainTextEdit *>(w);
            if (w->isVisible() && w->isEnabled()
                && ((line && !line->isReadOnly()) || (plain && !plain->isReadOnly())))
                out.append(w);
        }
        return out;
    }

    // Replaces the text as typing would (the edit signals fire).
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->selectAll();
            if (text.isEmpty())
                line->del();
            else
                line->insert(text);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
            plain->selectAll();
            plain->insertPlainText(text);
        }
    }

    // The page of the section: the largest visible widget of the content column (the banners
    // above it are low).
    QWidget *currentPage() const
    {
        QWidget *content = _window->findChild<QWidget *>(QStringLiteral("shell-content"));
        if (!content)
            return nullptr;
        QWidget *page = nullptr;
        for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && (!page || child->height() > page->height()))
                page = child;
        }
        return page;
    }

    QWidget *pageFind(const QString &name) const
    {
        for (QWidget *root :
             {currentPage(), _window->findChild<QWidget *>(QStringLiteral("shell-content"))}) {
            if (!root)
                continue;
            for (QWidget *widget : root->findChildren<QWidget *>(name)) {
                if (widget->isVisible())
                    return widget;
            }
        }
        return nullptr;
    }

    QWidget *find(const QString &name) const
    {
        for (QWidget *widget : _window->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void step(const QString &section, const QString &what)
    {
        _page = section + QLatin1Char('/') + what;
        ++_steps;
        std::printf("STEP\t%llu\t%s\n", static_cast<unsigned long long>(_seed), qPrintable(_page));
        std::fflush(stdout);
    }

    void report(const sweep::Finding &finding)
    {
        const QString line = QStringLiteral("FINDING\t%1\t%2\t%3\t%4\t%5")
                                 .arg(_seed)
                                 .arg(finding.kind, finding.page, finding.widget,
                                      QString(finding.detail)
                                          .replace(QLatin1Char('\t'), QLatin1Char(' '))
                                          .replace(QLatin1Char('\n'), QLatin1Char(' ')));
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }

    void checkNow()
    {
        if (!_window)
            return;
        QList<QWidget *> tops = {_window};
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != _window && top->isVisible())
                tops.append(top);
        }
        for (QWidget *top : tops) {
            for (const auto &finding :
                 sweep::check(top, _page, top == _window ? currentPage() : nullptr))
                report(finding);
        }
    }

    // Runs the event loop for at least `minMs` and then until `done` holds (at most `maxMs`),
    // timing its turns.
    bool pump(int maxMs, const std::function<bool()> &done, int minMs = 0)
    {
        QElapsedTimer clock;
        clock.start();
        _lastBeat.start();
        _heartbeat.start();
        while (clock.elapsed() < minMs || (!done() && clock.elapsed() < maxMs))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        beat();
        _heartbeat.stop();
        return done();
    }

    // Lets the page settle: at least `ms`, then until no loading indicator shows (at most 8 s).
    void settle(int ms)
    {
        pump(
            8000, [this] { return !loadingShown(); }, ms);
    }

    bool loadingShown() const
    {
        if (!_window)
            return false;
        for (QWidget *widget : _window->findChildren<QWidget *>()) {
            if (widget->isVisible()
                && (widget->objectName().endsWith(QLatin1String("-loading"))
                    || widget->objectName() == QLatin1String("empty-spinner")))
                return true;
        }
        return false;
    }

    void beat()
    {
        const qint64 gap = _lastBeat.restart();
        const auto [longest, where] = static_cast<TimedApplication *>(qApp)->takeLongest();
        if (gap > kSlowTurnMs)
            slow(gap, where,
                 QStringLiteral("a turn of %1 ms; slowest event: %2").arg(gap).arg(longest));
    }

    void slow(qint64 ms, const QString &where, const QString &detail)
    {
        report({ms > kHangTurnMs ? QStringLiteral("hang") : QStringLiteral("slow-turn"), _page,
                where.isEmpty() ? QStringLiteral("-") : where, detail});
    }

    // A person's click or typing is handled inside one turn as well: timed like one.
    void timed(QWidget *widget, const std::function<void()> &action)
    {
        const QString where = widget ? sweep::keyPath(widget) : QStringLiteral("-");
        QElapsedTimer clock;
        clock.start();
        action();
        const qint64 ms = clock.elapsed();
        if (ms > kSlowTurnMs)
            slow(ms, where, QStringLiteral("handling the step took %1 ms").arg(ms));
    }

    quint64 _seed;
    int _port;
    QWidget *_window = nullptr;
    QString _section;
    QPointer<QWidget> _sectionPage; // the page the section showed when it was opened
    QString _page = QStringLiteral("start");
    int _steps = 0;
    QTimer _heartbeat;
    QElapsedTimer _lastBeat;
};

// One line of the allow-list: KIND PAGE-GLOB WIDGET-GLOB, then a note after "#".
struct Known {
    QString kind;
    QRegularExpression page;
    QRegularExpression widget;
    QString line;
};

QList<Known> readAllowList(const QString &path)
{
    QList<Known> known;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return known;
    // "*" matches anything, "/" included.
    const auto glob = [](const QString &pattern) {
        QString expression = QRegularExpression::escape(pattern);
        expression.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
        return QRegularExpression(QRegularExpression::anchoredPattern(expression));
    };
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QString rule = line.section(QLatin1Char('#'), 0, 0).trimmed();
        const QStringList parts = rule.split(QRegularExpression(QStringLiteral("\\s+")),
                                             Qt::SkipEmptyParts);
        if (parts.size() != 3)
            continue;
        known.append({parts[0], glob(parts[1]), glob(parts[2]), line});
    }
    return known;
}

bool isKnown(const QList<Known> &known, const QString &kind, const QString &page,
             const QString &widget)
{
    if (kind == QLatin1String("crash") || kind == QLatin1String("hang")
        || kind == QLatin1String("memory"))
        return false; // never allowed
    for (const Known &entry : known) {
        if (entry.kind == kind && entry.page.match(page).hasMatch()
            && entry.widget.match(widget).hasMatch())
            return true;
    }
    return false;
}

// The resident set of a process in KiB (0 when it cannot be read).
long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|")).left(300);
}

// Runs each seed in a process of its own, so that a crash or a hang is told with its seed and
// page and the other seeds still run; collects the findings and writes them as they come.
int runSeeds(const QList<quint64> &seeds, const QString &findingsPath, const QString &allowPath,
             const QStringList &passOn)
{
    const QList<Known> known = readAllowList(allowPath);
    QFile findings(findingsPath);
    if (!findingsPath.isEmpty()) {
        const bool fresh = !QFile::exists(findingsPath) || QFileInfo(findingsPath).size() == 0;
        if (!findings.open(QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "corvane-sweep: cannot write %s\n", qPrintable(findingsPath));
            return 2;
        }
        if (fresh)
            findings.write("| seed | page | what | widget | detail | known |\n"
                           "|---|---|---|---|---|---|\n");
    }
    QSet<QString> told;
    int unknownCount = 0;
    int knownCount = 0;
    int steps = 0;
    QSet<QString> pages;
    QSet<QString> sections;
    QElapsedTimer total;
    total.start();
    const auto tell = [&](const QStringList &f) { // seed kind page widget detail
        // Once per seed, section and widget: a fault that stays is told at the step it showed.
        const QString key = QStringList{f[0], f[1], f[2].section(QLatin1Char('/'), 0, 0), f[3]}.join(
            QLatin1Char('\t'));
        if (told.contains(key))
            return;
        told.insert(key);
        const bool allowed = isKnown(known, f[1], f[2], f[3]);
        (allowed ? knownCount : unknownCount) += 1;
        std::printf("%s seed %s  %s  %s  %s: %s\n", allowed ? "known  " : "FINDING",
                    qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[2]), qPrintable(f[3]),
                    qPrintable(f.value(4).left(200)));
        std::fflush(stdout);
        if (findings.isOpen()) {
            findings.write(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                               .arg(f[0], cell(f[2]), f[1], cell(f[3]), cell(f.value(4)),
                                    allowed ? QStringLiteral("known") : QStringLiteral("new"))
                               .toUtf8());
            findings.flush();
        }
    };
    for (const quint64 seed : seeds) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--seed"), QString::number(seed)} + passOn);
        QString lastStep = QStringLiteral("start");
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        QByteArray pending;
        const auto readLines = [&] {
            pending += child.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.value(0) == QLatin1String("STEP") && f.size() >= 3) {
                    lastStep = f[2];
                    ++steps;
                    pages.insert(f[2]);
                    sections.insert(f[2].section(QLatin1Char('/'), 0, 0));
                } else if (f.value(0) == QLatin1String("FINDING") && f.size() >= 6) {
                    tell(f.mid(1));
                } else if (f.value(0) == QLatin1String("DONE")) {
                    done = true;
                }
            }
        };
        bool finished = false;
        bool stopped = false; // killed here for its memory or its time
        while (!finished) {
            finished = child.waitForFinished(200);
            readLines();
            const long kb = finished ? 0 : residentKb(child.processId());
            if (kb > kMaxResidentKb) {
                child.kill();
                child.waitForFinished();
                readLines();
                tell({QString::number(seed), QStringLiteral("memory"), lastStep, QStringLiteral("-"),
                      QStringLiteral("the program held %1 MiB after this step; stopped")
                          .arg(kb / 1024)});
                finished = true;
                stopped = true;
            }
            if (!finished && clock.elapsed() > kSeedTimeoutMs) {
                child.kill();
                child.waitForFinished();
                readLines();
                tell({QString::number(seed), QStringLiteral("hang"), lastStep, QStringLiteral("-"),
                      QStringLiteral("no end within %1 s").arg(kSeedTimeoutMs / 1000)});
                finished = true;
                stopped = true;
            }
        }
        if (!stopped
            && (child.exitStatus() == QProcess::CrashExit || (!done && child.exitCode() != 0))) {
            tell({QString::number(seed), QStringLiteral("crash"), lastStep, QStringLiteral("-"),
                  QStringLiteral("the process ended (%1, exit code %2) after this step")
                      .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                     : QStringLiteral("failed"))
                      .arg(child.exitCode())});
        }
        std::printf("seed %llu: %lld s\n", static_cast<unsigned long long>(seed),
                    clock.elapsed() / 1000);
        std::fflush(stdout);
    }
    std::printf("swept seeds %s: %d steps, %lld states on %lld pages, %d new findings, %d known, "
                "%lld s\n",
                qPrintable([&] {
                    QStringList s;
                    for (quint64 seed : seeds)
                        s.append(QString::number(seed));
                    return s.join(QLatin1Char(','));
                }()),
                steps, static_cast<long long>(pages.size()),
                static_cast<long long>(sections.size()), unknownCount, knownCount,
                total.elapsed() / 1000);
    return unknownCount == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication application(argc, argv);
    CorvaneApp::configureApplication(QStringLiteral("Corvane Network"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Visits every page of Corvane Network against the development server's odd data."));
    parser.addHelpOption();
    QCommandLineOption seedsOption(QStringLiteral("seeds"),
                                   QStringLiteral("Seeds of the odd data, comma-separated."),
                                   QStringLiteral("LIST"), QStringLiteral("1,2,4"));
    QCommandLineOption seedOption(QStringLiteral("seed"),
                                  QStringLiteral("Sweep one seed in this process."),
                                  QStringLiteral("N"));
    QCommandLineOption findingsOption(QStringLiteral("findings"),
                                      QStringLiteral("Append the findings to this Markdown file."),
                                      QStringLiteral("FILE"));
    QCommandLineOption
        allowOption(QStringLiteral("allow"),
                    QStringLiteral(
                        "Findings known and not yet fixed (KIND PAGE-GLOB WIDGET-GLOB per line): "
                        "reported, but they do not fail the run."),
                    QStringLiteral("FILE"));
    QCommandLineOption channelsOption(QStringLiteral("channels"),
                                      QStringLiteral("Channels of the sample tenant."),
                                      QStringLiteral("N"), QStringLiteral("24"));
    parser.addOptions({seedsOption, seedOption, findingsOption, allowOption, channelsOption});
    parser.process(application);

    if (!parser.isSet(seedOption)) {
        QList<quint64> seeds;
        for (const QString &text :
             parser.value(seedsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            seeds.append(text.trimmed().toULongLong(&ok));
            if (!ok) {
                std::fprintf(stderr, "corvane-sweep: --seeds needs numbers\n");
                return 2;
            }
        }
        return runSeeds(seeds, parser.value(findingsOption), parser.value(allowOption),
                        {QStringLiteral("--channels"), parser.value(channelsOption),
                         QStringLiteral("-platform"), QGuiApplication::platformName()});
    }

    // Browser openers of the pages find a stand-in that opens nothing.
    QTemporaryDir bin;
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    if (opener.open(QIODevice::WriteOnly)) {
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    corvane::devserver::DevServerOptions options;
    options.port = 0;
    options.channels = parser.value(channelsOption).toInt();
    options.oddData = parser.value(seedOption).toULongLong();
    options.askChunkDelayMs = 5;
    corvane::devserver::DevServer server(options);
    const int port = server.start();
    Sweep sweep(*options.oddData, port);
    const int result = sweep.run();
    server.stop();
    return result;
}
