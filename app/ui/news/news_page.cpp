/*
 * Shows the news controller's state: a period control and topic chips, the summary of the week and
 * one card per item. Clicks on the controls go to the controller, whose changed signal is
 * connected to refresh(); updateContent() then writes the widgets from that state and not from the
 * click. The page's widgets are built once in the constructor and afterwards filled, shown or
 * hidden, with badges, summary lines and cards reused. The controls are updated each time, the
 * list below them only when its records differ from those shown last.
 */
#include "ui/news/news_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_chip.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_spinner.h"
#include "state/news_controller.h"
#include "state/portal.h"
#include "ui/common/cached_height.h"
#include "ui/common/flow_layout.h"
#include "ui/common/open_in_browser.h"
#include "ui/common/text_format.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace corvane::ui {

using state::NewsTab;

namespace {

constexpr int kSectionGap = 12;
constexpr int kChipGap = 6;
constexpr int kCardGap = 10;
constexpr int kCardLineGap = 6;
constexpr int kSpinnerRadius = 9;
const QMargins kPanelPadding(14, 12, 14, 12);

const QString kDot = QStringLiteral("  ·  ");

// Fixed to US English so that the month does not follow the system's language; the fifth of March
// gives "5 Mar".
QString dayMonth(const QDate &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("d MMM"));
}

// The layout belongs to the widget, which must not have one yet. With no margins of its own, the
// gap between nested columns is just the spacing given.
QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

CorvaneLabel *wrapped(CorvaneTextStyle style, const QString &key = {})
{
    auto *label = new CachedHeight<CorvaneLabel>({}, style);
    label->setWordWrap(true);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

Panel *textPanel(const QString &key, CorvaneLabel *label)
{
    auto *panel = new Panel(label, kPanelPadding);
    panel->setObjectName(key);
    return panel;
}

} // namespace

// ---- NewsCard

