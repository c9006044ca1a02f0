/*
 * Prepares what the category and sort controls show: values, labels, chips and layout numbers. The
 * functions keep no state. The category functions start from readCategories, which brings both
 * input forms to one list on each call, so a result reflects the categories at that moment.
 * Throughout, the empty id stands for all categories.
 */
#include "catalog_toolbar_rules.h"

#include <QAbstractItemModel>

#include "screen_rules.h"

namespace {

constexpr int kQuickChipCategories = 6;

// Role names are the hash's values, not its keys, hence the scan. The result is -1 when no role
// has the name.
int roleOf(const QAbstractItemModel *model, const QByteArray &name)
{
    const QHash<int, QByteArray> roles = model->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        if (it.value() == name)
            return it.key();
    return -1;
}

} // namespace

QList<XtreamCategory> CatalogToolbarRules::readCategories(const QVariant &categories)
{
    QList<XtreamCategory> result;
    // The cast gives null for a variant that holds no model pointer, and the value is then read as
    // a list; one that is no list either gives no categories.
    if (auto *model = qvariant_cast<QAbstractItemModel *>(categories)) {
        const int idRole = roleOf(model, "id");
        const int nameRole = roleOf(model, "name");
        const int rows = model->rowCount();
        result.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0);
            // Both fields are set outright, so a missing name comes out as whatever the model's
            // data converts to, not as the record's default name.
            result.append(
                {model->data(index, idRole).toString(), model->data(index, nameRole).toString()});
        }
        return result;
    }
    const QVariantList list = categories.toList();
    result.reserve(list.size());
    // An entry that isn't a map still takes its place in the list, with an empty id and name.
    for (const QVariant &entry : list) {
        const QVariantMap map = entry.toMap();
        result.append({map.value(QStringLiteral("id")).toString(),
                       map.value(QStringLiteral("name")).toString()});
    }
    return result;
}

// The result is never empty: without categories it still holds the "" entry.
QStringList CatalogToolbarRules::categoryValues(const QVariant &categories)
{
    QStringList values{QString()};
    for (const XtreamCategory &category : readCategories(categories))
        values.append(category.id);
    return values;
}

// An id that has left the list falls back to "", so the answer is always one of categoryValues.
QString CatalogToolbarRules::currentCategoryValue(const QVariant &categories,
                                                  const QString &selectedId)
{
    if (selectedId.isEmpty())
        return QString();
    for (const XtreamCategory &category : readCategories(categories))
        if (category.id == selectedId)
            return selectedId;
    return QString();
}

QString CatalogToolbarRules::categoryLabel(const QVariant &categories, const QString &id)
{
    if (id.isEmpty())
        return QStringLiteral("Tutte le categorie");
    for (const XtreamCategory &category : readCategories(categories))
        if (category.id == id)
            return category.name;
    // With no category of id "42" in the list, the label is "Categoria 42".
    return QStringLiteral("Categoria ") + id;
}

QStringList CatalogToolbarRules::sortModes()
{
    return {QStringLiteral("default"), QStringLiteral("az")};
}

QString CatalogToolbarRules::sortLabel(const QString &mode)
{
    // Every mode other than "az", unknown ones included, gets the default's label.
    return mode == QLatin1String("az") ? QStringLiteral("A-Z") : QStringLiteral("Recenti");
}

// The window width decides the side margin, the gap and the sort width; the top and bottom margins
// are the same in both layouts.
QVariantMap CatalogToolbarRules::toolbarLayout(double windowWidth)
{
    const bool narrow = ScreenRules::isNarrowWindow(windowWidth);
    return {{QStringLiteral("narrow"), narrow},
            {QStringLiteral("sideMargin"), narrow ? 16 : 20},
            {QStringLiteral("topMargin"), 8},
            {QStringLiteral("bottomMargin"), 18},
            {QStringLiteral("gap"), narrow ? 12 : 14},
            {QStringLiteral("sortWidth"), narrow ? -1 : 210}};
}

bool CatalogToolbarRules::showsSort(const QVariant &sortMode, bool hasSortHandler)
{
    // A variant can be valid and still hold null, so both tests are needed.
    return sortMode.isValid() && !sortMode.isNull() && hasSortHandler;
}

QVariantList CatalogToolbarRules::quickChips(const QVariant &categories, const QString &selectedId)
{
    QVariantList chips;
    chips.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Tutte")},
                             {QStringLiteral("id"), QString()},
                             {QStringLiteral("selected"), selectedId.isEmpty()}});
    const QList<XtreamCategory> list = readCategories(categories);
    // Ten categories give seven chips, "Tutte" and the first six. If the eighth is selected, no
    // chip is marked, since "Tutte" is marked only for an empty id.
    for (qsizetype i = 0; i < list.size() && i < kQuickChipCategories; ++i) {
        const XtreamCategory &category = list.at(i);
        chips.append(QVariantMap{{QStringLiteral("label"), category.name},
                                 {QStringLiteral("id"), category.id},
                                 {QStringLiteral("selected"), category.id == selectedId}});
    }
    return chips;
}
