/*
 * Swaps in a process-wide Qt message handler that keeps matching texts in static storage, so
 * captures must not overlap.
 */
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace qd::test {

// Captures the messages logged under one category while it lives
// ("default" for plain qDebug()).
class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        // Set before the handler goes in, so the first message already meets the new category and
        // an empty list.
        s_category = category;
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const QStringList& messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Compares the category's text, not its pointer; other messages are dropped, not passed to
        // the previous handler.
        if (context.category && s_category == context.category)
            s_messages << message;
    }
    static inline QByteArray s_category;
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

} // namespace qd::test
