/*
 * Walks the visible widgets under a window, gathers the texts a person or a screen reader would
 * meet, and turns what looks wrong into findings. Texts come from the accessibility tree and from
 * widget properties, each kept with its widget, and are matched against two patterns for broken
 * numbers. The widgets themselves are then looked at for button mnemonics, repeated record keys
 * and overlapping rectangles. Whatever is found passes through one filter that drops repeats of
 * the same kind at the same path. Apart from the compiled patterns, nothing is kept from one call
 * to the next.
 */
#include "sweep_checks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QKeySequence>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

namespace corvane::sweep {

namespace {

// Keys of records in lists: two of them side by side must not name one record.
const QStringList kRecordKeys = {QStringLiteral("row-"),        QStringLiteral("tile-"),
                                 QStringLiteral("news-"),       QStringLiteral("value-"),
                                 QStringLiteral("package-"),    QStringLiteral("reason-"),
                                 QStringLiteral("cfg-row-"),    QStringLiteral("announcement-"),
                                 QStringLiteral("ai-message-"), QStringLiteral("bench-"),
                                 QStringLiteral("topic-"),      QStringLiteral("td-event-")};

// Only the start of the name counts: "row-T-1001" is a record key through "row-", while
// "cfg-row-3" needs its own entry in the list because "row-" is not at its start.
bool isRecordKey(const QString &name)
{
    for (const QString &prefix : kRecordKeys) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

constexpr int kMaxAccessibleChildren = 4000; // a table of 50,000 rows is read in part

// Goes depth first through the accessible children of one widget. The budget is one counter shared
// by the whole recursion, and it counts visited nodes, not texts; each text found is credited to
// the owner, whatever its depth.
void readAccessible(QAccessibleInterface *iface, QWidget *owner, int depth, int &budget,
                    QList<QPair<QWidget *, QString>> &out)
{
    // A null or invalid node costs nothing, as the checks stop before the decrement. The budget is
    // tested before it drops: with 1 left this node is still read, and the 0 left behind ends the
    // loops of the callers.
    if (!iface || !iface->isValid() || budget-- <= 0)
        return;
    // The state is only asked of children; the node at depth 0 is the widget itself, which
    // shownTexts() has already found visible.
    if (iface->state().invisible && depth > 0)
        return;
    for (const auto role :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
        const QString text = iface->text(role);
        if (!text.isEmpty())
            out.append({owner, text});
    }
    if (auto *value = iface->valueInterface())
        out.append({owner, value->currentValue().toString()});
    // A node at depth 4 still gives its own texts, but its children are not visited.
    if (depth > 3)
        return;
    // Children that are widgets are read as widgets of their own.
    const int count = iface->childCount();
    for (int i = 0; i < count && budget > 0; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child || (child->object() && child->object()->isWidgetType()))
            continue;
        readAccessible(child, owner, depth + 1, budget, out);
    }
}

} // namespace

// findChildren() leaves out the widget it is called on, so top is put in front. One text can come
// back several times, for instance as accessible name and as property; check() drops the repeats.
QList<QPair<QWidget *, QString>> shownTexts(QWidget *top)
{
    QList<QPair<QWidget *, QString>> out;
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        // Each widget starts with a full budget, so a huge table cannot use up the share of the
        // widgets after it.
        int budget = kMaxAccessibleChildren;
        readAccessible(QAccessible::queryAccessibleInterface(widget), widget, 0, budget, out);
        for (const char *name :
             {"text", "title", "subtitle", "caption", "placeholderText", "windowTitle"}) {
            // A property the class does not have gives an invalid QVariant, which fails the type
            // test, so the same names can be tried on every widget.
            const QVariant value = widget->property(name);
            if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
                out.append({widget, value.toString()});
        }
        if (!widget->toolTip().isEmpty())
            out.append({widget, widget->toolTip()});
    }
    return out;
}

