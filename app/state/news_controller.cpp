/*
 * Loads the news list, and for the week's tab the weekly summary too, and publishes them together.
 * A change of tab or topic starts load(), which hands each request to its own take(); the two
 * share one Pending record. settle() applies that record once it is complete, and fail() ends it
 * at the first error. A generation number lets a newer load overtake older ones, whose late
 * replies are dropped.
 */
#include "state/news_controller.h"

#include <QUrl>

namespace corvane::state {

using api::ApiError;

const QList<QPair<QString, QString>> &newsTopics()
{
    static const QList<QPair<QString, QString>> topics{
        {QStringLiteral("carriage"), QStringLiteral("Carriage")},
        {QStringLiteral("regulation"), QStringLiteral("Regulation")},
        {QStringLiteral("pricing"), QStringLiteral("Pricing")},
        {QStringLiteral("subscribers"), QStringLiteral("Subscribers")},
        {QStringLiteral("technology"), QStringLiteral("Technology")},
        {QStringLiteral("ott"), QStringLiteral("Streaming")},
        {QStringLiteral("piracy"), QStringLiteral("Piracy")},
        {QStringLiteral("tax"), QStringLiteral("Tax")},
        {QStringLiteral("rights"), QStringLiteral("Rights")},
        {QStringLiteral("broadband"), QStringLiteral("Broadband")},
        {QStringLiteral("mergers"), QStringLiteral("Mergers")},
        {QStringLiteral("advertising"), QStringLiteral("Advertising")},
    };
    return topics;
}

QString newsTopicLabel(const QString &key)
{
    for (const auto &[topic, label] : newsTopics()) {
        if (topic == key)
            return label;
    }
    return key;
}

NewsController::NewsController(CareApi *api, Opener opener, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _opener(std::move(opener))
{}

bool NewsController::sample() const
{
    // The list counts whichever tab is chosen, but a summary kept from an earlier week load counts
    // only while it is on screen.
    if (_news && _news->sample())
        return true;
    return summaryShown() && _summary->sample();
}

void NewsController::setTab(NewsTab tab)
{
    if (_tab == tab)
        return;
    _tab = tab;
    startLoad();
}

void NewsController::setTopic(std::optional<QString> topic)
{
    if (_topic == topic)
        return;
    _topic = std::move(topic);
    startLoad();
}

void NewsController::startLoad()
{
    load(); // runs on by itself; it catches its own failures
}

QCoro::Task<> NewsController::load()
{
    // Makes every earlier load stale: if load 1 is still waiting when a topic change starts load
    // 2, _generation is 2 and the replies to load 1 fail current().
    const int generation = ++_generation;
    // Copied before changed() is emitted, since a slot may choose another tab or topic; this
    // load's requests and its record must agree with each other.
    const NewsTab tab = _tab;
    const std::optional<QString> topic = _topic;
    _loading = true;
    _error.reset();
    emit changed();

    auto pending = std::make_shared<Pending>();
    pending->generation = generation;
    pending->tab = tab;
    pending->topic = topic;
    pending->wantsSummary = tab == NewsTab::Week;
    const auto period = tab == NewsTab::Week ? care::NEWS_PERIOD_WEEK : care::NEWS_PERIOD_TODAY;
    QStringList topics;
    if (topic)
        topics.append(*topic);
    // Both start now, and each is taken as it answers: the load ends when both have answered or
    // at the first failure, whose partner's late answer then changes nothing.
    auto list = _api->listNews(period, topics);
    take(pending, std::move(list), &Pending::list);
    if (pending->wantsSummary) {
        auto summary = _api->getWeeklySummary();
        take(pending, std::move(summary), &Pending::summary);
    }
    co_await pending->ended.wait();
}

template<typename T>
QCoro::Task<> NewsController::take(std::shared_ptr<Pending> pending, QCoro::Task<Shared<T>> call,
                                   std::optional<Shared<T>> Pending::*slot)
{
    // The controller can be destroyed while the call is suspended, so members are touched after
    // the wait only once current() has checked this pointer.
    QPointer<NewsController> self(this);
    try {
        auto reply = co_await std::move(call);
        if (!current(self, *pending)) {
            // An overtaken or disposed load stores nothing, but still has to be ended, or the
            // load() waiting on it would never resume.
            end(*pending);
            co_return;
        }
        (*pending).*slot = std::move(reply);
        settle(pending);
    } catch (const std::exception &failure) {
        if (!current(self, *pending)) {
            end(*pending);
            co_return;
        }
        fail(pending, ApiError::from(failure));
    }
}

bool NewsController::current(const QPointer<NewsController> &self, const Pending &pending)
{
    return self && !self->_disposed && pending.generation == self->_generation
           && !pending.ended.done();
}

void NewsController::end(Pending &pending)
{
    pending.ended.complete(); // resumes load(), which touches nothing
}

void NewsController::settle(std::shared_ptr<Pending> pending)
{
    if (!pending->list || (pending->wantsSummary && !pending->summary))
        return; // the other reply is still on its way
    // The list and the choice that produced it change together; fail() relies on this pair to go
    // back to.
    _news = *pending->list;
    _newsTab = pending->tab;
    _newsTopic = pending->topic;
    // A load for today has no summary and leaves the old one in place; summaryShown() hides it
    // because _newsTab is then Today.
    if (pending->summary)
        _summary = *pending->summary;
    _loading = false;
    emit changed();
    end(*pending);
}

void NewsController::fail(std::shared_ptr<Pending> pending, const ApiError &failure)
{
    _error = failure.message;
    // The list on screen keeps the choice that produced it, so the chips never claim a filter
    // the items did not go through.
    if (_news) {
        // With today's list on screen, a failed switch to Week puts _tab back to Today, so
        // choosing Week again differs from _tab and starts a new load. Before any list has
        // arrived, the choice stays as made.
        _tab = _newsTab;
        _topic = _newsTopic;
    }
    _loading = false;
    emit changed();
    end(*pending);
}

bool NewsController::canOpen(const care::NewsItem &item)
{
    if (item.sample())
        return false;
    const QUrl url(QString::fromStdString(item.url()), QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QCoro::Task<> NewsController::open(care::NewsItem item)
{
    // A refused item or a controller without an opener ends quietly, with no error set.
    if (!canOpen(item) || !_opener)
        co_return;
    const QString url = QString::fromStdString(item.url());
    co_await _opener(url);
}

} // namespace corvane::state
