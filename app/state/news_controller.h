// The news section's state: the chosen period and topic, the last list and weekly summary the
// service sent, and the load that keeps them current.
#pragma once

#include "api/care_api.h"
#include "state/one_shot.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::state {

using api::CareApi;
using api::Shared;

enum class NewsTab { Today, Week };

// The topic keys the service knows, with their labels, in the order the chips show them.
const QList<QPair<QString, QString>> &newsTopics();
// The label of a topic key; the key itself when it is not one of newsTopics().
QString newsTopicLabel(const QString &key);

class NewsController : public QObject {
    Q_OBJECT
public:
    // Hands a web address to the browser; the page passes the platform's opener.
    using Opener = std::function<QCoro::Task<>(QString)>;

    explicit NewsController(CareApi *api, Opener opener = {}, QObject *parent = nullptr);

    // The choice the user made; a load is running until it matches the list's.
    NewsTab tab() const { return _tab; }
    const std::optional<QString> &topic() const { return _topic; }

    // The last list received, with the tab and topic that produced it.
    const Shared<care::NewsList> &news() const { return _news; }
    NewsTab newsTab() const { return _newsTab; }
    const std::optional<QString> &newsTopic() const { return _newsTopic; }
    // The last weekly summary received; kept when the tab goes back to today.
    const Shared<care::WeeklySummary> &summary() const { return _summary; }
    // Whether the summary belongs on screen: the list shown is the week's.
    bool summaryShown() const { return _news && _newsTab == NewsTab::Week && _summary; }

    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }
    // Sample data on screen: the list, or the weekly summary while it is shown.
    bool sample() const;

    QCoro::Task<> load();
    void setTab(NewsTab tab);
    void setTopic(std::optional<QString> topic);

    // An http or https address with a host, on an item that is not a sample.
    static bool canOpen(const care::NewsItem &item);
    QCoro::Task<> open(care::NewsItem item);

    void dispose() { _disposed = true; }

signals:
    void changed();

private:
    // One load: what it asked for and what has answered so far.
    struct Pending {
        int generation = 0;
        NewsTab tab = NewsTab::Today;
        std::optional<QString> topic;
        bool wantsSummary = false;
        std::optional<Shared<care::NewsList>> list;
        std::optional<Shared<care::WeeklySummary>> summary;
        OneShot ended; // the load is over: applied, failed, overtaken or its owner gone
    };

    static bool alive(const QPointer<NewsController> &self) { return self && !self->_disposed; }
    // Still here, and `pending` is the newest load and has not ended. Static: `self` may be gone.
    static bool current(const QPointer<NewsController> &self, const Pending &pending);
    void startLoad();
    // Waits for one of the load's two replies and stores it in `slot` (or ends the load).
    template<typename T>
    QCoro::Task<> take(std::shared_ptr<Pending> pending, QCoro::Task<Shared<T>> call,
                       std::optional<Shared<T>> Pending::*slot);
    // Applies the load once both replies are in.
    void settle(std::shared_ptr<Pending> pending);
    void fail(std::shared_ptr<Pending> pending, const api::ApiError &failure);
    static void end(Pending &pending);

    CareApi *_api;
    Opener _opener;
    NewsTab _tab = NewsTab::Today;
    std::optional<QString> _topic;
    Shared<care::NewsList> _news;
    NewsTab _newsTab = NewsTab::Today;
    std::optional<QString> _newsTopic;
    Shared<care::WeeklySummary> _summary;
    std::optional<QString> _error;
    bool _loading = false;
    bool _disposed = false;
    int _generation = 0;
};

} // namespace corvane::state
