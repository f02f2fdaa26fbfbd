// Links into the app: corvane-network://ticket/T-1002, corvane-network://channel/ch-5 and
// corvane-network://section/news. The desktop hands them to the program (the desktop entry's
// scheme, a second launch, a notification); they come from outside, so they are read strictly.
#pragma once

#include "api/records.h"
#include "state/navigation.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane::state {

struct AppLink {
    enum class Kind { Ticket, Channel, Section };

    static constexpr qsizetype kMaxLength = 256; // the whole link
    static constexpr qsizetype kMaxIdLength = 64;

    Kind kind = Kind::Section;
    QString id;                         // the ticket's or channel's id
    Section section = Section::Mosaic;  // Kind::Section
    std::optional<care::Health> health; // the mosaic's health filter (section links only)

    // The scheme, "corvane-network".
    static QString scheme();
    // The link's parts, or none for anything else: another scheme, a kind or section the app
    // does not know, an id of other characters than letters, digits, "-", "_" and "." or longer
    // than kMaxIdLength, a user, port, query or fragment (except the mosaic's health filter).
    static std::optional<AppLink> parse(QStringView text);
    // None when the id cannot be written in a link (empty, too long, other characters).
    static std::optional<AppLink> ticket(const QString &id);
    static std::optional<AppLink> channel(const QString &id);
    static AppLink sectionLink(Section section, std::optional<care::Health> health = std::nullopt);

    QString toString() const;
    // The section's name in links: the name people see ("connection", "ask").
    static QString sectionLinkName(Section section);

    friend bool operator==(const AppLink &, const AppLink &) = default;
};

// What the person is told when a link cannot be read.
QString unreadableLinkText();

} // namespace corvane::state