QString numberNonsense(const QString &text)
{
    static const QRegularExpression
        words(QStringLiteral("(?<![\\p{L}\\p{N}_])(nan|inf|infinity)(?![\\p{L}\\p{N}_])"),
              QRegularExpression::CaseInsensitiveOption
                  | QRegularExpression::UseUnicodePropertiesOption);
    // "-0.05" does not match: after "-0.0" a digit follows, and after the shorter "-0" a separator
    // with a digit. U+2212 is the typographic minus sign.
    static const QRegularExpression
        minusZero(QStringLiteral(
                      "(?<![\\p{L}\\p{N}_.,])[-\\x{2212}]0(?:[.,]0+)?(?![\\p{N}]|[.,]\\p{N})"),
                  QRegularExpression::UseUnicodePropertiesOption);
    for (const auto *pattern : {&words, &minusZero}) {
        const auto match = pattern->match(text);
        if (match.hasMatch()) {
            // The excerpt starts at most 24 characters before the match: a match at 30 shows
            // characters 6 to 65, a match at 10 starts at 0.
            const qsizetype from = qMax<qsizetype>(0, match.capturedStart() - 24);
            return match.captured() + QStringLiteral(" in \"")
                   + text.mid(from, 60).replace(QLatin1Char('\n'), QLatin1Char(' '))
                   + QLatin1Char('"');
        }
    }
    return {};
}

QString keyPath(const QWidget *widget)
{
    QStringList names;
    for (const QObject *at = widget; at && names.size() < 4; at = at->parent()) {
        if (!at->objectName().isEmpty())
            names.append(at->objectName().left(60));
    }
    if (names.isEmpty())
        return QString::fromLatin1(widget->metaObject()->className());
    return names.join(QStringLiteral(" < "));
}

QList<Finding> check(QWidget *top, const QString &page, QWidget *currentPage)
{
    QList<Finding> findings;
    QSet<QString> told;
    // The first detail for a kind and path wins. Unnamed siblings below one named parent share a
    // path, so only the first of them is reported for a kind.
    const auto add = [&](const QString &kind, const QWidget *widget, const QString &detail) {
        const QString where = keyPath(widget);
        if (told.contains(kind + where))
            return;
        told.insert(kind + where);
        findings.append({kind, page, where, detail});
    };

    for (const auto &[widget, text] : shownTexts(top)) {
        const QString nonsense = numberNonsense(text);
        if (!nonsense.isEmpty())
            add(QStringLiteral("number-text"), widget, nonsense);
    }

    // The parent is part of the key, so the same record in two different lists is no duplicate.
    QMap<QPair<const QObject *, QString>, QList<QWidget *>> keyed;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Qt turns "&x" in a button's text into the shortcut Alt+X.
            const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
            if (!mnemonic.isEmpty() && button->shortcut() == mnemonic)
                add(QStringLiteral("mnemonic"), widget,
                    QStringLiteral("text \"%1\" made the shortcut %2")
                        .arg(button->text().left(40), mnemonic.toString()));
        }
        if (isRecordKey(widget->objectName()))
            keyed[{widget->parent(), widget->objectName()}].append(widget);
    }
    // The same record twice among siblings, and rows drawn over each other.
    QMap<const QObject *, QList<QWidget *>> rowsByParent;
    for (auto it = keyed.cbegin(); it != keyed.cend(); ++it) {
        if (it.value().size() > 1)
            add(QStringLiteral("duplicate-key"), it.value().first(),
                QStringLiteral("%1 visible widgets named %2")
                    .arg(it.value().size())
                    .arg(it.key().second.left(60)));
        rowsByParent[it.key().first].append(it.value());
    }
    for (const auto &rows : rowsByParent) {
        // 400 rows already make 79,800 pairs.
        if (rows.size() > 400)
            continue; // a long list is not compared pair by pair
        for (int i = 0; i < rows.size(); ++i) {
            for (int j = i + 1; j < rows.size(); ++j) {
                // The rectangles can be compared because geometry() is relative to the parent,
                // which all rows in one list share. Rows that overlap by 2 pixels or less in
                // either direction pass.
                const QRect overlap = rows[i]->geometry() & rows[j]->geometry();
                if (overlap.width() > 2 && overlap.height() > 2) {
                    add(QStringLiteral("stale-row"), rows[j],
                        QStringLiteral("drawn over %1").arg(rows[i]->objectName().left(60)));
                }
            }
        }
    }
    // A page that is not the current one, still shown in the content column (banners above the
    // page are low; a page fills the column).
    if (currentPage) {
        if (QWidget *content = top->findChild<QWidget *>(QStringLiteral("shell-content"))) {
            // Only direct children are looked at, so a tall widget inside the current page is not
            // taken for another page.
            for (QWidget *other : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (other != currentPage && other->isVisible() && other->height() > 200)
                    add(QStringLiteral("stale-row"), other,
                        QStringLiteral("an earlier page is still shown beside %1")
                            .arg(currentPage->objectName()));
            }
        }
    }
    return findings;
}

} // namespace corvane::sweep