NewsCard::NewsCard(QWidget *parent)
    : Panel(new QWidget, kPanelPadding, parent)
    , _title(wrapped(CorvaneTextStyle::BodySemibold))
    , _sample(new CorvaneBadge(QStringLiteral("SAMPLE"), CorvaneTone::Warning))
    , _notReviewed(new CorvaneBadge(QStringLiteral("Not yet reviewed"), CorvaneTone::Neutral))
    , _meta(wrapped(CorvaneTextStyle::Caption))
    , _summary(wrapped(CorvaneTextStyle::Body))
    , _tags(new QWidget)
    , _tagsLayout(new FlowLayout(kChipGap, kChipGap, _tags))
    , _why(wrapped(CorvaneTextStyle::Caption))
    , _open(new CorvaneButton({}, CorvaneButtonKind::Secondary))
{
    auto *layout = column(child(), kCardLineGap);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(_title, 1);
    top->addWidget(_sample, 0, Qt::AlignTop);
    _notReviewed->setObjectName(QStringLiteral("not-reviewed"));
    top->addWidget(_notReviewed, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addWidget(_meta);
    layout->addWidget(_summary);
    _why->setWordWrap(true);
    _tagsLayout->addWidget(_why);
    _open->setCompact(true);
    _tagsLayout->addWidget(_open);
    layout->addWidget(_tags);
    // Reads _item when clicked, not when connected, so a reused card opens the item it shows now;
    // before the first setItem() a click does nothing.
    connect(_open, &QAbstractButton::clicked, this, [this] {
        if (_item)
            emit openRequested(_item);
    });
}

void NewsCard::setItem(api::Shared<care::NewsItem> item, bool canOpen)
{
    // Compares pointers, not contents: for the same record again nothing is rewritten, and canOpen
    // is not looked at. A null item leaves the card as it was.
    if (item == _item || !item)
        return;
    _item = std::move(item);
    const care::NewsItem &n = *_item;
    const QString id = text(n.id());
    setObjectName(QStringLiteral("news-") + id);
    setAccessibleName(text(n.title()));
    _title->setText(text(n.title()));
    _sample->setVisible(n.sample());
    _notReviewed->setVisible(!n.reviewed());
    QString meta = text(n.source());
    if (const auto published = tsTime(n.published_at()))
        meta += kDot + whenText(*published);
    _meta->setText(meta);
    _summary->setText(text(n.summary()));
    _summary->setVisible(!n.summary().empty());

    // One badge per topic, in the item's order, ahead of the why line and the button.
    while (_topics.size() > n.topics_size())
        delete _topics.takeLast();
    // Going from two topics to five takes the two trailing widgets out, appends three badges and
    // puts the two back. Shrinking needs none of this, because a deleted widget leaves its layout
    // by itself.
    if (_topics.size() < n.topics_size()) {
        // New badges go before the why line and the button.
        _tagsLayout->removeWidget(_why);
        _tagsLayout->removeWidget(_open);
        while (_topics.size() < n.topics_size()) {
            auto *badge = new CorvaneBadge({}, CorvaneTone::Accent, _tags);
            _tagsLayout->addWidget(badge);
            _topics.append(badge);
        }
        _tagsLayout->addWidget(_why);
        _tagsLayout->addWidget(_open);
    }
    // Every badge is written, since the reused ones still carry the last item's topics.
    for (int i = 0; i < n.topics_size(); ++i)
        _topics[i]->setText(state::newsTopicLabel(text(n.topics(i))));
    _why->setText(QStringLiteral("Why you see this: ") + text(n.why()));
    _why->setVisible(!n.why().empty());
    _open->setText(QStringLiteral("Read at ") + text(n.source()));
    _open->setObjectName(QStringLiteral("open-") + id);
    _open->setVisible(canOpen);
    // Worked out from the record and not with isVisible(), which is false for children while the
    // page itself is hidden.
    _tags->setVisible(n.topics_size() > 0 || !n.why().empty() || canOpen);
}

// ---- HighlightList

HighlightList::HighlightList(const QString &title, QWidget *parent)
    : QWidget(parent)
    , _lines(new QVBoxLayout)
{
    auto *layout = column(this, 4);
    auto *heading = new CorvaneLabel(title, CorvaneTextStyle::BodySemibold);
    layout->addWidget(heading);
    _lines->setContentsMargins(0, 0, 0, 0);
    _lines->setSpacing(2);
    layout->addLayout(_lines);
}

// Labels are matched to items by position: going from three items to one deletes the last two and
// rewrites the first. The pointers are read only during the call, so the caller's records need not
// outlive it.
void HighlightList::setItems(const QList<const care::NewsItem *> &items)
{
    while (_labels.size() > items.size())
        delete _labels.takeLast();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const care::NewsItem &item = *items[i];
        QString line = text(item.title()) + kDot + text(item.source());
        if (const auto published = tsTime(item.published_at()))
            line += QStringLiteral(", ") + dayMonth(published->date());
        if (i >= _labels.size()) {
            auto *label = wrapped(CorvaneTextStyle::Body);
            label->setRole(CorvaneRole::SecondaryLabel);
            _lines->addWidget(label);
            _labels.append(label);
        }
        _labels[i]->setText(line);
    }
    // Without items the heading goes as well, since it belongs to this widget.
    setVisible(!items.isEmpty());
}

QStringList HighlightList::lines() const
{
    QStringList lines;
    for (const CorvaneLabel *label : _labels)
        lines.append(label->text());
    return lines;
}

// ---- NewsPage

