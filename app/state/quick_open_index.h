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
    QString title;  // "News", "103  Sport One", "T-1002  Picture freezes"
    QString detail; // "Section", "Channel", "Ticket"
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
        Section section = Section::Mosaic;
        QString name; // folded (sections only; the others are in the texts below)
        QString key;  // folded (sections only)
        QString id;   // as received (channel, ticket)
        QString title;
        QString detail;
    };
    // The folded texts of one kind of item, end to end in UTF-8, each closed by a zero byte: one
    // search over the whole finds every item holding the typed text (UTF-8 never matches in the
    // middle of a character).
    struct Texts {
        QByteArray bytes;
        std::vector<qsizetype> starts; // where each item's text starts
        void add(const QString &folded);
    };
    // Which texts of a kind count how.
    enum class Rule : quint8 {
        Full,      // exact when whole (ids), then prefix, word start, anywhere
        NameOnly,  // prefix, word start, anywhere; never exact (names, subjects)
        PrefixOnly // exact when whole, else only a prefix counts (channel numbers)
    };

    static int sectionMatch(const Item &item, QStringView folded);
    // Lowers `best[i]` to the best match of `needle` in item i's text.
    static void scan(const Texts &texts, const QByteArray &needle, Rule rule,
                     std::vector<qint8> &best);
    static QuickOpenResult resultOf(const Item &item, int match);

    // In the order results are given within one kind of match.
    std::vector<Item> _sections;
    std::vector<Item> _channels;
    std::vector<Item> _tickets;
    Texts _channelNames;
    Texts _channelNumbers;
    Texts _ticketSubjects;
    Texts _ticketIds;
};

} // namespace corvane::state
