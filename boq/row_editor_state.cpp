// What the row editor holds between keystrokes, and the edited row, the
// quantities and the field texts derived from it.

#include "boq/row_editor_state.h"

#include "boq/row_text.h"
#include "core/format.h"

#include <QLocale>

#include <stdexcept>

namespace qd {

// None and 0 give an empty cell. Other values are written with up to four decimals and a decimal
// comma, so 2.5 goes through "2.5000" to "2,5".
QString formatCellNumber(std::optional<double> value)
{
    if (!value || *value == 0)
        return {};
    QString text = fixedDecimalText(*value, 4);
    // Zeros are cut only when there is a decimal point; otherwise a whole "100" would shrink to
    // "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString formatQuantityInput(double value)
{
    return value == 0 ? QString() : formatAmount(value);
}

// Writes the shortest digits that read back as the same double, with a point and no grouping, so
// nothing is rounded as it would be in formatCellNumber.
QString plainNumberText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> parseUserNumber(const QString& text)
{
    // parseDecimal takes a "," before a "." as a grouping mark; a field
    // being entered does not.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // "1,234.5" is refused here, while "1.234,5" still goes on to parseDecimal.
    if (comma >= 0 && point >= 0 && comma < point)
        return std::nullopt;
    return parseDecimal(text);
}

const QList<DensityPreset>& densityPresets()
{
    static const QList<DensityPreset> presets{
        {QStringLiteral("Acier"), 7850},  {QStringLiteral("Béton armé"), 2500},
        {QStringLiteral("Béton"), 2400},  {QStringLiteral("Gravier"), 1700},
        {QStringLiteral("Sable"), 1600},  {QStringLiteral("Eau"), 1000},
    };
    return presets;
}

// Throws on an unknown name, so selectPhase handles the empty name, its "no phase", before calling
// this.
WorkPhase workPhaseByName(const QString& name)
{
    for (WorkPhase p : kWorkPhases) {
        if (valueName(p) == name)
            return p;
    }
    throw std::invalid_argument("No enum value with that name");
}

namespace {

bool isPickerPhase(WorkPhase p)
{
    for (WorkPhase q : kPickerWorkPhases) {
        if (p == q)
            return true;
    }
    return false;
}

QString priceText(CurrencyType currency, double price)
{
    return price > 0 ? formatPriceInput(currency, price) : QString();
}

// A multiplier of 1 shows as a blank field, which matches the readers of the count: they fall back
// to 1 when the text gives no number.
QString countText(double multiplier)
{
    return multiplier == 1 ? QString() : plainNumberText(multiplier);
}

QString manualText(std::optional<double> manual)
{
    return manual && *manual > 0 ? formatQuantityInput(*manual) : QString();
}

std::optional<double> readCell(const QString& text)
{
    return parseDecimal(text.trimmed());
}

} // namespace

// The price starts untouched, so until setPriceText is called buildEditedRow hands back the stored
// price and not the one read from the text.
RowEditorState::RowEditorState(const ComputationRow& row, CurrencyType currency)
    : m_row(row), m_currency(currency)
{
    description = row.description;
    count = countText(row.multiplier);
    length = formatCellNumber(row.length);
    width = formatCellNumber(row.width);
    height = formatCellNumber(row.height);
    price = priceText(currency, row.unitPrice);
    manualQuantity = manualText(row.manualQuantity);
    notes = row.notes;
    density = formatCellNumber(row.calcDensity);
    category = row.category;
    sectionName = row.sectionName;
    unit = row.rowUnitType;
    zoneName = row.rowZoneName;
    calcMode = row.calcMode;
    lineNote = row.lineNote;
    rebuildLineControllers(row.measureLines);
}

// Price edits must come through here: text written to the field directly leaves the flag unset,
// and buildEditedRow would ignore it.
void RowEditorState::setPriceText(const QString& text)
{
    price = text;
    m_priceTouched = true;
}

namespace {

MeasureLine collectLine(const LineTexts& l)
{
    MeasureLine m;
    m.count = readCell(l.count);
    m.length = readCell(l.length);
    m.width = readCell(l.width);
    m.height = readCell(l.height);
    m.label = l.label.trimmed();
    m.calcMode = l.mode;
    m.density = l.density.trimmed().isEmpty() ? std::nullopt : readCell(l.density);
    return m;
}

} // namespace

QList<MeasureLine> RowEditorState::collectMeasureLines() const
{
    QList<MeasureLine> out;
    out.reserve(lines.size());
    for (const LineTexts& l : lines)
        out << collectLine(l);
    return out;
}

void RowEditorState::rebuildLineControllers(const QList<MeasureLine>& measureLines)
{
    lines.clear();
    for (const MeasureLine& m : measureLines) {
        LineTexts t;
        // Unlike the row's own count, a line keeps "none" and 1 apart: none is blank and 1 shows
        // as "1".
        t.count = m.count ? plainNumberText(*m.count) : QString();
        t.length = formatCellNumber(m.length);
        t.width = formatCellNumber(m.width);
        t.height = formatCellNumber(m.height);
        t.label = m.label;
        t.density = formatCellNumber(m.density);
        // A line stored without a mode takes the row's mode here, and collectLine then writes that
        // mode out as the line's own.
        t.mode = m.calcMode.value_or(m_row.calcMode);
        lines << t;
    }
}

ComputationRow RowEditorState::buildEditedRow() const
{
    const std::optional<double> manual =
        manualQuantity.trimmed().isEmpty() ? std::nullopt : parseNumber(manualQuantity);
    const double n = parseNumber(count).value_or(1);

    // Starting from the stored row carries through everything the editor has no text for, such as
    // the id and the billing statement.
    ComputationRow edited = m_row;
    edited.description = description.trimmed();
    edited.category = category;
    edited.multiplier = n;
    // An untouched price keeps its exact stored value, even one that priceText shows as blank. A
    // touched price that cannot be read becomes 0.
    edited.unitPrice = m_priceTouched ? parseAmount(price, m_currency).value_or(0) : m_row.unitPrice;
    edited.sectionName = sectionName;
    edited.rowUnitType = unit;
    edited.rowZoneName = zoneName;
    edited.calcMode = calcMode;
    edited.notes = notes.trimmed();

    const QList<MeasureLine> collected = collectMeasureLines();
    // The manual quantity counts only without measure lines; as soon as one line exists it is
    // passed as none, whatever the text says.
    edited = edited.withDimensions(collected, n, parseNumber(length), parseNumber(width),
                                   parseNumber(height), collected.isEmpty() ? manual : std::nullopt);
    edited.lineNote = lineNote;
    edited.calcDensity = parseNumber(density);
    return edited;
}

double RowEditorState::ownMeasureQuantity() const
{
    return applyCalcMode(calcMode, parseNumber(count).value_or(1), parseNumber(length),
                         parseNumber(width), parseNumber(height), parseNumber(density));
}

double RowEditorState::editorQuantity() const
{
    // Beside measure lines, an own line left blank with a count of 1 adds nothing. A count of 2
    // with blank dimensions is still computed, and so is a blank own line when there are no other
    // lines.
    if (!lines.isEmpty() && length.trimmed().isEmpty() && width.trimmed().isEmpty()
        && height.trimmed().isEmpty() && parseNumber(count).value_or(1) == 1)
        return 0;
    return ownMeasureQuantity();
}

double RowEditorState::lineQuantity(int index) const
{
    if (index < 0 || index >= lines.size())
        return 0;
    return collectLine(lines.at(index)).quantity(calcMode, parseNumber(density));
}

bool RowEditorState::densityColumnShown() const
{
    if (calcMode == CalcMode::weight)
        return true;
    for (const LineTexts& l : lines) {
        if (l.mode == CalcMode::weight)
            return true;
    }
    return false;
}

// A manual quantity replaces the own measure only while there are no lines, the same condition
// buildEditedRow uses.
bool RowEditorState::ownLineDimmed() const
{
    return !manualQuantity.trimmed().isEmpty() && lines.isEmpty();
}

// Takes over only what differs between the last stored row and the new one, so unsaved text in
// other fields survives. An empty `editing` means no field is being edited. Returns true when the
// line texts were rebuilt.
bool RowEditorState::syncFrom(const ComputationRow& next,
                              const std::function<bool(EditorField)>& editing)
{
    const ComputationRow previous = m_row;
    // Replaced before the comparisons, which is why the old row is copied first;
    // rebuildLineControllers also needs the new row's mode.
    m_row = next;
    auto free = [&](EditorField f) { return !editing || !editing(f); };

    if (next.unitPrice != previous.unitPrice && free(EditorField::price)) {
        price = priceText(m_currency, next.unitPrice);
        // The text now mirrors the stored price again. While the price is being edited, both text
        // and flag stay, so the typed price wins.
        m_priceTouched = false;
    }
    if (next.category != previous.category)
        category = next.category;
    if (next.rowUnitType != previous.rowUnitType)
        unit = next.rowUnitType;
    if (next.sectionName != previous.sectionName)
        sectionName = next.sectionName;
    if (next.rowZoneName != previous.rowZoneName)
        zoneName = next.rowZoneName;
    if (next.calcMode != previous.calcMode)
        calcMode = next.calcMode;
    if (next.lineNote != previous.lineNote)
        lineNote = next.lineNote;
    // Compared as numbers, because the card's own edit comes back as a stored row: a typed "2,50"
    // returns as 2.5 and must not be rewritten to "2,5".
    if (next.calcDensity != previous.calcDensity && parseNumber(density) != next.calcDensity)
        density = formatCellNumber(next.calcDensity);
    // Stored text is trimmed, so without the trimmed comparison a trailing space could vanish when
    // the edit comes back.
    if (next.description != previous.description && free(EditorField::description)
        && description.trimmed() != next.description)
        description = next.description;
    if (next.notes != previous.notes && free(EditorField::notes) && notes.trimmed() != next.notes)
        notes = next.notes;
    if (next.multiplier != previous.multiplier && free(EditorField::count))
        count = countText(next.multiplier);
    if (next.length != previous.length && free(EditorField::length))
        length = formatCellNumber(next.length);
    if (next.width != previous.width && free(EditorField::width))
        width = formatCellNumber(next.width);
    if (next.height != previous.height && free(EditorField::height))
        height = formatCellNumber(next.height);
    bool rebuilt = false;
    // When the lines read from the texts already equal the new ones, the change is the card's own
    // edit and the texts stay as typed.
    if (next.measureLines != previous.measureLines && collectMeasureLines() != next.measureLines) {
        rebuildLineControllers(next.measureLines);
        rebuilt = true;
    }
    if (next.manualQuantity != previous.manualQuantity && free(EditorField::manualQuantity))
        manualQuantity = manualText(next.manualQuantity);
    return rebuilt;
}

void RowEditorState::addLine(CalcMode mode)
{
    // Measure lines and a manual quantity exclude each other. The text is dropped for good, so
    // removing the line later does not bring it back.
    manualQuantity.clear();
    LineTexts line;
    line.mode = mode;
    lines << line;
}

void RowEditorState::removeLine(int index)
{
    if (index >= 0 && index < lines.size())
        lines.removeAt(index);
}

// Typing in the row's own cells makes the measure count again, which a remaining manual quantity
// would override.
void RowEditorState::onOwnCellChanged()
{
    if (!manualQuantity.isEmpty())
        manualQuantity.clear();
}

std::optional<WorkPhase> RowEditorState::currentPhase() const
{
    if (!sectionName.isEmpty()) {
        const WorkPhase p = itemCategoryPhase(parseItemCategory(sectionName));
        // The section's phase wins over the filter, but only if the picker offers it; otherwise
        // the filter decides.
        if (isPickerPhase(p))
            return p;
    }
    return phaseFilter;
}

bool RowEditorState::selectPhase(const QString& name)
{
    // An unknown name throws here, before any state has changed.
    const std::optional<WorkPhase> phase =
        name.isEmpty() ? std::nullopt : std::optional(workPhaseByName(name));
    bool clear = false;
    if (!sectionName.isEmpty()) {
        const WorkPhase sectionPhase = itemCategoryPhase(parseItemCategory(sectionName));
        // A section of another phase is cleared. The exception is choosing no phase when none is
        // shown: a section whose phase the picker does not offer then stays. This must run before
        // the filter is assigned, since currentPhase reads it.
        clear = phase != sectionPhase && !(!phase && !currentPhase());
    }
    phaseFilter = phase;
    if (clear)
        sectionName.clear();
    return clear;
}

void RowEditorState::selectWorkCategory(const QString& key)
{
    // Read before the section changes: emptying the category keeps the phase that was shown, while
    // a chosen category drops the filter and brings its own phase.
    const std::optional<WorkPhase> previous = currentPhase();
    sectionName = key;
    phaseFilter = key.isEmpty() ? previous : std::nullopt;
}

QString RowEditorState::textOnFocusIn(FormatType kind, const QString& text) const
{
    if (text.isEmpty())
        return text;
    const std::optional<double> v =
        kind == FormatType::price ? parseAmount(text, m_currency) : parseUserNumber(text);
    // Formatted text becomes plain digits for typing, so a dimension "2,5" turns into "2.5". Text
    // that is zero or cannot be read stays as it is.
    return v && *v != 0 ? plainNumberText(*v) : text;
}

QString RowEditorState::textOnFocusOut(FormatType kind, const QString& text) const
{
    if (text.isEmpty())
        return text;
    const std::optional<double> v =
        kind == FormatType::price ? parseAmount(text, m_currency) : parseNumber(text);
    // On leaving, unlike on entering, zero or unreadable text is emptied.
    if (!v || *v == 0)
        return {};
    switch (kind) {
    case FormatType::dimension: return formatCellNumber(*v);
    case FormatType::price: return formatPriceInput(m_currency, *v);
    case FormatType::quantity: return formatQuantityInput(*v);
    case FormatType::multiplier: return plainNumberText(*v);
    }
    return text;
}

} // namespace qd
