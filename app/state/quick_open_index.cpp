/*
 * Ranks sections, channels and tickets against typed text by substring search. Each setter
 * rebuilds its own kind from scratch, so they may be called in any order. For channels and tickets
 * it fills item lists and joined search texts in step: entry i of each text belongs to item i.
 * find() folds the typed text, scans the joined texts into one best match per item, then sorts the
 * items into buckets by match and reads these out best first.
 */
#include "state/quick_open_index.h"

#include "state/search_fold.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane::state {

namespace {

using Match = QuickOpenResult::Match;

// Smaller is better, and the values double as bucket indexes in find(); -1 stands for no match
// throughout.
constexpr int kExact = int(Match::Exact);
constexpr int kPrefix = int(Match::Prefix);
constexpr int kWordStart = int(Match::WordStart);
constexpr int kAnywhere = int(Match::Anywhere);
constexpr int kMatches = kAnywhere + 1;
// A shown detail no longer than a row could ever show.
constexpr qsizetype kMaxDetail = 200;

// A character takes at most 4 bytes in UTF-8, so 4 * cap bytes are enough for cap characters. The
// result can be longer than cap: with 160, a long ASCII text gives 640 characters, so a caller
// that needs the exact limit cuts again.
QString cappedText(const std::string &text, qsizetype cap)
{
    // Converting a 10,000-character subject to keep 160 would waste the time the cap saves.
    return QString::fromUtf8(text.data(), qsizetype(std::min<size_t>(text.size(), size_t(4 * cap))));
}

QString foldedCapped(const std::string &text)
{
    // Cut after folding, so the limit holds for the text that is actually searched.
    return foldForSearch(cappedText(text, QuickOpenIndex::kMaxFolded))
        .left(QuickOpenIndex::kMaxFolded);
}

// The best match of `needle` in `hay` (sections), or -1.
int matchIn(QStringView hay, QStringView needle)
{
    // The first hit may lie inside a word while a later one starts a word, so the loop tries them
    // all: "port" in "airport port" is found at 3, after a letter, then at 8, after a space, which
    // makes it a word start.
    qsizetype at = hay.indexOf(needle);
    if (at < 0)
        return -1;
    if (at == 0)
        return kPrefix;
    for (; at > 0; at = hay.indexOf(needle, at + 1)) {
        if (!hay[at - 1].isLetterOrNumber())
            return kWordStart;
    }
    return kAnywhere;
}

// A plain minimum would let -1, no match, win over a real one.
int better(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

// Whether the character before `at` (within an item starting at `start`) ends a word.
bool wordStartsAt(const char *bytes, qsizetype start, qsizetype at)
{
    // `at` must lie past `start`; otherwise this byte would be the zero closing the text before,
    // or lie outside the buffer.
    const auto previous = static_cast<unsigned char>(bytes[at - 1]);
    if (previous < 0x80) {
        const bool letterOrDigit = (previous >= 'a' && previous <= 'z')
                                   || (previous >= 'A' && previous <= 'Z')
                                   || (previous >= '0' && previous <= '9');
        return !letterOrDigit;
    }
    // Continuation bytes have the form 10xxxxxx. For "é" (C3 A9) the byte before `at` is A9, so
    // one step back reaches C3 and the whole character is decoded.
    qsizetype lead = at - 1; // back to the first byte of that character
    while (lead > start && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    const QList<uint> character = QString::fromUtf8(bytes + lead, at - lead).toUcs4();
    return character.isEmpty() || !QChar::isLetterOrNumber(char32_t(character.first()));
}

} // namespace

void QuickOpenIndex::Texts::add(const QString &folded)
{
    // Taken before the bytes grow: adding "ab" and then "c" gives the starts 0 and 3 and a total
    // size of 5.
    starts.push_back(bytes.size());
    QByteArray utf8 = folded.toUtf8();
    utf8.replace('\0', ' '); // the zero byte closes each text
    bytes += utf8;
    bytes += '\0';
}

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
    // By number, the first of a repeated id only (it is the one the portal finds).
    std::vector<const care::Channel *> kept;
    kept.reserve(size_t(channels.size()));
    QSet<QString> seen;
    for (const api::Shared<care::Channel> &channel : channels) {
        const QString id = QString::fromStdString(channel->id());
        if (!AppLink::channel(id) || seen.contains(id))
            continue; // nothing could open it, or it is listed already
        seen.insert(id);
        kept.push_back(channel.get());
    }
    // Stable, so channels with the same number keep the order of the incoming list.
    std::stable_sort(kept.begin(), kept.end(), [](const care::Channel *a, const care::Channel *b) {
        return a->number() < b->number();
    });

    _channels.clear();
    _channels.reserve(kept.size());
    _channelNames = {};
    _channelNumbers = {};
    // Item, name and number are added together in each round; skipping one of them would shift
    // every later match onto the wrong channel.
    for (const care::Channel *channel : kept) {
        Item item{Kind::Channel};
        const QString number = QString::number(channel->number());
        item.id = QString::fromStdString(channel->id());
        item.title = number + QStringLiteral("  ") + cappedText(channel->name(), kMaxDetail);
        item.detail = QStringLiteral("Channel");
        _channels.push_back(std::move(item));
        _channelNames.add(foldedCapped(channel->name()));
        _channelNumbers.add(number);
    }
}

void QuickOpenIndex::setTickets(const api::SharedList<care::Ticket> &tickets)
{
    _tickets.clear();
    _tickets.reserve(size_t(tickets.size()));
    _ticketSubjects = {};
    _ticketIds = {};
    QSet<QString> seen;
    for (const api::Shared<care::Ticket> &ticket : tickets) {
        QString id = QString::fromStdString(ticket->id());
        if (!AppLink::ticket(id) || seen.contains(id))
            continue;
        seen.insert(id);
        Item item{Kind::Ticket};
        // Cut again because cappedText() limits bytes, not characters.
        const QString subject = cappedText(ticket->subject(), kMaxDetail).left(kMaxDetail);
        item.title = subject.isEmpty() ? id : id + QStringLiteral("  ") + subject;
        item.detail = QStringLiteral("Ticket");
        _ticketSubjects.add(foldedCapped(ticket->subject()));
        _ticketIds.add(foldForSearch(id));
        // Moved only now, since the title and the folded id above are made from it.
        item.id = std::move(id);
        _tickets.push_back(std::move(item));
    }
}

// Equality is tested first because matchIn() reports a whole match as a mere prefix.
int QuickOpenIndex::sectionMatch(const Item &item, QStringView folded)
{
    if (item.key == folded || item.name == folded)
        return kExact;
    return better(matchIn(item.name, folded), matchIn(item.key, folded));
}

// Hits come in rising order, so `item` only moves forward. The needle must be non-empty and free
// of zero bytes, so that no hit spans two texts; find() sees to both. `best` needs one entry per
// text and keeps what an earlier scan found unless this one does better.
void QuickOpenIndex::scan(const Texts &texts, const QByteArray &needle, Rule rule,
                          std::vector<qint8> &best)
{
    const char *bytes = texts.bytes.constData();
    const qsizetype size = texts.bytes.size();
    const qsizetype items = qsizetype(texts.starts.size());
    const auto startOf = [&](qsizetype item) {
        return item < items ? texts.starts[size_t(item)] : size;
    };
    qsizetype item = 0;
    qsizetype from = 0;
    while (from < size) {
        const void *hit = memmem(bytes + from, size_t(size - from), needle.constData(),
                                 size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype at = static_cast<const char *>(hit) - bytes;
        // Past the last text startOf() gives the total size, which ends this loop. With "news" and
        // "sport one" the starts are 0 and 5; "one" hits at 11, so `item` moves to 1 and stops, as
        // 15 lies beyond the hit.
        while (startOf(item + 1) <= at)
            ++item;
        const qsizetype start = startOf(item);
        int match = -1;
        if (at == start) {
            // Stays within the buffer, as the closing zero follows any hit. In "103", "103" is
            // whole and "10" only a prefix.
            const bool whole = bytes[at + needle.size()] == '\0';
            match = whole && rule != Rule::NameOnly ? kExact : kPrefix;
        } else if (rule != Rule::PrefixOnly) {
            // Under PrefixOnly this is not reached: "03" inside "103" stays -1 and the scan goes
            // on to the next text.
            match = wordStartsAt(bytes, start, at) ? kWordStart : kAnywhere;
        }
        if (match >= 0 && (best[size_t(item)] < 0 || match < best[size_t(item)]))
            best[size_t(item)] = qint8(match);
        // Nothing later in this text can do better than a word start.
        from = match >= 0 && match <= kWordStart ? startOf(item + 1)
               : rule == Rule::PrefixOnly        ? startOf(item + 1)
                                                 : at + 1;
    }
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
    // The cast holds because find() passes only kExact or a bucket index.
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
    QString folded = foldForSearch(typed);
    // A zero character would match the bytes that close the texts. It goes before the empty check,
    // so text made of nothing else lists the sections.
    folded.remove(QChar(0));
    if (folded.isEmpty()) {
        for (const Item &item : _sections) {
            if (out.size() == limit)
                break;
            out.append(resultOf(item, kExact));
        }
        return out;
    }

    // The best match of every channel and ticket, from one search over each kind's texts.
    const QByteArray needle = folded.toUtf8();
    std::vector<qint8> channels(_channels.size(), -1);
    // Both scans write to the same vector, so a channel counts by the better of number and name:
    // for "10", channel 103 named "Top 10" is a prefix match, not a word start.
    scan(_channelNumbers, needle, Rule::PrefixOnly, channels);
    scan(_channelNames, needle, Rule::NameOnly, channels);
    std::vector<qint8> tickets(_tickets.size(), -1);
    scan(_ticketIds, needle, Rule::Full, tickets);
    scan(_ticketSubjects, needle, Rule::NameOnly, tickets);

    // One bucket per kind of match, each in list order and never past `limit`.
    std::array<std::vector<const Item *>, kMatches> buckets;
    // A full bucket can drop further items, since no more than `limit` results are given in all.
    // The pointers stay good because find() leaves the item lists alone.
    const auto take = [&](const Item &item, int match) {
        if (match >= 0 && buckets[size_t(match)].size() < size_t(limit))
            buckets[size_t(match)].push_back(&item);
    };
    // The order of these three loops sets the order within each bucket.
    for (const Item &item : _sections)
        take(item, sectionMatch(item, folded));
    for (size_t i = 0; i < _channels.size(); ++i)
        take(_channels[i], channels[i]);
    for (size_t i = 0; i < _tickets.size(); ++i)
        take(_tickets[i], tickets[i]);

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
