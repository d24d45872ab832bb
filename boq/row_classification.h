#pragma once

// The classification line of the row card: the work-type chip, the
// work-phase picker and the work-category picker. They change the editor
// state and ask the card to commit when the row changed.

#include "boq/row_editor_state.h"
#include "core/translations.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

class QMenu;

namespace qd {

// A rounded, tinted pill with a dot, the work type's label and an arrow;
// its menu offers the three work types with the current one marked.
class CategoryChip : public QToolButton {
    Q_OBJECT
public:
    explicit CategoryChip(QWidget* parent = nullptr);
    void setValue(CategoryType value, const Translations& translations);
    CategoryType value() const { return m_value; }
    QMenu* typeMenu() const { return m_menu; }

Q_SIGNALS:
    void picked(CategoryType value);

private:
    void fillMenu();
    QMenu* m_menu = nullptr;
    CategoryType m_value = CategoryType::newConstruction;
    Translations m_tr;
};

class RowClassification : public QWidget {
    Q_OBJECT
public:
    // commit is called after a change that altered the row.
    RowClassification(RowEditorState& state, std::function<void()> commit, QWidget* parent = nullptr);

    void setTranslations(const Translations& translations);
    // Texts, highlights and the lock, from the state and the received row.
    void refresh();

    CategoryChip* chip() const { return m_chip; }
    QToolButton* phaseButton() const { return m_phase; }
    QToolButton* sectionButton() const { return m_section; }

private:
    void fillPhaseMenu();
    void fillSectionMenu();

    RowEditorState& m_state;
    std::function<void()> m_commit;
    Translations m_tr;
    CategoryChip* m_chip;
    QToolButton* m_phase;
    QToolButton* m_section;
    QMenu* m_phaseMenu = nullptr;
    QMenu* m_sectionMenu = nullptr;
};

} // namespace qd
