/*
 * Puts single pages into scripted states and saves a PNG of each. tourPages makes the folder,
 * shortens the app's delays and runs the scenes one after another. A scene starts its own
 * development session, puts a page in a bare window, drives it by clicks or server changes, lets
 * events run until the state is reached, then grabs the widget. Waits and saves are folded into
 * one bool, so a late state or an unwritten picture makes the result false while the scene carries
 * on; a scene stops early only when something its next steps depend on is absent. The timing
 * factor and the reduced-motion override outlive a scene, so whoever changes them has to put them
 * back.
 */
#include "page_shots.h"

#include "common/drive.h"

#include "fakes/signed_in_session.h"

#include "state/ai_controller.h"
#include "state/navigation.h"
#include "state/news_controller.h"
#include "state/portal.h"
#include "state/ticket_detail_controller.h"
#include "state/timing.h"
#include "ui/assistant/ai_page.h"
#include "ui/connection/report_form.h"
#include "ui/connection/status_page.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/mosaic/mosaic_page.h"
#include "ui/mosaic/mosaic_wall.h"
#include "ui/mosaic/still_view.h"
#include "ui/news/news_page.h"
#include "ui/tickets/ticket_detail.h"
#include "ui/tickets/tickets_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_motion.h"
#include "theme/corvane_theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::DevSession;

namespace {

using corvane::tools::click;
using corvane::tools::runEventsFor;
using corvane::tools::runEventsUntil;

// A window of its own around one page, painted in the theme's palette.
struct PageWindow {
    QWidget window;
    // Adding the content to the layout makes it a child of window, which deletes it in the end.
    // That is why callers create pages with new and never delete them.
    PageWindow(QWidget *content, QSize size)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.setPalette(CorvaneTheme::qtPalette(CorvaneTheme::palette()));
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        runEventsUntil([this] { return window.isVisible(); }, 2000, 50);
    }
    // Looks up a descendant by type and object name together; null when no widget matches both,
    // which callers may have to check.
    template<typename T>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
};

// The empty check matters: all_of is true for an empty list, so without it a grid that has no live
// tiles yet would count as ready and be photographed blank.
bool picturesArrived(const ui::MosaicPage *page)
{
    const auto tiles = page->grid()->liveTiles();
    return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(), [](auto *t) {
        return t->stillView()->hasPicture();
    });
}

// False also for a null widget or one that is in no route, so a wait on this keeps going until the
// route exists and has stopped moving.
bool routeSettled(QWidget *inRoute)
{
    CorvaneRoute *route = inRoute ? CorvaneRoute::of(inRoute) : nullptr;
    return route && !route->isAnimating();
}

// The scenes share nothing but the folder and the suffix. In each of them the session is declared
// before the window, and locals are destroyed in reverse order, so the page goes away while the
// portal it was given still exists. Keep that order in new scenes.
class PageShots {
public:
    PageShots(QString dir, QString suffix)
        : _dir(std::move(dir))
        , _suffix(std::move(suffix))
    {}

