#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace tallora::test {

// The shown item called `name` below `root`, searched in the visual tree (which also holds
// what loaders and repeaters made); hidden branches are skipped.
inline QQuickItem *findShownItem(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findShownItem(child, name))
            return found;
    return nullptr;
}

inline QQuickItem *findShownItem(QQuickWindow *window, const QString &name)
{
    return window ? findShownItem(window->contentItem(), name) : nullptr;
}

} // namespace tallora::test
