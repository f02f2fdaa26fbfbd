/*
 * Builds a fixed set of legend entries from one table, each a painted sample next to a caption,
 * and lets the owner hide or rename an entry by its id. The constructor creates the entries once
 * and stores them in a hash; both setters look them up there, and an id that is not in the table
 * changes nothing. The two averages start with empty captions, so their owner has to set the text.
 */
#include "ui/insight/activations_legend.h"

#include "controls/corvane_label.h"
#include "theme/corvane_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/insight/insight_layout.h"

#include <QHBoxLayout>
#include <QPainter>

namespace corvane::ui {

namespace {

enum class SampleKind { Line, Block, Dashed };

// The coloured sample in front of a legend entry.
class LegendSample : public QWidget {
public:
    LegendSample(SampleKind kind, CorvaneRole role)
        : _kind(kind)
        , _role(role)
    {
        setFixedSize(18, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at each paint, so a repaint after a change of theme is enough to
        // recolour the sample.
        const QColor color = CorvaneTheme::of(this).role(_role);
        QPainter p(this);
        switch (_kind) {
        case SampleKind::Line:
            p.fillRect(QRectF(0, 4, 18, 2), color);
            break;
        case SampleKind::Block:
            p.fillRect(QRectF(0, 0, 12, 10), withOpacity(color, 0.75));
            break;
        case SampleKind::Dashed:
            // Dashes 4 wide start at 0, 6 and 12, so the pattern ends at 16, inside the 18 wide
            // widget.
            for (int i = 0; i < 3; ++i)
                p.fillRect(QRectF(i * 6, 4, 4, 2), color);
            break;
        }
    }

private:
    SampleKind _kind;
    CorvaneRole _role;
};

struct Entry {
    const char *id;
    SampleKind kind;
    CorvaneRole role;
    const char *text; // the averages' texts name their window, set later
};

// The ids are the keys that setEntryVisible and setEntryText expect, and the entries are added in
// this order.
constexpr Entry kEntries[] = {
    {"active", SampleKind::Line, CorvaneRole::Accent, "Active homes"},
    {"new", SampleKind::Block, CorvaneRole::Success, "New homes"},
    {"left", SampleKind::Block, CorvaneRole::Danger, "Homes that left"},
    {"new-average", SampleKind::Line, CorvaneRole::Success, ""},
    {"left-average", SampleKind::Line, CorvaneRole::Danger, ""},
    {"projection", SampleKind::Dashed, CorvaneRole::Warning, "Projection (not measured)"},
};

} // namespace

ActivationsLegend::ActivationsLegend(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("act-legend"));
    auto *flow = new FlowLayout(18, 6, this);
    for (const Entry &e : kEntries) {
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("legend-") + QLatin1String(e.id));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new LegendSample(e.kind, e.role));
        row->addWidget(insightLabel(QString::fromUtf8(e.text), CorvaneTextStyle::Caption));
        flow->addWidget(entry);
        _entries.insert(QLatin1String(e.id), entry);
    }
}

void ActivationsLegend::setEntryVisible(const QString &id, bool visible)
{
    if (QWidget *entry = _entries.value(id))
        entry->setVisible(visible);
}

void ActivationsLegend::setEntryText(const QString &id, const QString &text)
{
    // The sample is not a CorvaneLabel, so the search by type finds the caption.
    if (QWidget *entry = _entries.value(id))
        entry->findChild<CorvaneLabel *>()->setText(text);
}

} // namespace corvane::ui
