/*
 * Supplies the workspace screen with its shared values, layout arithmetic, read-only shield and
 * section builders. The section, open module and panel ratio live in holders fetched through the
 * container, so callers using the same container reach the same holders. Sizes, labels and tab
 * selection are computed from arguments alone and read no holder. In ReadOnlyScope, setContent and
 * setReadOnly both lead to apply, which sets the enabled state, the palette, the veil and the
 * application-wide wheel filter together. The builders are looked up last, at the moment a section
 * is made.
 */
#include "projects/workspace_state.h"

#include "core/app_container.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/style.h"
#include "store/interfaces/pricing_panels.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qd {

// With SAL open, toggling SAL stores none, while toggling the libretto replaces SAL directly, so
// at most one module is open.
std::optional<ModuleType> ModuleSelectionNotifier::toggle(ModuleType module)
{
    // The cast to optional gives both branches a common type; nullopt and a bare ModuleType have
    // none.
    update(value() == module ? std::nullopt : std::optional<ModuleType>(module));
    return value();
}

void ModulePanelRatioNotifier::setRatio(double ratio)
{
    // Clamping does not stop NaN, since its comparisons are all false, and it would then reach the
    // rounding in modulePanelWidth. Infinities need no such check: they clamp to an end of the
    // range.
    if (std::isnan(ratio))
        return;
    update(std::clamp(ratio, kMin, kMax));
}

namespace {
// Registers a default-constructed T only when the container has no provider yet, so a factory
// registered earlier, for example by a test, is kept. T must be default-constructible.
template <typename T>
T& holder(AppContainer& container)
{
    if (!container.canProvide<T>())
        container.registerFactory<T>([](AppContainer&) { return std::make_unique<T>(); });
    return container.get<T>();
}
} // namespace

ProjectSectionNotifier& projectSection(AppContainer& container) { return holder<ProjectSectionNotifier>(container); }
ModuleSelectionNotifier& moduleSelection(AppContainer& container) { return holder<ModuleSelectionNotifier>(container); }
ModulePanelRatioNotifier& modulePanelRatio(AppContainer& container)
{
    return holder<ModulePanelRatioNotifier>(container);
}

// The grid's room is applied last and so wins over the panel's minimum. At ratio 0.3 a 1400 px
// window has share 420, floor 600 and room 912, giving 600. At 900 px the share is 270, the floor
// 450 and the room 412, giving 412. At 488 px or less no room is left and the result is 0, never
// negative.
int modulePanelWidth(int windowWidth, double ratio)
{
    const int share = int(std::lround(windowWidth * ratio));
    const int floor = std::min(kModulePanelMinWidth, int(windowWidth * ModulePanelRatioNotifier::kMax));
    const int gridRoom = windowWidth - kModuleDividerWidth - kGridLeastWidth;
    return std::max(0, std::min(std::max(share, floor), gridRoom));
}

// A divider at x 840 in a 1200 px window gives 0.3. Without a width there is nothing to divide by,
// so the largest share is returned. Values outside the range are left for setRatio to clamp.
double dividerRatio(double windowX, double windowWidth)
{
    return windowWidth > 0 ? 1.0 - windowX / windowWidth : ModulePanelRatioNotifier::kMax;
}

// An 800 px body gives a 720 px panel at x 80 when open and at x 824 when closed. Width and height
// are the same in both states, so sliding between them changes only x.
QRect priceListPanelRect(const QSize& body, bool open)
{
    const int width = body.width() >= 900 ? 460 : int(std::lround(body.width() * 0.9));
    const int x = open ? body.width() - width : body.width() + 24;
    return QRect(x, 0, width, body.height());
}

// The workspace and modules tabs stand for the same section; moduleSelected decides which of the
// two is lit, so they are never selected together.
bool isViewTabSelected(WorkspaceViewTab tab, ProjectTab section, bool moduleSelected)
{
    switch (tab) {
    case WorkspaceViewTab::coordinates:
        return section == ProjectTab::coordinates;
    case WorkspaceViewTab::workspace:
        return section == ProjectTab::workspace && !moduleSelected;
    case WorkspaceViewTab::listing:
        return section == ProjectTab::listing;
    case WorkspaceViewTab::modules:
        return section == ProjectTab::workspace && moduleSelected;
    }
    return false;
}

