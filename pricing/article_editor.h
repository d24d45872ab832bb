#pragma once

// The article editor: a dialog over the window that edits the name,
// technical description, unit price, unit, work category and notes of a price-list
// article and answers the edited article, or nothing when cancelled.

#include "core/enums.h"
#include "store/records/catalog.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qd {

class Translations;

// The dialog's card. The price is shown and read in the project currency
// given at creation.
class ArticleEditorDialog : public QFrame {
    Q_OBJECT
public:
    ArticleEditorDialog(const CatalogItem& item, bool isNew, CurrencyType currency,
                        const Translations& translations, QWidget* parent = nullptr);

    bool isNew() const { return m_isNew; }
    // The edited article, or none (with the name's message shown) while the
    // name is blank.
    std::optional<CatalogItem> save();
    QSize sizeHint() const override;

Q_SIGNALS:
    void saved(const qd::CatalogItem& item);
    void cancelled();

private:
    CatalogItem m_item;
    bool m_isNew;
    CurrencyType m_currency;
    QPlainTextEdit* m_name;
    QLabel* m_nameError;
    QPlainTextEdit* m_spec;
    QLineEdit* m_price;
    QComboBox* m_unit;
    QComboBox* m_category;
    QPlainTextEdit* m_notes;
    int m_scrollExtra = 0;
};

// Shows the editor over the context's window; the article after a save, none
// when cancelled or dismissed.
QCoro::Task<std::optional<CatalogItem>> showArticleEditor(QWidget* context, CatalogItem item, bool isNew,
                                                          CurrencyType currency, Translations translations);

} // namespace qd