NewsPage::NewsPage(state::Portal *portal, QWidget *parent)
    : SectionPage({QStringLiteral("News"), QStringLiteral("page-news"), true, {}}, parent)
    , _tabs(new CorvaneSegmented({{QStringLiteral("today"), QStringLiteral("Today")},
                                  {QStringLiteral("week"), QStringLiteral("This week")}},
                                 QStringLiteral("today")))
    , _spinner(new CorvaneSpinner(kSpinnerRadius))
    , _sampleBadge(new CorvaneBadge(QStringLiteral("SAMPLE DATA"), CorvaneTone::Warning))
    , _topics(new QWidget)
    , _error(new CorvaneBanner({}, CorvaneTone::Danger))
    , _nothing(new CorvaneEmpty(QStringLiteral("Nothing to show yet.")))
    , _list(new QWidget)
    , _fresh(wrapped(CorvaneTextStyle::Caption, QStringLiteral("news-fresh")))
    , _note(wrapped(CorvaneTextStyle::Secondary, QStringLiteral("news-note")))
    , _digestEmptyText(wrapped(CorvaneTextStyle::Body))
    , _digestHeading(wrapped(CorvaneTextStyle::Headline, QStringLiteral("digest-heading")))
    , _digestSample(new CorvaneBadge(QStringLiteral("SAMPLE"), CorvaneTone::Warning))
    , _digestDraft(new CorvaneBadge(QStringLiteral("Draft"), CorvaneTone::Neutral))
    , _digestText(wrapped(CorvaneTextStyle::Body, QStringLiteral("digest-text")))
    , _top(new HighlightList(QStringLiteral("Top for your region")))
    , _carriage(new HighlightList(QStringLiteral("Carriage changes")))
    , _regulation(new HighlightList(QStringLiteral("Regulation this week")))
    , _allTitle(new SectionTitle(QStringLiteral("Every item this week")))
    , _items(new QWidget)
    , _itemsLayout(column(_items, kCardGap))
    , _cards(_itemsLayout)
    , _itemsEmptyText(wrapped(CorvaneTextStyle::Body))
{
    if (portal) {
        _controller = new state::NewsController(
            portal->api(), [](QString url) { return openInBrowser(std::move(url)); }, this);
    }
    setSubtitle(QStringLiteral("What happened in the market that matters to your network."));
    auto *layout = column(content(), kSectionGap);
    buildBar(layout);
    buildTopics(layout);
    _error->setObjectName(QStringLiteral("news-error"));
    layout->addWidget(_error);
    _nothing->setObjectName(QStringLiteral("news-nothing"));
    layout->addWidget(_nothing);
    buildList(layout);

    connect(_tabs, &CorvaneSegmented::changed, this, [this](const QString &value) {
        if (_controller)
            _controller->setTab(value == u"week" ? NewsTab::Week : NewsTab::Today);
    });
    if (_controller) {
        // Connected before load(), so a change announced during that call is not missed. Both come
        // after the build steps, since _digest, _digestEmpty and _itemsEmpty are set only there.
        connect(_controller, &state::NewsController::changed, this, &NewsPage::refresh);
        _controller->load();
    }
    refresh();
}

void NewsPage::buildBar(QVBoxLayout *layout)
{
    auto *bar = new QWidget;
    auto *barLayout = new FlowLayout(kSectionGap, kSectionGap, bar);
    _tabs->setObjectName(QStringLiteral("news-tab"));
    _tabs->setAccessibleName(QStringLiteral("Period"));
    barLayout->addWidget(_tabs);
    _spinner->setObjectName(QStringLiteral("news-loading"));
    barLayout->addWidget(_spinner);
    _sampleBadge->setObjectName(QStringLiteral("news-sample"));
    barLayout->addWidget(_sampleBadge);
    layout->addWidget(bar);
}

void NewsPage::buildTopics(QVBoxLayout *layout)
{
    _topics->setObjectName(QStringLiteral("news-topics"));
    _topics->setAccessibleName(QStringLiteral("Topics"));
    auto *chips = new FlowLayout(kChipGap, kChipGap, _topics);
    // The key "all" is this page's own: it marks the first chip, and the controller gets an empty
    // topic for it.
    QList<QPair<QString, QString>> choices{{QStringLiteral("all"), QStringLiteral("All")}};
    choices.append(state::newsTopics());
    for (const auto &[key, label] : choices) {
        auto *chip = new CorvaneChip(label, CorvaneChipKind::Topic);
        chip->setObjectName(QStringLiteral("topic-") + key);
        // Kept on the chip so that rebuildTopics() can find the one to check from the controller's
        // topic.
        chip->setProperty("topicKey", key);
        chips->addWidget(chip);
        _chips.append(chip);
        // The handler gets its own copy of the key, as it outlives the loop's binding.
        connect(chip, &QAbstractButton::clicked, this, [this, key = key] {
            if (_controller)
                _controller->setTopic(key == u"all" ? std::nullopt : std::optional<QString>(key));
        });
    }
    layout->addWidget(_topics);
}

