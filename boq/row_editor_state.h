#pragma once

// What the row editor holds between keystrokes: the texts of its fields and
// of its measure lines, and the plain choices (work type, section, unit,
// formula). Everything the editor shows or commits is derived from here, so
// the rules live in one place that needs no widget to be tested.

#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qd {

// Number texts of the editor.
//
// '' for absent or 0; else up to 4 decimals, trailing zeros and point
// dropped, decimal comma: 2.5 gives "2,5", 7850 gives "7850".
QString formatCellNumber(std::optional<double> value);
// '' for 0; else "#,##0.00" in German marks: 1234.5 gives "1.234,50".
QString formatQuantityInput(double value);
// Whole values as their digits ("3"), others as the shortest decimal text
// that reads back the same, with a decimal point ("2.5").
QString plainNumberText(double value);
// What a field reads when the user enters it: blanks dropped; "," before
// "." is not a number (unlike parseDecimal); a lone "," is the decimal mark.
std::optional<double> parseUserNumber(const QString& text);

// The fields of the card that can hold the keyboard focus.
enum class EditorField { description, count, length, width, height, price, manualQuantity, notes };

// The six texts of one stored measure line and its formula, always explicit.
struct LineTexts {
    QString count;
    QString length;
    QString width;
    QString height;
    QString label;
    QString density;
    CalcMode mode = CalcMode::volume;
};

// A named density for the density presets menu (kg/m³).
struct DensityPreset {
    QString name;
    double value;
};
const QList<DensityPreset>& densityPresets();

// The value whose name equals the text, among all nine phases; throws
// std::invalid_argument("No enum value with that name") for any other text.
WorkPhase workPhaseByName(const QString& name);

class RowEditorState {
public:
    RowEditorState(const ComputationRow& row, CurrencyType currency);

    // The row as the editor last received it.
    const ComputationRow& row() const { return m_row; }
    CurrencyType currency() const { return m_currency; }
    void setCurrency(CurrencyType currency) { m_currency = currency; }

    // Texts.
    QString description;
    QString count;
    QString length;
    QString width;
    QString height;
    QString price;
    QString manualQuantity;
    QString notes;
    QString density;
    QList<LineTexts> lines;

    // Plain values.
    CategoryType category = CategoryType::newConstruction;
    QString sectionName;
    std::optional<WorkPhase> phaseFilter;
    UnitType unit = UnitType::m2;
    QString zoneName;
    CalcMode calcMode = CalcMode::volume;
    QString lineNote;

    // The user typed in the price field since it was last filled from a
    // row. An untouched price keeps the stored one: its text may not read
    // back to it (a negative price shows empty, fcfa shows no decimals).
    void setPriceText(const QString& text);
    bool priceTouched() const { return m_priceTouched; }

    // The row the texts describe.
    ComputationRow buildEditedRow() const;
    QList<MeasureLine> collectMeasureLines() const;
    void rebuildLineControllers(const QList<MeasureLine>& measureLines);

    // The own line's quantity in the table: 0 when stored lines exist and
    // the own line has no dimension and a count of exactly 1.
    double editorQuantity() const;
    // What the own count and dimensions give (the manual quantity's hint).
    double ownMeasureQuantity() const;
    // Quantity of stored line i, with the editor's formula and density.
    double lineQuantity(int index) const;
    bool densityColumnShown() const;
    // A manual quantity is typed and no stored line exists: the own line
    // counts for nothing and is drawn dimmed.
    bool ownLineDimmed() const;

    // Takes over a row that changed elsewhere (an undo, an article edit, the
    // stored copy of the last commit), never touching a field being edited.
    // Answers whether the measure lines were rebuilt.
    bool syncFrom(const ComputationRow& next, const std::function<bool(EditorField)>& editing);

    // Line operations (the caller commits afterwards).
    void addLine(CalcMode mode);
    void removeLine(int index);
    // A change in the own line's cells: the manual quantity stops counting.
    void onOwnCellChanged();

    // Classification.
    std::optional<WorkPhase> currentPhase() const;
    // Answers whether the row changed (the section was cleared).
    bool selectPhase(const QString& name);
    void selectWorkCategory(const QString& key);

    // Focus reformatting of the number fields; never commits.
    QString textOnFocusIn(FormatType kind, const QString& text) const;
    QString textOnFocusOut(FormatType kind, const QString& text) const;

private:
    ComputationRow m_row;
    CurrencyType m_currency;
    bool m_priceTouched = false;
};

} // namespace qd
