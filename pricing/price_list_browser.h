#pragma once

// The personal price list while a project is open: the selected catalogue's
// articles in one folder per work category, search, folder and article
// management, and inserting an article into the open project by a click or
// by dragging it onto the computation grid.

#include "core/enums.h"
#include "store/records/catalog.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace qd {

class AppContainer;
class Translations;

// An article in the browser's list: a click inserts it, a press held for
// 150 ms drags it to the grid.
class ArticleTile : public QFrame {
    Q_OBJECT
public:
    ArticleTile(const CatalogItem& item, QWidget* parent = nullptr);

    const CatalogItem& item() const { return m_item; }
    // What a drag of this tile carries: the grid's article payload.
    QMimeData* dragPayload() const;

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();

    CatalogItem m_item;
    QTimer* m_hold;
};

class PriceListBrowser : public QFrame {
    Q_OBJECT
public:
    // With onClose the browser fills the panel that hosts it; without, it is
    // a dialog card whose close button closes it.
    PriceListBrowser(AppContainer& container, std::function<void()> onClose, QWidget* parent = nullptr);

    int addedCount() const { return m_added; }
    std::optional<ItemCategory> openFolder() const { return m_openFolder; }
    QString searchText() const { return m_search; }

    // Sets the open folder (none: all folders) and empties the search.
    void openFolderAt(std::optional<ItemCategory> category);
    // Appends the article to the open project as a row, with a message that
    // can undo it.
    void insertArticle(const CatalogItem& item);
    // The article editor for the article (none: a new one in the category),
    // then the store; a failed save is reported.
    QCoro::Task<> editArticle(std::optional<CatalogItem> item, ItemCategory category);
    QCoro::Task<> deleteArticle(CatalogItem item);
    void deleteFolder(ItemCategory category);
    QCoro::Task<> createFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Translations& texts() const;
    CurrencyType currency() const;
    void close();
    void scheduleRebuild();
    void rebuild();
    void rebuildHeader();
    void rebuildBody();
    void clearBody();
    void addEmptyState(const QString& text, char16_t glyph, const QString& buttonText, std::function<void()> action);
    void addFolderTiles(const QList<ItemCategory>& categories);
    QWidget* folderTile(ItemCategory category, int count);
    QToolButton* folderMenuButton(ItemCategory category, int count, QWidget* parent);
    void appendArticleTiles();
    QWidget* articleRow(const CatalogItem& item);
    void reportFailure(const QString& failure);

    AppContainer& m_container;
    std::function<void()> m_onClose;
    QString m_search;
    std::optional<ItemCategory> m_openFolder;
    int m_added = 0;

    QLabel* m_title;
    QLabel* m_addedLabel;
    QToolButton* m_close;
    QWidget* m_chips;
    QLineEdit* m_searchField;
    QPushButton* m_headerAction;
    QWidget* m_breadcrumb;
    QPushButton* m_back;
    QLabel* m_folderName;
    QToolButton* m_breadcrumbMenu = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QList<CatalogItem> m_pending; // articles not yet built into tiles
    bool m_listingAllFolders = false;
    bool m_rebuildPending = false;
};

} // namespace qd