void NewsPage::buildList(QVBoxLayout *layout)
{
    auto *list = column(_list, kSectionGap);
    list->addWidget(_fresh);
    list->addWidget(_note);
    // This panel and the digest after it share one place: rebuildDigest() shows one of them or
    // neither.
    _digestEmpty = textPanel(QStringLiteral("digest-empty"), _digestEmptyText);
    list->addWidget(_digestEmpty);
    list->addWidget(buildDigest());
    _allTitle->setObjectName(QStringLiteral("news-all-title"));
    list->addWidget(_allTitle);
    list->addWidget(_items);
    _itemsEmpty = textPanel(QStringLiteral("news-empty"), _itemsEmptyText);
    list->addWidget(_itemsEmpty);
    layout->addWidget(_list);
}

QWidget *NewsPage::buildDigest()
{
    auto *digest = new QWidget;
    auto *digestLayout = column(digest, 10);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(8);
    heading->addWidget(_digestHeading, 1);
    heading->addWidget(_digestSample, 0, Qt::AlignVCenter);
    _digestDraft->setObjectName(QStringLiteral("digest-draft"));
    heading->addWidget(_digestDraft, 0, Qt::AlignVCenter);
    digestLayout->addLayout(heading);
    digestLayout->addWidget(_digestText);
    _top->setObjectName(QStringLiteral("digest-top"));
    _carriage->setObjectName(QStringLiteral("digest-carriage"));
    _regulation->setObjectName(QStringLiteral("digest-regulation"));
    digestLayout->addWidget(_top);
    digestLayout->addWidget(_carriage);
    digestLayout->addWidget(_regulation);
    _digest = new Panel(digest, kPanelPadding);
    _digest->setObjectName(QStringLiteral("digest"));
    _digest->setAccessibleName(QStringLiteral("Summary of the week"));
    return _digest;
}

NewsPage::~NewsPage()
{
    // The controller is a child object, deleted by a base destructor after this page's own members
    // are gone; dispose() is called while they still exist.
    if (_controller)
        _controller->dispose();
}

QString NewsPage::weekHeading(const care::WeeklySummary &summary)
{
    const auto start = tsTime(summary.week_start());
    const auto end = tsTime(summary.week_end());
    if (!start || !end)
        return QStringLiteral("The week");
    // The bounds name days, not moments: read them where the service wrote them.
    const QDate first = start->toUTC().date();
    // A start at midnight UTC on 4 March would read as 3 March at UTC-5. Read in UTC, with an end
    // on 10 March, the heading is "The week of 4 Mar to 10 Mar".
    const QDate last = end->toUTC().date();
    return QStringLiteral("The week of ") + dayMonth(first) + QStringLiteral(" to ")
           + dayMonth(last);
}

// With five sources working and one down the line ends in "5 sources, 1 unavailable."; with none
// down, in "5 sources." Without a time the result is empty, and rebuildList() hides the label.
QString NewsPage::freshnessLine(const care::NewsList &news)
{
    const auto asOf = tsTime(news.as_of());
    if (!asOf)
        return {};
    QString line = QStringLiteral("News as of ") + whenText(*asOf) + QStringLiteral(". ")
                   + QString::number(news.sources_ok()) + QStringLiteral(" sources");
    if (news.sources_down() >= 1)
        line += QStringLiteral(", ") + QString::number(news.sources_down())
                + QStringLiteral(" unavailable");
    return line + QStringLiteral(".");
}

void NewsPage::updateContent()
{
    // Leaves _nothing in view. This return is also what allows rebuildTopics(), rebuildList() and
    // the methods they call to use _controller without a test.
    if (!_controller) {
        _list->hide();
        _error->hide();
        _spinner->hide();
        _sampleBadge->hide();
        return;
    }
    const state::NewsController &c = *_controller;
    _tabs->setSelected(c.tab() == NewsTab::Week ? QStringLiteral("week") : QStringLiteral("today"));
    _spinner->setVisible(c.loading());
    _sampleBadge->setVisible(c.sample());
    rebuildTopics();
    _error->setText(c.error().value_or(QString()));
    _error->setVisible(c.error().has_value());
    // Only while idle with no result at all; news the controller still has during a load stays up
    // beside the spinner.
    _nothing->setVisible(!c.news() && !c.loading() && !c.error());
    _list->setVisible(bool(c.news()));
    rebuildList();
}

