// The classification line of the row card: the work-type chip and the
// work-phase and work-category pickers.

#include "boq/row_classification.h"

#include "boq/card_icons.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QGraphicsOpacityEffect>
#include <QStyle>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace qd {

namespace {

// The pill opens its menu below itself; the arrow is part of its text, so
// the button draws no menu indicator of its own.
QMenu* attachMenu(QToolButton* button, const QString& name)
{
    // The button owns the menu, and popup returns at once, so the choice arrives later through the
    // menu's triggered signal.
    auto* menu = new QMenu(button);
    menu->setObjectName(name);
    QObject::connect(button, &QToolButton::clicked, menu,
                     [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return menu;
}

void preparePill(QToolButton* button, char16_t glyph)
{
    ui::setKind(button, ui::kind::chip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    // Kept on the button so that paintPill can draw the same icon again in another colour.
    button->setProperty("glyph", int(glyph));
}

// The pill's look follows its highlight: the sheet's chosen-value chip,
// with the icon in its text colour.
void paintPill(QToolButton* button, bool highlighted)
{
    ui::setStyleFlag(button, "selected", highlighted);
    // Highlight and icon share one colour source, so a change of the palette's answer is noticed
    // by the comparison below at the next refresh.
    const QColor c = highlighted ? ui::linkColor() : ui::secondaryTextColor();
    // The card refreshes at each keystroke: the icon is drawn again only
    // when its colour changes.
    if (!button->icon().isNull() && button->property("iconColor").value<QColor>() == c)
        return;
    button->setProperty("iconColor", c);
    button->setIcon(ui::materialIcon(char16_t(button->property("glyph").toInt()), c, 16));
}

QAction* addChoice(QMenu* menu, const QString& text, const QString& value, bool current)
{
    QAction* a = menu->addAction(ui::literalButtonText(text));
    // The handlers read this value and not the text, so the choice does not depend on the language
    // shown.
    a->setData(value);
    a->setCheckable(true);
    a->setChecked(current);
    return a;
}

} // namespace

CategoryChip::CategoryChip(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("categoryChip"));
    // The glyph is only stored here: the chip is not passed to paintPill, and its dot is part of
    // the text that setValue builds.
    preparePill(this, 0x25CF);
    m_menu = attachMenu(this, QStringLiteral("categoryMenu"));
    QMenu* menu = m_menu;
    // Filled at each opening, so the entries follow the value and translations last given to
    // setValue.
    connect(menu, &QMenu::aboutToShow, this, &CategoryChip::fillMenu);
    connect(menu, &QMenu::triggered, this, [this](QAction* a) {
        // The entry carries int(c) and is used as a position, so kCategoryTypes has to list the
        // types in the order of their numeric values. The chip only reports the choice; its own
        // value changes when the owner calls setValue.
        Q_EMIT picked(kCategoryTypes[size_t(a->data().toInt())]);
    });
}

void CategoryChip::setValue(CategoryType value, const Translations& translations)
{
    m_value = value;
    m_tr = translations;
    setText(ui::literalButtonText(QStringLiteral("● ") + m_tr.tr(categoryTypeLabelKey(value)) + QStringLiteral("  ▾")));
    ui::setStyleFlag(this, "selected", true);
}

void CategoryChip::fillMenu()
{
    // Clearing also deletes the old actions, which belong to the menu, so they do not pile up over
    // repeated openings.
    m_menu->clear();
    for (CategoryType c : kCategoryTypes) {
        QAction* a = m_menu->addAction(ui::literalButtonText(m_tr.tr(categoryTypeLabelKey(c))));
        a->setData(int(c));
        a->setCheckable(true);
        a->setChecked(c == m_value);
    }
}

// The state is held by reference and has to outlive the widget, and commit is called without a
// check, so it must not be empty. The pills have no text until setTranslations or refresh is
// called.
RowClassification::RowClassification(RowEditorState& state, std::function<void()> commit, QWidget* parent)
    : QWidget(parent), m_state(state), m_commit(std::move(commit))
{
    setObjectName(QStringLiteral("classification"));
    auto* flow = new FlowLayout(this, 8);
    m_chip = new CategoryChip(this);
    connect(m_chip, &CategoryChip::picked, this, [this](CategoryType c) {
        // The state changes first, then the pills, and commit comes last, so it runs when both
        // already agree.
        m_state.category = c;
        refresh();
        m_commit();
    });
    flow->addWidget(m_chip);

    m_phase = new QToolButton(this);
    m_phase->setObjectName(QStringLiteral("phasePicker"));
    preparePill(m_phase, boq_icon::layers);
    QMenu* phaseMenu = m_phaseMenu = attachMenu(m_phase, QStringLiteral("phaseMenu"));
    connect(phaseMenu, &QMenu::aboutToShow, this, &RowClassification::fillPhaseMenu);
    connect(phaseMenu, &QMenu::triggered, this, [this](QAction* a) {
        // The pills are refreshed either way, but commit runs only when selectPhase reports a
        // change. The entry with the dash passes an empty string.
        const bool changed = m_state.selectPhase(a->data().toString());
        refresh();
        if (changed)
            m_commit();
    });
    flow->addWidget(m_phase);

    m_section = new QToolButton(this);
    m_section->setObjectName(QStringLiteral("sectionPicker"));
    preparePill(m_section, boq_icon::build);
    QMenu* sectionMenu = m_sectionMenu = attachMenu(m_section, QStringLiteral("sectionMenu"));
    sectionMenu->setMaximumHeight(520);
    connect(sectionMenu, &QMenu::aboutToShow, this, &RowClassification::fillSectionMenu);
    connect(sectionMenu, &QMenu::triggered, this, [this](QAction* a) {
        // Unlike the phase, each pick is committed, also when the same category is chosen again.
        m_state.selectWorkCategory(a->data().toString());
        refresh();
        m_commit();
    });
    flow->addWidget(m_section);
}

void RowClassification::setTranslations(const Translations& translations)
{
    // Stored before refresh, which reads it for the placeholders and hands it to the chip.
    m_tr = translations;
    refresh();
}

void RowClassification::refresh()
{
    m_chip->setValue(m_state.category, m_tr);
    // A category-locked row keeps its work type: the chip is dimmed and
    // takes no click.
    const bool locked = m_state.row().categoryLocked;
    // Mouse and keyboard are shut out separately: this attribute stops clicks, and the missing
    // focus keeps keys from opening the menu. The chip stays enabled, so it does not take on the
    // disabled look.
    m_chip->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    m_chip->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    if (locked) {
        // Refresh runs often, so the effect is created once and kept while the row stays locked.
        if (!m_chip->graphicsEffect()) {
            auto* dim = new QGraphicsOpacityEffect(m_chip);
            dim->setOpacity(0.7);
            m_chip->setGraphicsEffect(dim);
        }
    } else if (m_chip->graphicsEffect()) {
        // Passing null also deletes the installed effect.
        m_chip->setGraphicsEffect(nullptr);
    }

    const std::optional<WorkPhase> phase = m_state.currentPhase();
    m_phase->setText(ui::literalButtonText((phase ? workPhaseLabel(*phase) : m_tr.tr(QStringLiteral("phase")))
                                           + QStringLiteral("  ▾")));
    paintPill(m_phase, phase.has_value());

    const bool hasSection = !m_state.sectionName.isEmpty();
    m_section->setText(ui::literalButtonText((hasSection ? itemCategoryTitle(parseItemCategory(m_state.sectionName))
                                                         : m_tr.tr(QStringLiteral("travaux")))
                                             + QStringLiteral("  ▾")));
    paintPill(m_section, hasSection);
    // The new texts may change the pills' widths and so the wrapping; the surrounding layout is
    // told to ask for the size again.
    updateGeometry();
}

void RowClassification::fillPhaseMenu()
{
    QMenu* menu = m_phaseMenu;
    menu->clear();
    const std::optional<WorkPhase> current = m_state.currentPhase();
    // Ticked when no phase is set; in that case the comparison below matches none of the phases.
    addChoice(menu, QStringLiteral("— ") + m_tr.tr(QStringLiteral("phase")), QString(), !current);
    for (WorkPhase p : kPickerWorkPhases)
        addChoice(menu, workPhaseLabel(p), valueName(p), current == p);
}

void RowClassification::fillSectionMenu()
{
    QMenu* menu = m_sectionMenu;
    menu->clear();
    const QString key = m_state.sectionName;
    addChoice(menu, QStringLiteral("— ") + m_tr.tr(QStringLiteral("travaux")), QString(), key.isEmpty());
    QList<WorkPhase> phases;
    // A chosen phase narrows the list to its own categories; otherwise those of all picker phases
    // are listed, each group under its header.
    if (const auto current = m_state.currentPhase())
        phases << *current;
    else
        phases = QList<WorkPhase>(kPickerWorkPhases.begin(), kPickerWorkPhases.end());
    for (WorkPhase p : phases) {
        // A header that cannot be picked.
        auto* header = new QWidgetAction(menu);
        auto* label = new QLabel(workPhaseLabel(p).toUpper());
        label->setContentsMargins(12, 8, 12, 2);
        QFont f = label->font();
        f.setPointSize(8);
        f.setBold(true);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, ui::mutedTextColor());
        label->setPalette(pal);
        // The action takes ownership of the parentless label and belongs to the menu itself, so
        // the next clear removes both.
        header->setDefaultWidget(label);
        // A disabled action is not triggered; its data is empty, and the handler would take that
        // as a choice of no category.
        header->setEnabled(false);
        header->setObjectName(QStringLiteral("phaseHeader"));
        menu->addAction(header);
        for (ItemCategory c : itemCategoriesOf(p))
            addChoice(menu, itemCategoryTitle(c), storedKey(c), storedKey(c) == key);
    }
}

} // namespace qd
