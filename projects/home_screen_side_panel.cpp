// The home screen's side panel: the blue panel with the logo and titles,
// the resume and new-project cards and the shortcut buttons, and how they
// follow the state.

#include "projects/home_screen.h"

#include "core/ui/style.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/guard.h"
#include "core/screens/auth_widgets.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/save_error.h"
#include "core/ui/spinner.h"
#include "core/ui/flow_layout.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_actions.h"
#include "projects/project_dialogs.h"
#include "projects/project_icons.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/user_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

namespace {

// The blue panel behind the side panel's content.
class BluePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with an opaque constant, so neither palette nor theme has a say; the
    // child widgets paint on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(kHomePanelBlue));
    }
};

// The application logo on a small white rounded tile.
QLabel* logoTile(int size, QWidget* parent)
{
    // Twice the pixels at a device pixel ratio of 2 keeps the tile sharp on dense screens. The
    // painter still works in logical units: for size 40 the pixmap is 80 by 80, but the drawing
    // below spans 0 to 40.
    QPixmap tile(size * 2, size * 2);
    tile.setDevicePixelRatio(2.0);
    // A new pixmap has undefined content, and the corners outside the rounded rectangle are never
    // painted.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    const QPixmap logo(QStringLiteral(":/assets/images/logo_blue.png"));
    // Without the image the tile simply stays white.
    if (!logo.isNull()) {
        // The logo gets three quarters of the tile, keeps its proportions and is centred. For size
        // 40 the box is 30, so a 200 by 100 image becomes 30 by 15 and is drawn at 5, 12.
        const int inner = size * 3 / 4;
        const QSize fitted = logo.size().scaled(inner, inner, Qt::KeepAspectRatio);
        p.drawPixmap(QRect((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(), fitted.height()),
                     logo);
    }
    // The painter must let go of the pixmap before the label takes it.
    p.end();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("homeLogo"));
    label->setPixmap(tile);
    label->setFixedSize(size, size);
    return label;
}

// White text on the panel (the application's sheet gives every label the
// theme's text colour).
QLabel* panelText(const QString& objectName, const QString& text, int pixels, QFont::Weight weight, qreal alpha,
                  QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QColor color(Qt::white);
    color.setAlphaF(alpha);
    label->setTextFormat(Qt::RichText);
    // The colour travels inside the markup, alpha included: 0.8 gives #ccffffff. The text is
    // escaped so that characters such as & and < show as written, and both values go in through
    // one arg call, so a %1 within the text is not replaced.
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span>")
                       .arg(color.name(QColor::HexArgb), text.toHtmlEscaped()));
    // The plain text, since the label's own text now holds markup.
    label->setAccessibleName(text);
    label->setProperty("tone", QStringLiteral("onColor"));
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

// True only for a user who is present and is not the offline one; no user at all gives false.
bool isAccount(const std::optional<AppUser>& user)
{
    return user && user->id != QStringView(kOfflineUserId);
}

} // namespace

