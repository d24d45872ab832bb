#pragma once

// What the user deleted and has not purged yet: deleted projects (with the
// number of their deleted rows) and deleted rows of live projects. Entries
// are restored or deleted for ever one by one or as a selection, or the
// whole bin is emptied.

#include "core/ui/navigator.h"
#include "projects/list_page_kit.h"
#include "store/recycle_bin/recycle_bin_repository.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QTimer;

namespace qd {

class AppContainer;
class LoadingBody;
class Translations;

struct RecycleBinScreenState {
    QList<RecycleBinItem> items; // newest deletion first
    bool loading = true;
    bool selectionMode = false;
    QSet<QString> selectedKeys;

    // kind + ":" + id, so that a project and a row never share a key.
    static QString selectionKey(const RecycleBinItem& item);
    // The listed entries whose key is selected, in list order.
    QList<RecycleBinItem> selectedItems() const;
};

// The entry's lines under its title: the kind (with the number of deleted
// rows of a project), the project of a row (empty when none) and the
// deletion time.
struct RecycleBinSubtitle {
    QString kindLine;
    QString projectLine;
    QString deletedLine;
};
RecycleBinSubtitle recycleBinSubtitle(const RecycleBinItem& item, const Translations& translations);

// One entry's card: a checkbox, the kind icon, the title and subtitle
// lines, and (outside selection mode) the restore and delete buttons. A
// long press (or a Ctrl+click) starts the selection; a tap toggles the entry
// only in selection mode. A selected card has a thicker blue border.
class RecycleBinItemTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> toggle;
        std::function<void()> longPress;
        std::function<void()> restore;
        std::function<void()> deleteForever;
    };
    RecycleBinItemTile(const RecycleBinItem& item, const Translations& translations, bool selectionMode,
                       bool selected, Actions actions, QWidget* parent = nullptr);

    const RecycleBinItem& item() const { return m_item; }
    bool isSelected() const { return m_selected; }

    static constexpr int kLongPressMs = 500;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RecycleBinItem m_item;
    bool m_selectionMode;
    bool m_selected;
    Actions m_actions;
    QTimer* m_pressTimer;
    bool m_longPressed = false;
};

class RecycleBinScreen : public ListPage {
    Q_OBJECT
public:
    explicit RecycleBinScreen(AppContainer& container, QWidget* parent = nullptr);

    const RecycleBinScreenState& state() const { return m_state; }

    QCoro::Task<> reload();
    void toggleSelection(const RecycleBinItem& item);
    void startSelection(const RecycleBinItem& item);
    void selectAll();
    void clearSelection();

    QCoro::Task<> restoreItem(RecycleBinItem item);
    QCoro::Task<> deleteForever(RecycleBinItem item);
    QCoro::Task<> restoreSelected();
    QCoro::Task<> deleteSelectedForever();
    QCoro::Task<> emptyBin();

Q_SIGNALS:
    void stateChanged();

private:
    void rebuild();
    void rebuildBar();
    void showItems();
    QWidget* buildSection(const QString& name, const QString& title, const QList<RecycleBinItem>& entries,
                          QWidget* parent);
    QWidget* buildSelectionBar();
    // Runs the store call for each entry in turn; on a failure the entries
    // before it stay done, the failure is reported and the list reloads.
    QCoro::Task<bool> forEachItem(QList<RecycleBinItem> items,
                                  std::function<void(RecycleBinRepository&, const RecycleBinItem&)> call);
    // The entries are taken when the action starts; an empty list does
    // nothing. clearAfter: the selection is cleared after a success.
    QCoro::Task<> restoreItems(QList<RecycleBinItem> items, bool clearAfter);
    QCoro::Task<> deleteItems(QList<RecycleBinItem> items, bool clearAfter);
    void selectionChanged();
    QCoro::Task<> finishAction(QString messageKey, bool clear);
    QCoro::Task<> reportAndReload(std::exception_ptr failure);

    RecycleBinScreenState m_state;
    quint64 m_generation = 0;
    QPointer<QWidget> m_bar;
    QPointer<LoadingBody> m_body;
};

} // namespace qd
