/*
 * Keeps one table with a row per section, from which the sidebar, the pages and quick open's
 * labels and symbols are taken. The order of the rows is the order in the sidebar, and the shell
 * calls a row's makePage when that section is to be shown.
 */
#include "ui/shell/sections.h"

#include "ui/assistant/ai_page.h"
#include "ui/connection/status_page.h"
#include "ui/insight/activations_page.h"
#include "ui/insight/analytics_page.h"
#include "ui/lineup/bundles_page.h"
#include "ui/lineup/configuration_page.h"
#include "ui/mosaic/mosaic_page.h"
#include "ui/news/news_page.h"
#include "ui/tickets/tickets_page.h"

namespace corvane::ui {

using state::Navigation;
using state::Portal;
using state::Section;

namespace {

QKeySequence digit(int n)
{
    // Qt's digit keys have consecutive codes, so digit(3) is Key_0 + 3, which is Key_3. This holds
    // for 0 to 9 only.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n));
}

} // namespace

const QList<SectionEntry> &sectionTable()
{
    // The lambdas capture nothing and spell out QWidget * as their result, because only then do
    // they convert to the plain function pointer in SectionEntry.
    static const QList<SectionEntry> table{
        {Section::Mosaic, QStringLiteral("Mosaic"), CorvaneSymbol::Television, digit(1),
         [](Portal *p, Navigation *n) -> QWidget * { return new MosaicPage(p, n); }},
        {Section::Bundles, QStringLiteral("Bundles"), CorvaneSymbol::SquareStack, digit(2),
         [](Portal *p, Navigation *) -> QWidget * { return new BundlesPage(p); }},
        {Section::Analytics, QStringLiteral("Analytics"), CorvaneSymbol::DocMagnifier, digit(3),
         [](Portal *p, Navigation *) -> QWidget * { return new AnalyticsPage(p); }},
        {Section::Activations, QStringLiteral("Activations"), CorvaneSymbol::Person2, digit(4),
         [](Portal *p, Navigation *) -> QWidget * { return new ActivationsPage(p); }},
        {Section::News, QStringLiteral("News"), CorvaneSymbol::InfoCircle, digit(5),
         [](Portal *p, Navigation *) -> QWidget * { return new NewsPage(p); }},
        {Section::Ai, QStringLiteral("Ask"), CorvaneSymbol::Magnifier, digit(6),
         [](Portal *p, Navigation *) -> QWidget * { return new AiPage(p); }},
        {Section::Status, QStringLiteral("Connection"), CorvaneSymbol::CloudUp, digit(7),
         [](Portal *p, Navigation *n) -> QWidget * { return new StatusPage(p, n); }},
        {Section::Tickets, QStringLiteral("Tickets"), CorvaneSymbol::Box, digit(8),
         [](Portal *p, Navigation *n) -> QWidget * { return new TicketsPage(p, n); }},
        {Section::Configuration, QStringLiteral("Configuration"), CorvaneSymbol::LockShield,
         digit(9), [](Portal *p, Navigation *) -> QWidget * { return new ConfigurationPage(p); }},
    };
    return table;
}

// Searches by value, so the enum's order need not match the table's. The reference stays valid, as
// the table is static.
const SectionEntry &sectionEntry(Section section)
{
    for (const SectionEntry &entry : sectionTable())
        if (entry.section == section)
            return entry;
    return sectionTable().front(); // not reached: every Section has its row above
}

} // namespace corvane::ui
