/*
 * Reads corvane-network links into AppLink values and writes them back as text. parse cuts the
 * text into kind, id and query and gives up at the first piece that does not fit; toString joins
 * the pieces again. Both use the same constants and health table, so a spelling changed there
 * changes for reading and writing together.
 */
#include "state/app_link.h"

#include <algorithm>
#include <array>

namespace corvane::state {

namespace {

const QString kTicket = QStringLiteral("ticket");
const QString kChannel = QStringLiteral("channel");
const QString kSection = QStringLiteral("section");
const QString kHealthQuery = QStringLiteral("health=");

// Plain ASCII ranges, because QChar::isLetterOrNumber would also accept letters of other scripts.
// Slash, question mark, hash and percent sign are refused, so an id needs no escaping in a link.
bool idCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
           || u == u'-' || u == u'_' || u == u'.';
}

bool linkableId(QStringView id)
{
    // The empty check is needed on its own: all_of is true for an empty range.
    return !id.isEmpty() && id.size() <= AppLink::kMaxIdLength
           && std::all_of(id.begin(), id.end(), idCharacter);
}

struct HealthName {
    care::Health health;
    const char16_t *name;
};
constexpr std::array kHealthNames{HealthName{care::HEALTH_OFF_AIR, u"off-air"},
                                  HealthName{care::HEALTH_DEGRADED, u"degraded"},
                                  HealthName{care::HEALTH_OK, u"working"}};

std::optional<Section> sectionNamed(QStringView name)
{
    // Section's values must run from 0 without gaps and Configuration must stay the last one; a
    // section placed after it would not be found by name.
    for (int i = 0; i <= int(Section::Configuration); ++i) {
        const auto section = Section(i);
        // Both the name people see and the app's own id of the section.
        if (name.compare(AppLink::sectionLinkName(section), Qt::CaseInsensitive) == 0
            || name.compare(Navigation::sectionName(section), Qt::CaseInsensitive) == 0)
            return section;
    }
    return std::nullopt;
}

} // namespace

QString AppLink::scheme()
{
    return QStringLiteral("corvane-network");
}

QString AppLink::sectionLinkName(Section section)
{
    switch (section) {
    case Section::Ai:
        return QStringLiteral("ask");
    case Section::Status:
        return QStringLiteral("connection");
    default:
        return Navigation::sectionName(section);
    }
}

std::optional<AppLink> AppLink::parse(QStringView text)
{
    if (text.size() > kMaxLength)
        return std::nullopt;
    const QString prefix = scheme() + QStringLiteral("://");
    // Schemes and host names are not case-sensitive; ids are.
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    QStringView rest = text.mid(prefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    const QStringView kind = rest.left(slash);
    rest = rest.mid(slash + 1);
    QStringView query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
        if (query.isEmpty())
            return std::nullopt;
    }
    // Runs after the query is cut off, since a question mark is no id character. A second slash or
    // a fragment still in rest fails here, for section names too.
    if (!linkableId(rest))
        return std::nullopt;

    AppLink link;
    if (kind.compare(kTicket, Qt::CaseInsensitive) == 0) {
        link.kind = Kind::Ticket;
        link.id = rest.toString();
    } else if (kind.compare(kChannel, Qt::CaseInsensitive) == 0) {
        link.kind = Kind::Channel;
        link.id = rest.toString();
    } else if (kind.compare(kSection, Qt::CaseInsensitive) == 0) {
        const std::optional<Section> section = sectionNamed(rest);
        if (!section)
            return std::nullopt;
        link.kind = Kind::Section;
        link.section = *section;
    } else {
        return std::nullopt;
    }

    if (!query.isNull()) {
        // Only the mosaic takes a filter: "?health=off-air".
        if (link.kind != Kind::Section || link.section != Section::Mosaic
            || !query.startsWith(kHealthQuery))
            return std::nullopt;
        const QStringView value = query.mid(kHealthQuery.size());
        // The value must match a whole name in the same case: off-air is taken, while Off-Air
        // leaves health empty and the link is refused.
        for (const HealthName &named : kHealthNames) {
            if (value == QStringView(named.name))
                link.health = named.health;
        }
        if (!link.health)
            return std::nullopt;
    }
    return link;
}

std::optional<AppLink> AppLink::ticket(const QString &id)
{
    if (!linkableId(id))
        return std::nullopt;
    return AppLink{Kind::Ticket, id};
}

std::optional<AppLink> AppLink::channel(const QString &id)
{
    if (!linkableId(id))
        return std::nullopt;
    return AppLink{Kind::Channel, id};
}

AppLink AppLink::sectionLink(Section section, std::optional<care::Health> health)
{
    AppLink link;
    link.section = section;
    // A filter for another section is dropped, because parse refuses a health query anywhere but
    // on the mosaic.
    if (section == Section::Mosaic)
        link.health = health;
    return link;
}

QString AppLink::toString() const
{
    const QString start = scheme() + QStringLiteral("://");
    switch (kind) {
    case Kind::Ticket:
        return start + kTicket + QLatin1Char('/') + id;
    case Kind::Channel:
        return start + kChannel + QLatin1Char('/') + id;
    case Kind::Section:
        break;
    }
    QString out = start + kSection + QLatin1Char('/') + sectionLinkName(section);
    for (const HealthName &named : kHealthNames) {
        // An empty health equals no entry, so a link without a filter gets no query.
        if (health == named.health)
            out += QLatin1Char('?') + kHealthQuery + QString::fromUtf16(named.name);
    }
    return out;
}

QString unreadableLinkText()
{
    return QStringLiteral("This link doesn't name a ticket, channel or section the app knows.");
}

} // namespace corvane::state
