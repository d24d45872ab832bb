/*
 * Stateless helpers that turn stored folders, articles and typed text into what is displayed, and
 * editor answers back into an article. Callers pass in the lists and the currency and get new
 * values back, so nothing is saved here. For the listing, listedArticles decides between articles
 * and folders, and folderCategories supplies the folders in order. For an edit, articleEditorTexts
 * fills the fields and articleFromEditor merges them into the same article, so both must agree on
 * how name and description stand in for each other.
 */
#include "pricing/price_list_logic.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "core/json_writer.h"
#include "core/translations.h"

#include <QUuid>
#include <algorithm>

namespace qd {

bool isSpecialFolder(ItemCategory category)
{
    return category == ItemCategory::elencoPrezzi || itemCategoryPhase(category) == WorkPhase::legacy;
}

QString folderLabel(ItemCategory category, const Translations& t)
{
    if (category == ItemCategory::elencoPrezzi)
        return t.tr(QStringLiteral("unclassified"));
    return itemCategoryTitle(category);
}

bool compareFolders(ItemCategory a, ItemCategory b)
{
    const bool specialA = isSpecialFolder(a);
    const bool specialB = isSpecialFolder(b);
    // When just one of the two is special, the other sorts first whatever their positions. Equal
    // categories fall through and give false, as std::stable_sort requires.
    if (specialA != specialB)
        return !specialA;
    return itemCategoryPosition(a) < itemCategoryPosition(b);
}

QList<ItemCategory> folderCategories(const QList<PriceFolder>& folders, const QList<CatalogItem>& items)
{
    QList<ItemCategory> categories;
    const auto add = [&categories](ItemCategory c) {
        if (!categories.contains(c))
            categories << c;
    };
    for (const PriceFolder& folder : folders)
        add(folder.category);
    for (const CatalogItem& item : items)
        add(item.category);
    std::stable_sort(categories.begin(), categories.end(), compareFolders);
    return categories;
}

int articleCountIn(ItemCategory category, const QList<CatalogItem>& items)
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [category](const CatalogItem& i) { return i.category == category; }));
}

QString articleDragLabel(const CatalogItem& item)
{
    return item.name.isEmpty() ? item.description : item.name;
}

bool articleMatchesSearch(const CatalogItem& item, const QString& search)
{
    const QString needle = search.toLower();
    return item.name.toLower().contains(needle) || item.description.toLower().contains(needle);
}

std::optional<QList<CatalogItem>> listedArticles(const QList<CatalogItem>& items,
                                                 std::optional<ItemCategory> openFolder, const QString& search)
{
    // Trimming only decides whether a search is active. The match uses the raw text, so "tile "
    // finds "tile floor" but not "tile".
    const bool searching = !search.trimmed().isEmpty();
    // No value means show folders, while an empty list means that the folder or search has no
    // articles. Callers must keep the two apart.
    if (!openFolder && !searching)
        return std::nullopt;
    QList<CatalogItem> listed;
    for (const CatalogItem& item : items) {
        if (openFolder && item.category != *openFolder)
            continue;
        if (searching && !articleMatchesSearch(item, search))
            continue;
        listed << item;
    }
    return listed;
}

CatalogItem newArticle(const QString& catalogId, ItemCategory category)
{
    CatalogItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.catalogId = catalogId;
    item.unitType = UnitType::m2;
    item.category = category;
    return item;
}

ArticleEditorTexts articleEditorTexts(const CatalogItem& item, CurrencyType currency)
{
    ArticleEditorTexts texts;
    texts.name = item.name.isEmpty() ? item.description : item.name;
    // Compared with the displayed name, not item.name: an empty name with description "Plaster"
    // gives name "Plaster" and an empty spec, not the same text twice.
    texts.spec = item.description == texts.name ? QString() : item.description;
    texts.price = item.unitPrice > 0 ? formatPriceInput(currency, item.unitPrice) : QString();
    texts.notes = item.itemNotes;
    return texts;
}

CatalogItem articleFromEditor(const CatalogItem& edited, const QString& name, const QString& spec,
                              const QString& priceText, UnitType unit, ItemCategory category,
                              const QString& notes, CurrencyType currency)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedSpec = spec.trimmed();
    // Designated initializers must follow the declaration order of the fields.
    return edited.copyWith({
        .name = trimmedName,
        .description = trimmedSpec.isEmpty() ? trimmedName : trimmedSpec,
        .unitPrice = parseAmount(priceText, currency).value_or(0.0),
        .unitType = unit,
        .category = category,
        .itemNotes = notes.trimmed(),
    });
}

QList<ItemCategory> workCategoryMenuEntries(ItemCategory selected)
{
    QList<ItemCategory> entries;
    for (WorkPhase phase : kPickerWorkPhases)
        entries << itemCategoriesOf(phase);
    entries << ItemCategory::elencoPrezzi;
    // Without this, an article already in a legacy category would not find its own category in the
    // menu.
    if (itemCategoryPhase(selected) == WorkPhase::legacy)
        entries << selected;
    return entries;
}

QString roundTripPrefill(double value, const NumberParser& parse)
{
    // The negated test also turns NaN into an empty text.
    if (!(value > 0))
        return {};
    QString text = jsonRealText(value);
    // An unreadable text compares unequal too, so it also takes the comma form. If "12.345" parses
    // as 12345, the result is "12,345".
    if (parse(text) == value)
        return text;
    // "12.345" reads as a thousands group in some currencies; the decimal
    // comma cannot be mistaken for one.
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString hourlyRateUnitLabel(CurrencyType currency)
{
    switch (currency) {
    case CurrencyType::eur:
        return QStringLiteral("\u20AC");
    case CurrencyType::fcfa:
        return QStringLiteral("FCFA");
    case CurrencyType::usd:
        return QStringLiteral("$");
    }
    return {};
}

} // namespace qd
