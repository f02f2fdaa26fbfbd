// What quick open finds for the text typed: the sections, every channel (by name or number) and
// every ticket (by id or subject), best matches first. Widget-free, so it is tested and measured
// on its own; the lists are taken once when quick open opens and folded then, so a keystroke
// only compares.
#pragma once

#include "api/records.h"
#include "state/app_link.h"
#include "state/navigation.h"

#include <QList>
#include <QString>

#include <vector>

namespace corvane::state {

struct QuickOpenResult {
    // Best first: an exact number or id, then a name, subject or id that starts with the text,
    // then one with a word that starts with it, then one that holds it anywhere.
    enum class Match { Exact, Prefix, WordStart, Anywhere };

    AppLink link;
    Match match = Match::Anywhere;
    QString title;  // "News", "103  Sport One", "T-1002"
    QString detail; // "Section", "Channel", the ticket's subject
};

class QuickOpenIndex {
public:
    static constexpr int kMaxResults = 20;
    // Names and subjects are compared up to this length: enough to find anything by what a
    // person remembers, and a keystroke stays cheap with texts of any length.
    static constexpr qsizetype kMaxFolded = 160;

    // Sections with the names people see, in sidebar order.
    void setSections(const QList<std::pair<Section, QString>> &sections);
    // Channels by number; a channel or ticket without an id that a link can hold is left out
    // (nothing could open it).
    void setChannels(const api::SharedList<care::Channel> &channels);
    void setTickets(const api::SharedList<care::Ticket> &tickets);

    // At most `limit` results for `typed`; the sections alone for empty text. Within one kind of
    // match: sections, then channels by number, then tickets in the portal's order.
    QList<QuickOpenResult> find(const QString &typed, int limit = kMaxResults) const;

    qsizetype size() const
    {
        return qsizetype(_sections.size() + _channels.size() + _tickets.size());
    }

private:
    enum class Kind : quint8 { Section, Channel, Ticket };
    struct Item {
        Kind kind;
        int number = 0; // channels
        Section section = Section::Mosaic;
        QString name;   // folded: label, channel name or ticket subject
        QString key;    // folded: section link name, channel number or ticket id
        QString id;     // as received (channel, ticket)
        QString title;
        QString detail;
    };

    // The item's match for `folded`, or -1; matches worse than `worst` are not looked for.
    static int matchOf(const Item &item, QStringView folded, int worst);
    static QuickOpenResult resultOf(const Item &item, int match);

    // In the order results are given within one kind of match.
    std::vector<Item> _sections;
    std::vector<Item> _channels;
    std::vector<Item> _tickets;
};

} // namespace corvane::state