    // &= does not short-circuit as && would: the remaining scenes still run after one has failed,
    // and a single failure is enough to make the result false.
    bool run()
    {
        bool ok = mosaic();
        ok &= wall();
        ok &= events();
        ok &= connection();
        ok &= tickets();
        ok &= news();
        ok &= assistant();
        return ok;
    }

private:
    // The page, each kind of tile, the page filtered to channels off air, a channel's sheet and
    // its report, and the report form on its own before and after sending.
    bool mosaic()
    {
        // The channel that is off also has an open ticket; one name carries accents.
        DevSession session(24, 4, [](devserver::PortalData &data) {
            data.channel("ch-6")->set_open_ticket_id("T-1002");
            data.channel("ch-20")->set_name("T\u00e9l\u00e9 Qu\u00e9bec");
        });
        bool ok = runEventsUntil([&session] { return session.portal->loaded(); });
        auto *page = new ui::MosaicPage(session.portal.get(), &session.navigation);
        PageWindow w(page, {1100, 760});
        ok &= runEventsUntil([page] { return picturesArrived(page); });
        ok &= save(w.window, QStringLiteral("mosaic"));
        for (const char *id : {"ch-1", "ch-2", "ch-3", "ch-4", "ch-6"}) {
            auto *tile = page->grid()->tileFor(QLatin1String(id));
            // The tile is grabbed on its own, without the page around it. A missing tile counts as
            // a failure, and && keeps the null pointer from being dereferenced.
            ok &= tile && save(*tile, QStringLiteral("tile-") + QLatin1String(id));
        }
        // The page is filtered through the navigation object it was built with, not by a call on
        // the page itself.
        session.navigation.go(state::Section::Mosaic, care::HEALTH_OFF_AIR);
        runEventsFor(100);
        ok &= save(w.window, QStringLiteral("mosaic-filtered"));
        session.navigation.reset();
        runEventsFor(100);

        page->grid()->reveal(QStringLiteral("ch-3"));
        click(page->grid()->tileFor(QStringLiteral("ch-3")));
        auto *sheet = w.window.findChild<ui::ChannelSheet *>();
        // Without a sheet there is nothing to click or wait for, so the scene ends here and the
        // report form's pictures are not taken either.
        if (!sheet)
            return false;
        // The still is looked up afresh on each try because it may not exist at first. Picture and
        // route are both required, or the shot could show an empty still or a sheet in
        // mid-animation.
        ok &= runEventsUntil([sheet] {
            auto *still = sheet->findChild<ui::StillView *>();
            return still && still->hasPicture() && routeSettled(sheet);
        });
        ok &= save(w.window, QStringLiteral("sheet"));
        click(sheet->findChild<QWidget *>(QStringLiteral("channel-report")));
        ok &= runEventsUntil([sheet] { return routeSettled(sheet); }, 10000, 50);
        ok &= save(w.window, QStringLiteral("sheet-report"));
        click(sheet->findChild<QWidget *>(QStringLiteral("channel-close")));
        // The sheet has closed once the window has no route left.
        ok &= runEventsUntil([&w] { return CorvaneRoute::routesOf(&w.window).isEmpty(); });

        auto *form = new ui::ReportForm(session.portal.get(), nullptr, care::TICKET_TOPIC_CHANNEL,
                                        session.portal->channelById(QStringLiteral("ch-1")));
        PageWindow f(form, {480, 330});
        ok &= save(f.window, QStringLiteral("form"));
        click(f.find<QWidget>(QStringLiteral("report-send")));
        // done() is an optional that stays empty until the form has finished sending; the wait
        // asks only that it holds something, not what.
        ok &= runEventsUntil([form] { return form->done().has_value(); });
        ok &= save(f.window, QStringLiteral("form-done"));
        return ok;
    }

    // The wall of 120 channels over the mosaic's window: its first page with a channel that went off
    // air and one that started having problems while shown (their rings steady: motion reduced for
    // the picture), and one off air on a later page named along the bottom; then the next page.
    bool wall()
    {
        // Every channel starts on air and healthy, so the health changes sent further down are
        // real changes. ch-5 has to be switched off after the loop, which would otherwise switch
        // it on again.
        DevSession session(120, 4, [](devserver::PortalData &data) {
            for (auto &channel : data.channels) {
                channel.set_active(true);
                channel.set_health(care::HEALTH_OK);
            }
            data.channel("ch-5")->set_active(false);
        });
        bool ok = runEventsUntil([&session] { return session.portal->loaded(); });
        auto *page = new ui::MosaicPage(session.portal.get(), &session.navigation);
        PageWindow w(page, {1100, 760});
        // Pages turn after 10 s at the soonest: none turns while photographed.
        const double factor = state::Timing::factor();
        state::Timing::setFactor(1.0);
        CorvaneMotion::setReducedOverride(true);
        auto *wall = new ui::MosaicWall(session.portal.get(), page->selection(), &w.window);
        wall->enter(&w.window);
        // Positions count from 0 in the wall's own order, so idAt(1) is the second channel on the
        // wall and not necessarily ch-1. The index must be below channels().size().
        const auto idAt = [wall](qsizetype index) { return wall->channels().at(index)->id(); };
        const qsizetype perPage = wall->wallLayout().perPage();
        // The wall fills the screen it is on, so how many pages it has depends on the screen.
        if (wall->pageCount() < 2 || wall->channels().size() < 7) {
            qWarning("The wall fits on one page of this screen: no wall shots.");
            wall->leave();
            CorvaneMotion::setReducedOverride(std::nullopt);
            state::Timing::setFactor(factor);
            return false;
        }
        // Aims at the fourth place on the third page, capped at the last channel. With 20 to a
        // page that is index 43, where the third page starts at 40. With 60 to a page and 120
        // channels, 123 is cut to 119, which is on the second page. As there are at least two
        // pages, it is never on the first.
        const qsizetype later = std::min(2 * perPage + 3, wall->channels().size() - 1);
        ok &= session.server.setChannelHealth(idAt(1), care::HEALTH_OFF_AIR, "No signal.");
        ok &= session.server.setChannelHealth(idAt(6), care::HEALTH_DEGRADED, "Breaking up.");
        ok &= session.server.setChannelHealth(idAt(later), care::HEALTH_OFF_AIR, "No signal.");
        // Asks the wall for its tiles on every call, so the same check serves the first page and,
        // after turnTo, the second.
        const auto pictures = [wall] {
            const auto tiles = wall->pageTiles();
            return std::all_of(tiles.begin(), tiles.end(),
                               [](auto *t) { return t->stillView()->hasPicture(); });
        };
        // The changes are made on the server and reach the wall while events run, so each effect
        // is waited for: both alerts, the text in the strip and the pictures.
        ok &= runEventsUntil([&]() -> bool {
            return wall->isAlerting(QString::fromStdString(idAt(1)))
                   && wall->isAlerting(QString::fromStdString(idAt(6)))
                   && !wall->strip()->text().isEmpty() && pictures();
        });
        // Shows the first page whichever one the wait ended on.
        wall->turnTo(0);
        runEventsFor(100);
        ok &= save(*wall, QStringLiteral("wall"));
        wall->turnTo(1);
        ok &= runEventsUntil(pictures);
        runEventsFor(100);
        ok &= save(*wall, QStringLiteral("wall-page2"));
        wall->leave();
        CorvaneMotion::setReducedOverride(std::nullopt);
        state::Timing::setFactor(factor);
        return ok;
    }

