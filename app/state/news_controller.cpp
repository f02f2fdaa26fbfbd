#include "state/news_controller.h"

#include <QUrl>

namespace corvane::state {

using api::ApiError;

namespace {

// A reply, or none after recording the failure (only the first one counts).
template<typename T>
QCoro::Task<std::optional<T>> captured(QCoro::Task<T> call,
                                       std::shared_ptr<std::optional<ApiError>> failure)
{
    try {
        co_return co_await std::move(call);
    } catch (const std::exception &error) {
        if (!*failure)
            *failure = ApiError::from(error);
        co_return std::nullopt;
    }
}

} // namespace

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
    const int generation = ++_generation;
    const NewsTab tab = _tab;
    const std::optional<QString> topic = _topic;
    _loading = true;
    _error.clear();
    emit changed();

    QPointer<NewsController> self(this);
    auto failure = std::make_shared<std::optional<ApiError>>();
    const auto period = tab == NewsTab::Week ? care::NEWS_PERIOD_WEEK : care::NEWS_PERIOD_TODAY;
    QStringList topics;
    if (topic)
        topics.append(*topic);
    // Both start now; the load ends when both have answered.
    auto list = captured(_api->listNews(period, topics), failure);
    std::optional<QCoro::Task<std::optional<Shared<care::WeeklySummary>>>> summary;
    if (tab == NewsTab::Week)
        summary.emplace(captured(_api->getWeeklySummary(), failure));
    auto listReply = co_await std::move(list);
    std::optional<Shared<care::WeeklySummary>> summaryReply;
    if (summary)
        summaryReply = co_await std::move(*summary);
    if (!alive(self) || generation != _generation)
        co_return;

    if (*failure) {
        _error = (*failure)->message;
        // The list on screen keeps the choice that produced it, so the chips never claim a
        // filter the items did not go through.
        if (_news) {
            _tab = _newsTab;
            _topic = _newsTopic;
        }
    } else {
        _news = *listReply;
        _newsTab = tab;
        _newsTopic = topic;
        if (summaryReply)
            _summary = *summaryReply;
    }
    _loading = false;
    emit changed();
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
    if (!canOpen(item) || !_opener)
        co_return;
    const QString url = QString::fromStdString(item.url());
    co_await _opener(url);
}

} // namespace corvane::state