void NewsPage::rebuildTopics()
{
    const QString selected = _controller->topic().value_or(QStringLiteral("all"));
    // Checking one chip unchecks the others.
    for (CorvaneChip *chip : std::as_const(_chips)) {
        if (chip->property("topicKey").toString() == selected)
            chip->setChecked(true);
    }
}

void NewsPage::rebuildList()
{
    const state::NewsController &c = *_controller;
    const auto &news = c.news();
    const bool summaryVisible = c.summaryShown();
    // Skips the rewrite when neither record nor the summary's visibility has changed. Anything
    // else read below, such as newsTab(), takes effect only together with one of these, so a new
    // input to the list has to be compared here too.
    if (news == _shownNews && c.summary() == _shownSummary && summaryVisible == _shownSummaryVisible)
        return; // the same records as last time
    // Holding the records, not just their addresses, keeps an old list alive, so a new one cannot
    // land at the same address and pass for it.
    _shownNews = news;
    _shownSummary = c.summary();
    _shownSummaryVisible = summaryVisible;
    // The list is hidden by updateContent() in this case, so its old widgets may stay. The null
    // was recorded above, and the next list will count as new.
    if (!news)
        return;

    const bool hasItems = news->items_size() > 0;
    const QString fresh = freshnessLine(*news);
    _fresh->setText(fresh);
    _fresh->setVisible(!fresh.isEmpty());
    _note->setText(text(news->note()));
    // With items the note stands above them; without, the same text goes into the empty panel
    // below, so it is not shown twice.
    _note->setVisible(!news->note().empty() && hasItems);

    rebuildDigest();

    _allTitle->setVisible(c.newsTab() == NewsTab::Week && hasItems);
    rebuildCards(news);

    _items->setVisible(hasItems);
    _itemsEmptyText->setText(news->note().empty() ? QStringLiteral("No news items for this choice.")
                                                  : text(news->note()));
    _itemsEmpty->setVisible(!hasItems);
}

void NewsPage::rebuildDigest()
{
    const auto &summary = _controller->summary();
    const bool shown = _controller->summaryShown();
    // The summary is read only when shown is true, so summaryShown() must not be true while there
    // is no summary.
    const bool empty = shown && summary->text().empty();
    _digestEmpty->setVisible(empty);
    _digest->setVisible(shown && !empty);
    if (!shown)
        return;
    if (empty) {
        _digestEmptyText->setText(summary->note().empty()
                                      ? QStringLiteral("The summary of the week is not ready.")
                                      : text(summary->note()));
        return;
    }
    _digestHeading->setText(weekHeading(*summary));
    _digestSample->setVisible(summary->sample());
    _digestDraft->setVisible(!summary->reviewed());
    _digestText->setText(text(summary->text()));
    // Collects pointers into the summary without copying its items; setItems() has finished with
    // them before the summary can change.
    const auto items = [](const auto &repeated) {
        QList<const care::NewsItem *> list;
        for (const care::NewsItem &item : repeated)
            list.append(&item);
        return list;
    };
    _top->setItems(items(summary->top()));
    _carriage->setItems(items(summary->carriage()));
    _regulation->setItems(items(summary->regulation()));
}

void NewsPage::rebuildCards(const api::Shared<care::NewsList> &news)
{
    // Cards are reused by item id; only the difference is created or deleted.
    for (const care::NewsItem &item : news->items()) {
        NewsCard *card = _cards.take(text(item.id()), [this] {
            auto *made = new NewsCard(_items);
            connect(made, &NewsCard::openRequested, this,
                    [this](const api::Shared<care::NewsItem> &shown) {
                        if (_controller)
                            _controller->open(*shown);
                    });
            return made;
        });
        // Points at one item but shares ownership of the whole list, so a card keeps its item
        // valid without a copy, even after the controller moves on. An item of a new list has a
        // new address, so a reused card is written again although its id is the same.
        card->setItem(api::Shared<care::NewsItem>(news, &item),
                      state::NewsController::canOpen(item));
    }
    // Has to follow the last take(), since only then is it known which cards were not asked for.
    // Going from items a, b, c to b, c, d makes one card and deletes one.
    _cards.finish();
}

} // namespace corvane::ui
