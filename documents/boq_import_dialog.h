#pragma once

// The dialog that brings a bill of quantities from a CSV, TSV or xlsx file
// into the open project.

#include "documents/boq_file_reader.h"
#include "documents/boq_import.h"
#include "projects/project_dialogs.h"
#include "store/rows/computation_row.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QPushButton;

namespace qd {

class AppContainer;

// What the list shows of each row: the description on one line and the
// price, quantity, unit and section below it.
struct ShownLines {
    QStringList titles;
    QStringList subtitles;
};
ShownLines shownLinesOf(const BoqImportResult& result);

struct BoqImportDialogState {
    std::optional<BoqImportResult> result;
    std::optional<QString> error;
    bool busy = false;
    QSet<int> selected;
    bool importing = false; // the selected rows are being written
};

// Children: "importTitle", "importClose", "importBody", "importSummary",
// "importToggleAll", "importErrors", "importList", "importError",
// "importSelectFile", "importRows".
class BoqImportDialog : public DialogSurface {
    Q_OBJECT
public:
    explicit BoqImportDialog(AppContainer& container, QWidget* parent = nullptr);

    const BoqImportDialogState& state() const { return m_state; }
    QSize sizeHint() const override;

    // The file is read on a worker; fileRead() follows once its outcome
    // (rows, an error, or nothing after a cancelled pick) is shown.
    QCoro::Task<> pickAndParseFile();
    // Appends the selected rows in one step and closes with how many were
    // stored; they are written on a worker.
    QCoro::Task<> importSelectedRows();

Q_SIGNALS:
    void fileRead();

private:
    void setState(BoqImportDialogState state);
    void rebuild();
    void refreshSelectionTexts();
    void fillList(int from);
    void releaseListThen(const std::function<void()>& done);
    QString text(const char* key) const;

    AppContainer& m_container;
    BoqImportDialogState m_state;
    ShownLines m_shown; // of m_state.result, made with it
    bool m_filling = false;
    bool m_announceWhenFilled = false;
    QWidget* m_body = nullptr;
    QWidget* m_actions = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_toggleAll = nullptr;
    QPushButton* m_import = nullptr;
};

// The sheet the user picks, the preferred one marked; none when dismissed.
QCoro::Task<std::optional<QString>> chooseSheet(QWidget* anchor, const Translations& translations,
                                                QStringList sheets, QString preferred);

// Shows the dialog over the screen's window; the number of rows imported,
// or none when it was closed without importing.
QCoro::Task<std::optional<int>> showBoqImportDialog(AppContainer& container, QWidget* screen);

} // namespace qd