// Creates the panel in its wide or compact form and stores the widgets that change later. The
// resume card's visibility, the bin's badge and the account button's final look are not settled
// here: updateSidePanel has to run afterwards. The layout is fixed at build time, so switching
// between wide and compact needs a new panel.
void HomeScreen::buildSidePanel()
{
    const Translations& t = texts();
    // As long as no width has been judged, the wide form is assumed.
    const bool compact = !m_wide.value_or(true);
    auto* panel = new BluePanel(m_content);
    panel->setObjectName(QStringLiteral("homeSidePanel"));
    panel->setProperty("compact", compact);
    m_sidePanel = panel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(compact ? QMargins(20, 16, 20, 16) : QMargins(32, 40, 32, 32));
    column->setSpacing(compact ? 12 : 16);

    // Logo and titles; in the compact panel on one row and smaller.
    QLabel* title = panelText(QStringLiteral("homeTitle"), t.tr(QStringLiteral("appTitle")), compact ? 18 : 26,
                              QFont::Bold, 1.0, panel);
    title->setProperty("kind", QStringLiteral("title"));
    QLabel* subtitle = panelText(QStringLiteral("homeSubtitle"), t.tr(QStringLiteral("appSubtitle")),
                                 compact ? 12 : 14, QFont::Normal, 0.8, panel);
    if (compact) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(logoTile(40, panel), 0, Qt::AlignVCenter);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(title);
        titles->addWidget(subtitle);
        row->addLayout(titles, 1);
        column->addLayout(row);
    } else {
        column->addWidget(logoTile(56, panel), 0, Qt::AlignLeft);
        column->addSpacing(4);
        column->addWidget(title);
        column->addWidget(subtitle);
        column->addSpacing(16);
    }

    // The tap callbacks are plain functions that do not know when the screen goes away; this
    // pointer turns null then, and they do nothing.
    QPointer<HomeScreen> self = this;
    auto cards = new QVBoxLayout;
    cards->setSpacing(compact ? 8 : 12);
    // Built highlighted for good, as it is shown only while there is a draft to resume.
    m_resumeCard = new HomeActionCard(projecticon::playArrow, t.tr(QStringLiteral("resumeProject")),
                                      resumeSubtitle(m_state, t), true,
                                      [self] {
                                          if (self)
                                              self->start(self->resumePendingProject());
                                      },
                                      panel);
    m_resumeCard->setObjectName(QStringLiteral("resumeCard"));
    // Highlighted exactly when the resume card is not: with a pending draft that one is white and
    // this one plain, without a draft this is the white one. The open card below never is, so a
    // single visible card stands out.
    m_newCard = new HomeActionCard(ui::icon::add, t.tr(QStringLiteral("newProject")), std::nullopt,
                                   !m_state.hasPendingDraft,
                                   [self] {
                                       if (self)
                                           self->start(self->startNewProject());
                                   },
                                   panel);
    m_newCard->setObjectName(QStringLiteral("newProjectCard"));
    auto* openCard = new HomeActionCard(projecticon::folderOpen, t.tr(QStringLiteral("openProjectFile")),
                                        std::nullopt, false,
                                        [self] {
                                            if (self)
                                                self->start(self->openProjectFile(std::nullopt));
                                        },
                                        panel);
    openCard->setObjectName(QStringLiteral("openProjectFileCard"));
    cards->addWidget(m_resumeCard);
    cards->addWidget(m_newCard);
    cards->addWidget(openCard);
    column->addLayout(cards);
    // Pushes the shortcuts to the bottom of the tall panel; the compact one stays as high as its
    // content.
    if (!compact)
        column->addStretch(1);

    auto* shortcuts = new QWidget(panel);
    shortcuts->setObjectName(QStringLiteral("homeShortcuts"));
    auto* flow = new FlowLayout(shortcuts, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, so it may be used only within this method. The button is returned for
    // the two callers that change theirs later, the bin and the account.
    auto addShortcut = [&](const char* name, char16_t icon, const QString& label, std::function<void()> onTap) {
        auto* button = new HomeShortcutButton(icon, label, std::nullopt, std::move(onTap), shortcuts);
        button->setObjectName(QString::fromLatin1(name));
        flow->addWidget(button);
        return button;
    };
    addShortcut("settingsShortcut", ui::icon::settings, t.tr(QStringLiteral("settings")), [self] {
        if (self)
            self->start(self->openSettings());
    });
    addShortcut("historyShortcut", projecticon::history, t.tr(QStringLiteral("history")), [self] {
        if (self)
            self->openHistory();
    });
    m_binButton = addShortcut("recycleBinShortcut", ui::icon::deleteIcon, t.tr(QStringLiteral("recycleBin")), [self] {
        if (self)
            self->start(self->openRecycleBin());
    });
    // Settings for an account, the login page otherwise; decided at the tap
    // from the state of that moment.
    m_accountButton = addShortcut("accountShortcut", projecticon::login, t.tr(QStringLiteral("signIn")), [self] {
        if (!self)
            return;
        // Reads what updateSidePanel wrote last. Before its first run the property is unset and
        // reads as false, which leads to the login page.
        if (self->m_accountButton && self->m_accountButton->property("account").toBool())
            self->start(self->openSettings());
        else
            self->openSignIn();
    });
    column->addWidget(shortcuts);
}

// Brings the existing widgets in line with m_state instead of rebuilding them, which lets the
// highlight change run as an animation. Does nothing before the panel is built.
void HomeScreen::updateSidePanel()
{
    if (!m_sidePanel)
        return;
    const Translations& t = texts();
    if (m_resumeCard) {
        m_resumeCard->setVisible(m_state.hasPendingDraft);
        m_resumeCard->setSubtitle(resumeSubtitle(m_state, t));
    }
    // Must stay the opposite of the resume card's visibility above.
    if (m_newCard)
        m_newCard->setHighlighted(!m_state.hasPendingDraft);
    // A count of 3 shows "3"; at 0 the badge is removed rather than showing a zero.
    if (m_binButton)
        m_binButton->setBadge(m_state.recycleBinCount >= 1 ? std::optional(QString::number(m_state.recycleBinCount))
                                                            : std::nullopt);
    if (m_accountButton) {
        // Stays empty when the guarded read yields no user, and the button then offers the
        // sign-in.
        std::optional<AppUser> user;
        guarded([&] { user = m_container.get<AuthNotifier>().state().user; });
        const bool account = isAccount(user);
        // Stored on the button for its tap handler. Label, icon and tap target thus come from the
        // same answer and cannot disagree.
        m_accountButton->setProperty("account", account);
        if (account) {
            // A missing display name and an empty one are treated alike: both fall back to the
            // email address. The user is certain to be set here, because isAccount is false
            // without one.
            const QString name = user->displayName.value_or(QString());
            m_accountButton->setIcon(projecticon::accountCircle);
            m_accountButton->setLabel(name.isEmpty() ? user->email : name);
        } else {
            m_accountButton->setIcon(projecticon::login);
            m_accountButton->setLabel(t.tr(QStringLiteral("signIn")));
        }
    }
    // Hiding the resume card or changing a subtitle can alter the height the panel needs, so the
    // surrounding layout is told to ask again.
    m_sidePanel->updateGeometry();
}

} // namespace qd