    // The mosaic and the connection page after a burst of events, then with the sheet of a
    // channel that went off air open while it gets better.
    bool events()
    {
        DevSession session;
        bool ok = runEventsUntil([&session] { return session.portal->loaded(); });
        auto *both = new QWidget;
        auto *row = new QHBoxLayout(both);
        auto *mosaic = new ui::MosaicPage(session.portal.get(), &session.navigation);
        // Stretch factors 3 and 2 share out the width: of 1600 pixels the mosaic gets roughly 960
        // and the connection page 640.
        row->addWidget(mosaic, 3);
        row->addWidget(new ui::StatusPage(session.portal.get(), &session.navigation), 2);
        PageWindow w(both, {1600, 800});
        // Channels 3, 6, 9 and 12 go off air, and the other eight get problems.
        for (int i = 1; i <= 12; ++i)
            ok &= session.server.setChannelHealth("ch-" + std::to_string(i),
                                                  i % 3 ? care::HEALTH_DEGRADED
                                                        : care::HEALTH_OFF_AIR,
                                                  "Seen by the burst.");
        // ch-3 stands for the whole burst: 3 % 3 is 0, so it is one of those sent off air, and its
        // frame shows that the change has arrived.
        ok &= runEventsUntil([mosaic] {
            auto *tile = mosaic->grid()->tileFor(QStringLiteral("ch-3"));
            return tile && tile->frame() == ui::TileFrame::OffAir && picturesArrived(mosaic);
        });
        ok &= save(w.window, QStringLiteral("events"));
        click(mosaic->grid()->tileFor(QStringLiteral("ch-3")));
        auto *sheet = w.window.findChild<ui::ChannelSheet *>();
        if (!sheet)
            return false;
        // Sent while the sheet is open, so the picture shows the sheet following a live change.
        // The wait compares the badge's exact wording, so rewording that label means changing it
        // here too.
        ok &= session.server.setChannelHealth("ch-3", care::HEALTH_DEGRADED, "Better, not well.");
        ok &= runEventsUntil([sheet] {
            auto *health = sheet->findChild<CorvaneBadge *>(QStringLiteral("channel-health"));
            return health && health->text() == QLatin1String("Having problems")
                   && routeSettled(sheet);
        });
        ok &= save(w.window, QStringLiteral("events-sheet"));
        return ok;
    }

    // The connection while live figures are stale, the certificate runs out soon and maintenance
    // is on; then the report form opened from it.
    bool connection()
    {
        // The options have to be complete before the session is built from them; only the
        // connection states differ from the usual set.
        devserver::DevServerOptions options = DevSession::options(24, 4);
        options.connection = {"stale", "cert-expiring", "maintenance-now"};
        DevSession session(options, {});
        bool ok = runEventsUntil([&session] { return session.portal->loaded(); });
        auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
        PageWindow w(page, {1100, 900});
        runEventsFor(100);
        ok &= save(w.window, QStringLiteral("connection-stale"));
        click(w.find<QWidget>(QStringLiteral("status-report")));
        runEventsFor(300);
        ok &= save(w.window, QStringLiteral("connection-report"));
        return ok;
    }