QString workspaceSubtitle(const Translations& t, int estimateRows, CurrencyType currency)
{
    const QString label = currencyLabel(currency);
    if (estimateRows < 1)
        return label;
    return QString::number(estimateRows) + QLatin1Char(' ') + t.tr(QStringLiteral("rows")) + QStringLiteral(" · ")
           + label;
}

QString moduleTabLabel(const Translations& t, ModuleType module)
{
    switch (module) {
    case ModuleType::libretto:
        return QStringLiteral("Libretto");
    case ModuleType::sal:
        return QStringLiteral("SAL");
    case ModuleType::variants:
        return t.tr(QStringLiteral("variantManagement"));
    case ModuleType::quadroEconomico:
        return QStringLiteral("Q.E.");
    case ModuleType::priceRevision:
        return QStringLiteral("Revision");
    case ModuleType::priceAnalysis:
        return QStringLiteral("A.P.");
    }
    return {};
}

// ------------------------------------------------------------- ReadOnlyScope

// Lies over a read-only scope's content: the page background at 40 %, which
// shows the content as if drawn at 60 % on that background. An opacity
// effect did the same on an offscreen copy of the content, and left stale
// rows and streaks where the content scrolled or was resized under it.
class ReadOnlyVeil : public QWidget {
public:
    // The veil must let the pointer through: wheel events then go to the content widget below,
    // which ReadOnlyScope::eventFilter recognises. A wheel sent to the veil itself would be
    // ignored there, as the veil is not inside the content.
    explicit ReadOnlyVeil(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("readOnlyVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    static QColor colour()
    {
        QColor c = ui::backgroundColor();
        // The content's 0.6 leaves an alpha of 0.4 for the background colour.
        c.setAlphaF(1.0f - float(ReadOnlyScope::kContentOpacity));
        return c;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(event->rect(), colour());
    }
};

ReadOnlyScope::ReadOnlyScope(bool readOnly, QWidget* parent) : QWidget(parent), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("readOnlyScope"));
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void ReadOnlyScope::setContent(QWidget* content)
{
    // Deletion waits for the event loop, so the content can be replaced from one of its own signal
    // handlers.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    layout()->addWidget(content);
    // New content starts out enabled and stacked above an existing veil; apply brings it in line
    // with the current flag and raises the veil again.
    apply();
}

void ReadOnlyScope::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    // The flag and the widgets change before the signal, so a listener that asks isReadOnly or
    // of() gets the new state. The signal is sent even when there is no content.
    m_readOnly = readOnly;
    apply();
    Q_EMIT readOnlyChanged(readOnly);
}

QWidget* ReadOnlyScope::veil() const { return m_veil; }

void ReadOnlyScope::apply()
{
    // Without content the flag is only remembered; setContent applies it later.
    if (!m_content)
        return;
    // A disabled subtree takes no focus, no pointer and no key input, also
    // for children added later; its palette keeps the enabled colours.
    m_content->setEnabled(!m_readOnly);
    // Read-only, the scope is opaque: whatever the faded content leaves
    // unpainted shows the page background, never what was drawn there
    // before. Editable, it stays clear over the panel it lies in.
    setAutoFillBackground(m_readOnly);
    // The filter sits on the application because the wheel goes to whichever descendant is under
    // the pointer, including ones created later. It is removed when editing is allowed, so normal
    // wheel handling is untouched.
    if (m_readOnly)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    if (m_readOnly) {
        QPalette palette = m_content->palette();
        // Copies each active colour into the disabled group only, so the enabled look is unchanged
        // when the scope becomes editable again.
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
        }
        m_content->setPalette(palette);
        if (!m_veil)
            m_veil = new ReadOnlyVeil(this);
        // The veil is in no layout, so its geometry is set by hand here and in resizeEvent.
        m_veil->setGeometry(rect());
        m_veil->show();
        m_veil->raise();
    } else if (m_veil) {
        m_veil->hide();
    }
}

