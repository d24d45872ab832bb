/*
 * Gives list pages their shared building blocks and ties their actions to navigation, dialogs and
 * translations. A ListPage holds a reference to the AppContainer, which must outlive it, and looks
 * the translations up there at each use. A page passes rebuildOnLanguageChange the function that
 * recreates its contents. LoadingBody stacks a spinner and a content widget and switches between
 * them by index.
 */
#include "projects/list_page_kit.h"

#include "core/app_container.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"
#include "projects/project_dialogs.h"
#include "projects/project_pages.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qd {

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater leaves the widget alive until control returns to the event loop, so it
            // is hidden now or it would still show among the rebuilt ones. The delay also lets a
            // widget's own signal trigger the clearing.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // For a widget this frees just the wrapper item. A nested layout is itself the item, so it
        // had to be emptied first.
        delete item;
    }
}

void goHomeFrom(QWidget* screen, AppContainer& container)
{
    if (ui::Navigator* nav = ui::Navigator::of(screen))
        nav->pushAndRemoveAll(ui::fadeThroughRoute(container.get<ProjectPages>().home));
}

QCoro::Task<bool> confirmAction(QWidget* screen, AppContainer& container, QString titleKey, QString textKey,
                                QString confirmKey, bool danger)
{
    const Translations t = container.get<TranslationsProvider>().state();
    ConfirmDialogSpec spec{t.tr(titleKey), t.tr(textKey), t.tr(QStringLiteral("cancel")), t.tr(confirmKey),
                           std::nullopt, danger};
    const std::optional<bool> answer = co_await ConfirmDialog::ask(screen, std::move(spec));
    co_return answer == true;
}

QWidget* emptyStateBlock(char16_t icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(12);
    // Spare height is split 1 to 2 with the stretch at the end: of 90 px, 30 go above and 60
    // below, which puts the block above the middle.
    column->addStretch(1);
    auto* glyph = new QLabel(block);
    glyph->setObjectName(QStringLiteral("emptyIcon"));
    glyph->setPixmap(ui::materialIcon(icon, ui::mutedTextColor(), 72).pixmap(72, 72));
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title, block);
    heading->setObjectName(QStringLiteral("emptyTitle"));
    ui::setKind(heading, ui::kind::dialogTitle);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* line = new QLabel(subtitle, block);
        line->setObjectName(QStringLiteral("emptySubtitle"));
        ui::setKind(line, ui::kind::secondary);
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    column->addStretch(2);
    return block;
}

ListPage::ListPage(AppContainer& container, QWidget* parent) : ui::Page(parent), m_container(container) {}

const Translations& ListPage::texts() const { return m_container.get<TranslationsProvider>().state(); }

void ListPage::start(QCoro::Task<> task) { runGuarded(std::move(task)); }

void ListPage::rebuildOnLanguageChange(std::function<void()> rebuild)
{
    // With the page as context, the connection ends when the page is destroyed, so rebuild may
    // capture the page.
    connect(&m_container.get<TranslationsProvider>(), &StateHolderBase::changed, this,
            guardedSlot([rebuild = std::move(rebuild)] { rebuild(); }));
}

void ListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::backgroundColor());
}

LoadingBody::LoadingBody(QWidget* parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    auto* waiting = new QWidget(this);
    waiting->setObjectName(QStringLiteral("loadingSpinner"));
    auto* column = new QVBoxLayout(waiting);
    column->addWidget(new ui::Spinner(waiting), 0, Qt::AlignCenter);
    // Added first, so it gets index 0 and is what a new body shows. The empty widget added next
    // makes index 1 valid before setContent is called.
    m_stack->addWidget(waiting);
    m_content = new QWidget(this);
    m_stack->addWidget(m_content);
}

void LoadingBody::showLoading(bool loading) { m_stack->setCurrentIndex(loading ? 0 : 1); }

bool LoadingBody::isLoading() const { return m_stack->currentIndex() == 0; }

void LoadingBody::setContent(QWidget* content)
{
    // Read before the swap, because removing the current page makes the stack select another one
    // and isLoading() would then report that page.
    const bool loading = isLoading();
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_stack->addWidget(content);
    showLoading(loading);
}

} // namespace qd
