#pragma once

// What the article holder needs of the open project's rows: rewriting the
// rows that carry an edited article's id. The rows holder implements it.

#include <QString>

namespace qd {

// An edited article as its linked rows take it over.
struct LinkedArticleChanges {
    QString articleId;
    QString displayText; // the article's name, or its description when the name is empty
    double unitPrice = 0;
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;

    friend bool operator==(const LinkedArticleChanges&, const LinkedArticleChanges&) = default;
};

class LinkedRowsUpdater {
public:
    virtual ~LinkedRowsUpdater() = default;
    // Rewrites the open project's rows linked to the article; store failures
    // throw.
    virtual void applyArticleChanges(const LinkedArticleChanges& article) = 0;
};

} // namespace qd