// A disabled widget takes no wheel, so the scope scrolls for it: a read-only
// project can still be read past its first screen. Only what scrolls moves;
// nothing is clicked, typed or changed.
bool ReadOnlyScope::eventFilter(QObject* watched, QEvent* event)
{
    // Being installed on the application, this sees the events of every object, so anything but a
    // wheel over this scope's read-only content is passed on at once.
    if (event->type() != QEvent::Wheel || !m_readOnly || !m_content)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != m_content && !m_content->isAncestorOf(target)))
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const bool sideways = std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y());
    // Climbs from the widget under the pointer to this scope and scrolls the first area that has a
    // range in the wheel's main direction. A nested list that fits its content is skipped, and the
    // area around it scrolls instead.
    for (QWidget* w = target; w && w != this; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area)
            continue;
        QScrollBar* bar = sideways ? area->horizontalScrollBar() : area->verticalScrollBar();
        if (bar->maximum() <= bar->minimum())
            continue;
        const int notches = (sideways ? wheel->angleDelta().x() : wheel->angleDelta().y()) / 120;
        // A single step below 20 counts as 20. With a step of 1 and 3 wheel lines, one notch of
        // 120 moves the bar by 60, towards its start when the delta is positive.
        const int step = std::max(bar->singleStep(), 20) * QApplication::wheelScrollLines();
        bar->setValue(bar->value() - notches * step);
        return true;
    }
    // The event is consumed even when nothing could scroll, so it does not travel on to an enabled
    // parent outside the scope.
    return true;
}

void ReadOnlyScope::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_veil)
        m_veil->setGeometry(rect());
}

// The search begins with the widget itself and stops at the first scope, so an editable scope
// nested in a read-only one answers false.
bool ReadOnlyScope::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* scope = qobject_cast<const ReadOnlyScope*>(w))
            return scope->isReadOnly();
    return false;
}

// ------------------------------------------------------------ builders

QWidget* workspacePlaceholder(const QString& name, const QString& text, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name + QStringLiteral("Placeholder"));
    ui::setKind(frame, ui::kind::card);
    auto* column = new QVBoxLayout(frame);
    auto* label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("placeholderText"));
    ui::setKind(label, ui::kind::secondary);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return frame;
}

WorkspaceSectionBuilders& workspaceSectionBuilders(AppContainer& container)
{
    if (!container.canProvide<WorkspaceSectionBuilders>()) {
        container.registerFactory<WorkspaceSectionBuilders>([](AppContainer&) {
            auto b = std::make_unique<WorkspaceSectionBuilders>();
            // Captured by value in the builders below, which outlive this factory call. The text
            // is read on each build, so a new section uses the language current at that time.
            const auto tr = [](AppContainer& c, const char* key) {
                return c.get<TranslationsProvider>().state().tr(QString::fromLatin1(key));
            };
            b->grid = [tr](AppContainer& c, QWidget* parent) {
                return workspacePlaceholder(QStringLiteral("grid"), tr(c, "tabWorkspace"), parent);
            };
            // The pricing panels come from the pricing subsystem once it is
            // registered; the follow-up modules are stand-ins until theirs.
            b->modulePanel = [](AppContainer& c, ModuleType m, QWidget* parent) {
                // The container is asked on every build rather than once at registration, so
                // pricing panels registered after this entry was created are still used.
                if (m == ModuleType::priceAnalysis && c.canProvide<PricingPanels>())
                    return c.get<PricingPanels>().createPriceAnalysisPanel(true, parent);
                return workspacePlaceholder(QStringLiteral("module"),
                                            moduleTabLabel(c.get<TranslationsProvider>().state(), m), parent);
            };
            b->priceList = [tr](AppContainer& c, std::function<void()> onClose, QWidget* parent) {
                if (c.canProvide<PricingPanels>())
                    return c.get<PricingPanels>().createPriceListBrowser(std::move(onClose), parent);
                return workspacePlaceholder(QStringLiteral("priceList"), tr(c, "priceList"), parent);
            };
            b->openMeasurementBookPage = [](AppContainer&, QWidget*) { return false; };
            return b;
        });
    }
    return container.get<WorkspaceSectionBuilders>();
}

} // namespace qd
