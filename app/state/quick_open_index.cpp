#include "state/quick_open_index.h"

#include "state/search_fold.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace corvane::state {

namespace {

using Match = QuickOpenResult::Match;

constexpr int kExact = int(Match::Exact);
constexpr int kPrefix = int(Match::Prefix);
constexpr int kWordStart = int(Match::WordStart);
constexpr int kAnywhere = int(Match::Anywhere);
constexpr int kMatches = kAnywhere + 1;
// A shown detail no longer than a row could ever show.
constexpr qsizetype kMaxDetail = 200;

QString foldedCapped(const std::string &text)
{
    // Folding a 10,000-character subject to keep 160 would waste the time the cap saves.
    const QString capped = QString::fromUtf8(text.data(),
                                             qsizetype(std::min<size_t>(
                                                 text.size(), 4 * QuickOpenIndex::kMaxFolded)));
    return foldForSearch(capped).left(QuickOpenIndex::kMaxFolded);
}

// The best match of `needle` in `hay` no worse than `worst`, or -1.
int matchIn(QStringView hay, QStringView needle, int worst)
{
    qsizetype at = hay.indexOf(needle);
    if (at < 0)
        return -1;
    if (at == 0)
        return kPrefix;
    if (worst < kWordStart)
        return -1;
    for (; at > 0; at = hay.indexOf(needle, at + 1)) {
        if (!hay[at - 1].isLetterOrNumber())
            return kWordStart;
    }
    return worst >= kAnywhere ? kAnywhere : -1;
}

int better(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

} // namespace

void QuickOpenIndex::setSections(const QList<std::pair<Section, QString>> &sections)
{
    _sections.clear();
    _sections.reserve(size_t(sections.size()));
    for (const auto &[section, label] : sections) {
        Item item{Kind::Section};
        item.section = section;
        item.name = foldForSearch(label);
        item.key = AppLink::sectionLinkName(section);
        item.title = label;
        item.detail = QStringLiteral("Section");
        _sections.push_back(std::move(item));
    }
}

void QuickOpenIndex::setChannels(const api::SharedList<care::Channel> &channels)
{
    _channels.clear();
    _channels.reserve(size_t(channels.size()));
    QSet<QString> seen;
    for (const api::Shared<care::Channel> &channel : channels) {
        QString id = QString::fromStdString(channel->id());
        if (!AppLink::channel(id) || seen.contains(id))
            continue; // nothing could open it, or it is listed already (the first one opens)
        seen.insert(id);
        Item item{Kind::Channel};
        item.number = channel->number();
        item.name = foldedCapped(channel->name());
        item.key = QString::number(channel->number());
        item.title = item.key + QStringLiteral("  ")
                     + QString::fromStdString(channel->name()).left(kMaxDetail);
        item.detail = QStringLiteral("Channel");
        item.id = std::move(id);
        _channels.push_back(std::move(item));
    }
    std::stable_sort(_channels.begin(), _channels.end(),
                     [](const Item &a, const Item &b) { return a.number < b.number; });
}

void QuickOpenIndex::setTickets(const api::SharedList<care::Ticket> &tickets)
{
    _tickets.clear();
    _tickets.reserve(size_t(tickets.size()));
    QSet<QString> seen;
    for (const api::Shared<care::Ticket> &ticket : tickets) {
        QString id = QString::fromStdString(ticket->id());
        if (!AppLink::ticket(id) || seen.contains(id))
            continue;
        seen.insert(id);
        Item item{Kind::Ticket};
        item.name = foldedCapped(ticket->subject());
        item.key = foldForSearch(id);
        item.title = id;
        const QString subject = QString::fromUtf8(
            ticket->subject().data(),
            qsizetype(std::min<size_t>(ticket->subject().size(), 4 * kMaxDetail)));
        item.detail = subject.isEmpty() ? QStringLiteral("Ticket") : subject.left(kMaxDetail);
        item.id = std::move(id);
        _tickets.push_back(std::move(item));
    }
}

int QuickOpenIndex::matchOf(const Item &item, QStringView folded, int worst)
{
    switch (item.kind) {
    case Kind::Section:
        if (item.key == folded || item.name == folded)
            return kExact;
        return better(matchIn(item.name, folded, worst), matchIn(item.key, folded, worst));
    case Kind::Channel:
        // The mosaic's rule decides which channels match: a number that starts with the text or
        // a name that holds it. The kind of match only orders them.
        if (item.key == folded)
            return kExact;
        if (worst >= kPrefix && item.key.startsWith(folded))
            return kPrefix;
        return matchIn(item.name, folded, worst);
    case Kind::Ticket:
        if (item.key == folded)
            return kExact;
        return better(matchIn(item.key, folded, worst), matchIn(item.name, folded, worst));
    }
    return -1;
}

QuickOpenResult QuickOpenIndex::resultOf(const Item &item, int match)
{
    QuickOpenResult result;
    switch (item.kind) {
    case Kind::Section:
        result.link = AppLink::sectionLink(item.section);
        break;
    case Kind::Channel:
        result.link = {AppLink::Kind::Channel, item.id};
        break;
    case Kind::Ticket:
        result.link = {AppLink::Kind::Ticket, item.id};
        break;
    }
    result.match = Match(match);
    result.title = item.title;
    result.detail = item.detail;
    return result;
}

QList<QuickOpenResult> QuickOpenIndex::find(const QString &typed, int limit) const
{
    QList<QuickOpenResult> out;
    if (limit <= 0)
        return out;
    const QString folded = foldForSearch(typed);
    if (folded.isEmpty()) {
        for (const Item &item : _sections) {
            if (out.size() == limit)
                break;
            out.append(resultOf(item, kExact));
        }
        return out;
    }

    // One bucket per kind of match, each kept in list order and never past `limit`. Once the
    // better buckets hold `limit` results, worse matches cannot get in and are not looked for.
    std::array<std::vector<const Item *>, kMatches> buckets;
    int worst = kAnywhere;
    const auto take = [&](const Item &item) {
        const int match = matchOf(item, folded, worst);
        if (match < 0 || match > worst)
            return;
        auto &bucket = buckets[size_t(match)];
        if (bucket.size() >= size_t(limit))
            return;
        bucket.push_back(&item);
        size_t held = 0;
        for (int m = 0; m <= worst; ++m) {
            held += buckets[size_t(m)].size();
            if (held >= size_t(limit)) {
                worst = m - 1; // a later match of kind m would come after `limit` others
                break;
            }
        }
    };
    for (const auto *list : {&_sections, &_channels, &_tickets}) {
        for (const Item &item : *list) {
            take(item);
            if (worst < 0)
                break;
        }
        if (worst < 0)
            break; // `limit` exact matches: nothing can come before them
    }
    for (int m = 0; m < kMatches; ++m) {
        for (const Item *item : buckets[size_t(m)]) {
            if (out.size() == limit)
                return out;
            out.append(resultOf(*item, m));
        }
    }
    return out;
}

} // namespace corvane::state