    // An open ticket's detail, then a resolved one with every ticket listed.
    bool tickets()
    {
        DevSession session;
        bool ok = runEventsUntil([&session] { return session.portal->loaded(); });
        auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
        PageWindow w(page, {1200, 760});
        page->select(QStringLiteral("T-1001"));
        ok &= runEventsUntil(
            [page] { return page->detail() && page->detail()->controller()->ticket(); }, 10000, 100);
        runEventsFor(300); // the detail lays out its history
        ok &= save(w.window, QStringLiteral("tickets"));
        // The list is widened first, since the ticket selected next is a resolved one.
        page->setOpenOnly(false);
        page->select(QStringLiteral("T-1005"));
        ok &= runEventsUntil(
            [page] {
                // The detail may still hold T-1001 from the first picture. Testing only that there
                // is a ticket would end the wait at once, so the id is compared as well.
                return page->detail() && page->detail()->controller()->ticket()
                       && page->detail()->controller()->ticket()->id() == "T-1005";
            },
            10000, 100);
        runEventsFor(300);
        ok &= save(w.window, QStringLiteral("tickets-resolved"));
        return ok;
    }

    // Today's news and the week's, every card as tall as its text.
    bool news()
    {
        DevSession session;
        auto *page = new ui::NewsPage(session.portal.get());
        PageWindow w(page, {1000, 900});
        // Settled means that loading is over and each card has exactly the height its text needs
        // at its present width. With no cards all_of is true, so an empty list of news settles
        // too.
        const auto settled = [page, &w] {
            if (page->controller()->loading())
                return false;
            const auto cards = w.window.findChildren<ui::NewsCard *>();
            return std::all_of(cards.begin(), cards.end(), [](ui::NewsCard *c) {
                return c->height() == c->heightForWidth(c->width());
            });
        };
        bool ok = runEventsUntil(settled, 10000, 100);
        ok &= save(w.window, QStringLiteral("news-today"));
        auto *tabs = w.find<CorvaneSegmented>(QStringLiteral("news-tab"));
        if (!tabs)
            return false;
        // Segments count from 0: the page opens on today's news, and segment 1 is the week's.
        click(tabs->segments().value(1));
        ok &= runEventsUntil(settled, 10000, 100);
        ok &= save(w.window, QStringLiteral("news-week"));
        return ok;
    }

    // The starter questions; then an answer and one interrupted half-way, which uses up the day.
    bool assistant()
    {
        devserver::DevServerOptions options = DevSession::options(24, 4);
        options.askChunkDelayMs = 1;
        // The allowance equals the number of questions asked below, so the last picture shows the
        // assistant with none left.
        options.questionsPerDay = 2;
        DevSession session(options, {});
        auto *page = new ui::AiPage(session.portal.get());
        PageWindow w(page, {1000, 720});
        bool ok = runEventsUntil([page] { return bool(page->controller()->assistant()); });
        page->flush();
        runEventsFor(50);
        ok &= save(w.window, QStringLiteral("ai-starters"));
        // Each question is waited for before the next step, so the second is asked only when the
        // first has ended. Neither outcome goes into ok, as the second is meant to break off.
        corvane::testing::wait(
            page->controller()->ask(QStringLiteral("How many channels do we carry?")));
        corvane::testing::wait(
            page->controller()->ask(QStringLiteral("Please interrupt this one")));
        page->flush();
        runEventsFor(50);
        ok &= save(w.window, QStringLiteral("ai-answers"));
        return ok;
    }

    // Renders the widget and its children into a pixmap, which works for a single tile as well as
    // a whole window. With the folder "out", the suffix "dark" and the name "sheet" the file is
    // out/sheet-dark.png. The three-argument arg() fills all places in one pass, so a percent sign
    // in the folder's name is not taken for a placeholder.
    bool save(QWidget &widget, const QString &name)
    {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(_dir, name, _suffix);
        const bool ok = widget.grab().save(path);
        qInfo().noquote() << (ok ? "wrote" : "FAILED") << path;
        return ok;
    }

    // Has to exist before run(): save() does not create it, and tourPages does so first.
    QString _dir;
    QString _suffix;
};

} // namespace

bool tourPages(const QString &dir, const QString &suffix)
{
    // mkpath also creates missing parents and succeeds if the folder is already there. On failure
    // it returns before the timing factor has been touched.
    if (!QDir().mkpath(dir)) {
        qCritical("Cannot make %s", qUtf8Printable(dir));
        return false;
    }
    // As the tests run them: the live delay and the animations at a hundredth.
    state::Timing::setFactor(0.01);
    const bool ok = PageShots(dir, suffix).run();
    // Back to normal speed for whatever runs next, not to the factor the caller had. The scenes
    // and their sessions are gone by now, so nothing of theirs sees the change.
    state::Timing::setFactor(1.0);
    return ok;
}
