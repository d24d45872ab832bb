#pragma once

// The row card: the editor of one computation row. Every keystroke, pick or
// line operation hands the whole edited row on at once (`changed`); there is
// no save and no cancel, the rows holder's edit burst is the undo step. The
// card keeps its widgets for its whole life and only refreshes texts,
// figures and visibility, so typing never loses the focus or the cursor.

#include "boq/row_editor_state.h"
#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qd {

class ComputationRowsNotifier;
class MeasureLineModel;
class MeasureLineTable;
class PanelFoldHeader;
class PanelFoldNotifiers;
class ProjectConfigNotifier;
class RowClassification;
class RowCostBreakdown;
class TranslationsProvider;

// What the card reads besides its row.
struct RowEditorServices {
    TranslationsProvider& translations;
    PanelFoldNotifiers& folds;
    // The open project's configuration, for the labour time; none shows no
    // labour time.
    ProjectConfigNotifier* projectConfig = nullptr;
    // The name of a billing statement by its id ("SAL 2"), for the line of
    // a billed row; empty or none names no statement.
    std::function<QString(qint64 statementId)> statementName{};
};

// A row that a billing statement bills (salId set) opens read only, under a
// line ("billedLine") naming its statement: nothing in the card changes it.
class RowEditor : public QFrame {
    Q_OBJECT
public:
    // number: the row's 1-based position among the estimate rows.
    RowEditor(const ComputationRow& row, int number, CurrencyType currency, RowEditorServices services,
              QWidget* parent = nullptr);
    ~RowEditor() override;

    // "panel-" + the row id: one editor per row id; a host keeps the editor
    // while the row is shown and makes a new one for another row.
    static QString identityKey(const QString& rowId) { return QStringLiteral("panel-") + rowId; }
    QString rowId() const { return m_state.row().id; }

    // A new stored copy of the row: takes over what changed and is not
    // being edited.
    void setRow(const ComputationRow& row);
    void setNumber(int number);
    void setCurrency(CurrencyType currency);
    // A control at the end of the header line (the side panel's fold button).
    void setHeaderTrailing(QWidget* control);
    // The description takes the keyboard focus after the first frame, if
    // the card still exists then (a row the host has just created).
    void focusDescription();
    // Replaces the photos panel's body.
    void setPhotosBody(QWidget* body);
    // What the folded photos header shows after its title.
    void setPhotosSummary(const QString& summary);

    // What scrolls under the header line.
    QScrollArea* scrollArea() const { return m_scroll; }

    const RowEditorState& state() const { return m_state; }
    bool readOnly() const { return m_state.row().salId.has_value(); }
    ComputationRow editedRow() const { return m_state.buildEditedRow(); }

    // The line operations of the measure table, also reached by its menus.
    void addLine(CalcMode mode);
    void removeLine(int index);
    // row 0 is the own line.
    void setLineMode(int row, CalcMode mode);
    void setLineLabel(int row, const QString& label);
    void setLineDensity(int row, double density);

Q_SIGNALS:
    void changed(const qd::ComputationRow& edited);
    void duplicateRequested();
    void deleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TrackedField {
        EditorField field;
        FormatType kind;
    };

    void build();
    QWidget* buildHeader();
    QWidget* buildMeasures();
    QWidget* buildNotes();
    QWidget* buildPhotos();
    void commit();
    void retranslate();
    // Texts, figures and visibility, from the state.
    void refresh();
    void refreshFieldTexts();
    void refreshMeasures(const ComputationRow& edited, double quantity);
    void refreshLocks();
    void fitTable();
    // Quantity, unit and price on one line, or the price under them.
    void fitFields();
    // No figure of the card left cut by the edge of its scrolled part.
    void keepFiguresWhole();
    void fitTableScroll();
    void fitScrollGutter(bool barShown);
    bool isEditing(EditorField field) const;
    QString* textOf(EditorField field);
    void editLabel(int row);
    void openFormulaMenu(int row, QPoint globalPos);
    void openDensityMenu(int row, QPoint globalPos);

    RowEditorState m_state;
    int m_number;
    RowEditorServices m_services;
    bool m_syncing = false;
    bool m_restyling = false;
    bool m_figuresCheckPending = false;

    QLabel* m_badge = nullptr;
    QLabel* m_descriptionTitle = nullptr;
    QLabel* m_lock = nullptr;
    QLabel* m_billed = nullptr;
    QHBoxLayout* m_headerLine = nullptr;
    QPointer<QWidget> m_trailing;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_customNote = nullptr;
    RowClassification* m_classification = nullptr;

    PanelFoldHeader* m_measuresHeader = nullptr;
    QLabel* m_measuresTitle = nullptr;
    QWidget* m_measuresBody = nullptr;
    MeasureLineModel* m_lineModel = nullptr;
    MeasureLineTable* m_table = nullptr;
    QScrollArea* m_tableScroll = nullptr;
    QWidget* m_tableContent = nullptr;
    QWidget* m_dividerSpacer = nullptr;
    QFrame* m_totalDivider = nullptr;
    QLabel* m_measureTotal = nullptr;
    QToolButton* m_addLine = nullptr;
    QMenu* m_addMenu = nullptr;
    QGridLayout* m_fields = nullptr;
    QLayout* m_priceColumn = nullptr;
    bool m_fieldsStacked = false;
    QLabel* m_quantityCaption = nullptr;
    QLineEdit* m_quantityField = nullptr;
    QFrame* m_quantitySumBox = nullptr;
    QLabel* m_quantitySum = nullptr;
    QLabel* m_unitCaption = nullptr;
    QComboBox* m_unit = nullptr;
    QLabel* m_priceCaption = nullptr;
    QLineEdit* m_price = nullptr;
    QLabel* m_priceSuffix = nullptr;
    QLabel* m_lineTotalLabel = nullptr;
    QLabel* m_lineTotal = nullptr;

    RowCostBreakdown* m_breakdown = nullptr;

    PanelFoldHeader* m_notesHeader = nullptr;
    QLabel* m_notesTitle = nullptr;
    QPlainTextEdit* m_notes = nullptr;

    PanelFoldHeader* m_photosHeader = nullptr;
    QLabel* m_photosTitle = nullptr;
    QWidget* m_photosBody = nullptr;
    QLabel* m_photosPlaceholder = nullptr;

    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;

    QHash<QObject*, TrackedField> m_tracked;
};

// Wires a card to the rows holder: every edit is stored with updateRow, a
// stored row that changed comes back into the card, and the duplicate and
// delete buttons act on the row without asking.
void bindRowEditor(RowEditor& editor, ComputationRowsNotifier& rows);

} // namespace qd
