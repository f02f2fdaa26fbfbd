// The news section: today's or this week's market news, narrowed to a topic, with the weekly
// summary and its highlights on the week tab; each item opens its article in the browser.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/section_page.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneChip;
class CorvaneEmpty;
class CorvaneLabel;
class CorvaneSegmented;
class CorvaneSpinner;
class QVBoxLayout;

namespace corvane::state {
class NewsController;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class FlowLayout;

// One news item: title and badges, source and age, summary, topics, why and "Read at".
class NewsCard : public Panel {
    Q_OBJECT
public:
    explicit NewsCard(QWidget *parent = nullptr);
    // The same record again changes nothing.
    void setItem(api::Shared<care::NewsItem> item, bool canOpen);
    const api::Shared<care::NewsItem> &item() const { return _item; }

signals:
    void openRequested(const api::Shared<care::NewsItem> &item);

private:
    api::Shared<care::NewsItem> _item;
    CorvaneLabel *_title;
    CorvaneBadge *_sample;
    CorvaneBadge *_notReviewed;
    CorvaneLabel *_meta;
    CorvaneLabel *_summary;
    QWidget *_tags;
    FlowLayout *_tagsLayout;
    QList<CorvaneBadge *> _topics;
    CorvaneLabel *_why;
    CorvaneButton *_open;
};

// One highlight list of the weekly summary: a title and one line per item.
class HighlightList : public QWidget {
    Q_OBJECT
public:
    HighlightList(const QString &title, QWidget *parent = nullptr);
    void setItems(const QList<const care::NewsItem *> &items);
    QStringList lines() const;

private:
    QVBoxLayout *_lines;
    QList<CorvaneLabel *> _labels;
};

class NewsPage : public SectionPage {
    Q_OBJECT
public:
    explicit NewsPage(state::Portal *portal, QWidget *parent = nullptr);
    ~NewsPage() override;

    state::NewsController *controller() const { return _controller; }

    // "The week of 3 Mar to 9 Mar": both bounds are calendar days (the end is the last day of
    // the week), read in UTC where the service sets them; "The week" when either is missing.
    static QString weekHeading(const care::WeeklySummary &summary);
    // "News as of 10:42. 12 sources, 1 unavailable."
    static QString freshnessLine(const care::NewsList &news);

protected:
    void updateContent() override;

private:
    void buildBar(QVBoxLayout *layout);
    void buildTopics(QVBoxLayout *layout);
    void buildList(QVBoxLayout *layout);
    QWidget *buildDigest();
    void rebuildList();
    void rebuildCards(const api::Shared<care::NewsList> &news);
    void rebuildDigest();
    void rebuildTopics();

    state::NewsController *_controller = nullptr;

    CorvaneSegmented *_tabs;
    CorvaneSpinner *_spinner;
    CorvaneBadge *_sampleBadge;
    QWidget *_topics;
    QList<CorvaneChip *> _chips;
    CorvaneBanner *_error;
    CorvaneEmpty *_nothing;

    QWidget *_list;
    CorvaneLabel *_fresh;
    CorvaneLabel *_note;
    Panel *_digestEmpty;
    CorvaneLabel *_digestEmptyText;
    Panel *_digest;
    CorvaneLabel *_digestHeading;
    CorvaneBadge *_digestSample;
    CorvaneBadge *_digestDraft;
    CorvaneLabel *_digestText;
    HighlightList *_top;
    HighlightList *_carriage;
    HighlightList *_regulation;
    SectionTitle *_allTitle;
    QWidget *_items;
    QVBoxLayout *_itemsLayout;
    KeyedRows<NewsCard> _cards; // by item id
    Panel *_itemsEmpty;
    CorvaneLabel *_itemsEmptyText;

    // What the list part last showed, to skip work when nothing changed.
    api::Shared<care::NewsList> _shownNews;
    api::Shared<care::WeeklySummary> _shownSummary;
    bool _shownSummaryVisible = false;
};

} // namespace corvane::ui
