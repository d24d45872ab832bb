#pragma once

// The clickable header line of a foldable panel of the row card: the title,
// while folded a summary, and an arrow. It follows the panel's fold flag,
// which is shared by every card and kept in the preferences.

#include "core/preferences.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace qd {

class PanelFoldHeader : public QWidget {
    Q_OBJECT
public:
    // The header takes ownership of the title widget.
    PanelFoldHeader(PanelFoldNotifier& fold, QWidget* title, QWidget* parent = nullptr);

    bool isFolded() const;
    PanelFoldNotifier& fold() const { return m_fold; }
    // Shown only while folded.
    void setSummary(const QString& summary);
    QString summary() const;
    // The tooltip texts while folded and while unfolded.
    void setTexts(const QString& unfoldText, const QString& foldText);

Q_SIGNALS:
    // The shared flag changed (a click here or in another card).
    void foldChanged(bool folded);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    PanelFoldNotifier& m_fold;
    QLabel* m_summary;
    QLabel* m_arrow;
    QString m_unfoldText;
    QString m_foldText;
};

} // namespace qd
