#pragma once

#include "api/records.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace corvane::state {

// The sections of the main window, in sidebar order.
enum class Section {
    Mosaic,
    Bundles,
    Analytics,
    Activations,
    News,
    Ai,
    Status,
    Tickets,
    Configuration
};

// The selected section and the deep-link arguments pages pass to each other: a health filter
// for the mosaic and a ticket for the tickets page. One lives as long as the root.
class Navigation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Section section() const { return _section; }
    const std::optional<care::Health> &health() const { return _health; }
    const std::optional<QString> &ticketId() const { return _ticketId; }

    // The mosaic takes `health` (none clears the filter), the tickets page takes `ticketId`;
    // other sections leave both as they are.
    void go(Section section, std::optional<care::Health> health = std::nullopt,
            std::optional<QString> ticketId = std::nullopt);
    void reset();
    void clearHealth();
    // The tickets page takes the ticket once, without anyone being told.
    std::optional<QString> takeTicketId() { return std::exchange(_ticketId, std::nullopt); }

    static QString sectionName(Section section); // "mosaic", "bundles", ... (item ids)

signals:
    void changed();

private:
    Section _section = Section::Mosaic;
    std::optional<care::Health> _health;
    std::optional<QString> _ticketId;
};

} // namespace corvane::state
