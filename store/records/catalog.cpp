/*
 * Carries price list articles between database rows and domain objects in two stages. A row is
 * first read into a record, where a value of the wrong kind fails while enumerations and measure
 * lines stay plain text; turning the record into an item then parses those texts. Saving runs the
 * same stages backwards, whereas catalogues are only read. The column names are spelled out
 * separately in the list, the reader and the writer, so a new column has to be added to all three.
 */
#include "store/records/catalog.h"

#include "store/records/record_format.h"

namespace qd {

CatalogItem CatalogItem::copyWith(const Changes& c) const
{
    // Starting from a full copy carries over the fields that Changes has no member for. An empty
    // text or a 0 counts as given: with a unitPrice of 12.5, a change of 0 gives 0, and an absent
    // one leaves 12.5.
    CatalogItem copy = *this;
    copy.name = c.name.value_or(name);
    copy.description = c.description.value_or(description);
    copy.unitPrice = c.unitPrice.value_or(unitPrice);
    copy.unitType = c.unitType.value_or(unitType);
    copy.category = c.category.value_or(category);
    copy.catalogId = c.catalogId.value_or(catalogId);
    copy.itemNotes = c.itemNotes.value_or(itemNotes);
    return copy;
}

const QStringList& CatalogItemRecord::columns()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const QStringList columns{
        QStringLiteral("item_id"),          QStringLiteral("catalog_id"),
        QStringLiteral("item_name"),        QStringLiteral("description"),
        QStringLiteral("unit_price"),       QStringLiteral("unit_type"),
        QStringLiteral("item_category"),    QStringLiteral("labor_percent"),
        QStringLiteral("material_percent"), QStringLiteral("equipment_percent"),
        QStringLiteral("overhead_percent"), QStringLiteral("rental_type"),
        QStringLiteral("is_safety"),        QStringLiteral("measure_lines"),
        QStringLiteral("item_notes"),
    };
    return columns;
}

CatalogItemRecord CatalogItemRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("price_list_items"));
    CatalogItemRecord rec;
    rec.itemId = r.requiredText(QStringLiteral("item_id"));
    rec.catalogId = r.text(QStringLiteral("catalog_id"));
    rec.itemName = r.text(QStringLiteral("item_name"));
    rec.description = r.text(QStringLiteral("description"));
    rec.unitPrice = r.real(QStringLiteral("unit_price"));
    // The text defaults go through the parsers in toItem like stored values do. "m2" and "none"
    // lead to the same values a new CatalogItem starts with.
    rec.unitType = r.text(QStringLiteral("unit_type"), QStringLiteral("m2"));
    rec.itemCategory = r.text(QStringLiteral("item_category"), QStringLiteral("other"));
    rec.laborPercent = r.real(QStringLiteral("labor_percent"));
    rec.materialPercent = r.real(QStringLiteral("material_percent"));
    rec.equipmentPercent = r.real(QStringLiteral("equipment_percent"));
    rec.overheadPercent = r.real(QStringLiteral("overhead_percent"));
    rec.rentalType = r.text(QStringLiteral("rental_type"), QStringLiteral("none"));
    rec.isSafety = r.flag(QStringLiteral("is_safety"));
    rec.measureLines = r.text(QStringLiteral("measure_lines"));
    rec.itemNotes = r.text(QStringLiteral("item_notes"));
    return rec;
}

CatalogItem CatalogItemRecord::toItem() const
{
    CatalogItem item;
    item.id = itemId;
    item.name = itemName;
    item.description = description;
    item.unitPrice = unitPrice;
    item.unitType = parseUnitType(unitType);
    // This step cannot be undone: a row with "other" becomes elencoPrezzi, and fromDomain then
    // stores that category's key, so loading and saving an article changes the text.
    item.category = parseItemCategory(itemCategory);
    item.catalogId = catalogId;
    item.laborPercent = laborPercent;
    item.materialPercent = materialPercent;
    item.equipmentPercent = equipmentPercent;
    item.overheadPercent = overheadPercent;
    item.rentalType = parseRentalType(rentalType);
    item.isSafety = isSafety;
    // Unreadable text gives an empty list here rather than an error, and saving that item
    // afterwards stores ''.
    item.measureLines = parseMeasureLinesJson(measureLines);
    item.itemNotes = itemNotes;
    return item;
}

CatalogItemRecord CatalogItemRecord::fromDomain(const CatalogItem& item)
{
    // A member left out of these assignments would be stored with the record's initial value, such
    // as 0 for a percentage, without any error.
    CatalogItemRecord rec;
    rec.itemId = item.id;
    rec.catalogId = item.catalogId;
    rec.itemName = item.name;
    rec.description = item.description;
    rec.unitPrice = item.unitPrice;
    rec.unitType = storedKey(item.unitType);
    rec.itemCategory = storedKey(item.category);
    rec.laborPercent = item.laborPercent;
    rec.materialPercent = item.materialPercent;
    rec.equipmentPercent = item.equipmentPercent;
    rec.overheadPercent = item.overheadPercent;
    rec.rentalType = storedKey(item.rentalType);
    rec.isSafety = item.isSafety;
    rec.measureLines = encodeMeasureLines(item.measureLines);
    rec.itemNotes = item.itemNotes;
    return rec;
}

sql::Row CatalogItemRecord::toMap() const
{
    // The keys must match those in fromMap: apart from item_id, a misspelt one would not fail on
    // reading but give the column's default. The flag is cast to qint64 so that the row holds an
    // integer.
    return {{QStringLiteral("item_id"), itemId},
            {QStringLiteral("catalog_id"), catalogId},
            {QStringLiteral("item_name"), itemName},
            {QStringLiteral("description"), description},
            {QStringLiteral("unit_price"), unitPrice},
            {QStringLiteral("unit_type"), unitType},
            {QStringLiteral("item_category"), itemCategory},
            {QStringLiteral("labor_percent"), laborPercent},
            {QStringLiteral("material_percent"), materialPercent},
            {QStringLiteral("equipment_percent"), equipmentPercent},
            {QStringLiteral("overhead_percent"), overheadPercent},
            {QStringLiteral("rental_type"), rentalType},
            {QStringLiteral("is_safety"), qint64(isSafety ? 1 : 0)},
            {QStringLiteral("measure_lines"), measureLines},
            {QStringLiteral("item_notes"), itemNotes}};
}

CatalogRecord CatalogRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("item_catalogs"));
    CatalogRecord rec;
    rec.catalogId = r.requiredText(QStringLiteral("catalog_id"));
    rec.catalogName = r.text(QStringLiteral("catalog_name"));
    rec.catalogDescription = r.text(QStringLiteral("catalog_description"));
    rec.isPreloaded = r.integer(QStringLiteral("is_preloaded"));
    rec.createdAt = r.text(QStringLiteral("created_at"));
    rec.updatedAt = r.text(QStringLiteral("updated_at"));
    return rec;
}

Catalog CatalogRecord::toCatalog() const
{
    // Filled by position, id before name. Both are QString, so swapping them or reordering the
    // members of Catalog would still compile.
    return {catalogId, catalogName};
}

} // namespace qd
